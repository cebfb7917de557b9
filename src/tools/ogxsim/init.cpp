// ogxsim init: a new machine, its board as the options build it.
#include "tools/ogxsim/commands.h"

#include <cstdio>

#include "sim/machine/machine.h"
#include "sim/store/store.h"

namespace tools {

// Starts from BoardConfig's defaults and overrides only the options given; every value is checked
// before the machine directory is touched.
int cmd_init(const Parsed& p) {
    sim::BoardConfig config;
    if (p.has("--bus")) config.bus = choice_of("--bus", p.options.at("--bus"), {"vlb", "pci"}) == "vlb" ? sim::Bus::Vlb : sim::Bus::Pci;
    if (p.has("--memory")) {
        const std::string m = choice_of("--memory", p.options.at("--memory"), {"1", "2", "4"});
        // This works because each allowed choice is a single digit: "4" gives 4.
        config.memory_mb = static_cast<uint8_t>(m[0] - '0');
    }
    if (p.has("--dac")) config.dac_type = static_cast<uint8_t>(decimal_in("--dac", p.options.at("--dac"), 0, 5));
    if (p.has("--display")) {
        const std::string d = choice_of("--display", p.options.at("--display"), {"colour", "color", "mono"});
        // Both "colour" and "color" select the colour display.
        config.colour_display = d != "mono";
    }
    if (p.has("--no-board-name")) config.board_name_in_rom = false;
    if (p.has("--second-adapter")) {
        const std::string s = choice_of("--second-adapter", p.options.at("--second-adapter"),
                                        {"none", "mono", "colour", "color"});
        config.second_adapter = s == "none" ? sim::SecondAdapter::None
                                : s == "mono" ? sim::SecondAdapter::Mono
                                              : sim::SecondAdapter::Colour;
    }
    sim::MachineDir dir(p.machine);
    // An existing machine is kept and the command exits with the usage code unless --force is
    // given.
    if (dir.exists() && !p.has("--force")) {
        fprintf(stderr, "ogxsim init: %s already holds a machine; --force replaces it\n", p.machine.c_str());
        return EXIT_USAGE;
    }
    sim::Machine machine;
    // Writes the new board configuration together with a freshly constructed machine.
    dir.create(config, machine);
    printf("New machine in %s\n%s\n", p.machine.c_str(), board_summary(config).c_str());
    return 0;
}

}  // namespace tools
