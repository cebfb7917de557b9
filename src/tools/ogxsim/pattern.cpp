// ogxsim pattern: a graphics mode with the program's centering test pattern.
#include "tools/ogxsim/commands.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "pattern/pattern.h"
#include "platform/host/platform_host.h"
#include "sim/machine/machine.h"
#include "sim/store/store.h"
#include "timing/tables.h"
#include "tools/ogxsim/program_config.h"

namespace tools {
namespace {

// The graphics mode of `ogxsim pattern`, and the call that sets it.
struct PatternMode {
    int index;            // in the board's mode list
    uint16_t ax, bx;      // the set-mode call
    std::string asked;    // as the user named it
};

// What `ogxsim pattern` takes: every mode of the board with its numbers.
std::string pattern_modes_list() {
    std::string list;
    for (int m = 0; m < SELECTABLE_MODE_COUNT; ++m) {
        std::string numbers;
        for (const ModeMapRecord& record : mode_map) {
            if (record.index != m) continue;
            char number[8];
            snprintf(number, sizeof number, "%s%02Xh", numbers.empty() ? "" : " ", record.mode);
            numbers += number;
        }
        char line[120];
        snprintf(line, sizeof line, "\n  #%-2d %-13s %s", m, mode_text(static_cast<uint8_t>(m)).c_str(),
                 numbers.empty() ? "(no mode number)" : numbers.c_str());
        list += line;
    }
    return list;
}

// A mode as a DOS user writes it: its BIOS or VESA mode number in hexadecimal ("101h", "69h",
// "0x4D" or bare "4D"), which is then set by that number; WIDTHxHEIGHTxCOLOURS ("640x480x256",
// colours 16, 256, 65K or 16M); or "#N", the position 0-18 in the board's mode list.
PatternMode pattern_mode(const std::string& word) {
    auto listed = [](int index, const std::string& asked) {
        const DisplayMode& d = display_modes[index];
        return PatternMode{index, d.set_ax, d.set_bx, asked};
    };
    if (word.size() > 1 && word[0] == '#') {
        char* end = nullptr;
        const long index = strtol(word.c_str() + 1, &end, 10);
        if (*end == 0 && isdigit(static_cast<unsigned char>(word[1])) && index >= 0 && index < SELECTABLE_MODE_COUNT)
            return listed(static_cast<int>(index), word);
    }
    std::string upper;
    for (char c : word) upper += static_cast<char>(toupper(static_cast<unsigned char>(c)));
    for (int m = 0; m < SELECTABLE_MODE_COUNT; ++m)
        if (upper == std::to_string(display_modes[m].width) + "X" + std::to_string(display_modes[m].height) + "X" +
                         display_modes[m].colours)
            return listed(m, word);
    uint16_t number = 0;
    bool is_number = word[0] != '#';
    try {
        number = hex16(word);
    } catch (const UsageError&) {
        is_number = false;
    }
    if (is_number) {
        const int index = mode_for_bios_number(number);
        if (index >= 0) {
            if (number < 0x100) return PatternMode{index, number, 0, word};
            return PatternMode{index, 0x4F02, number, word};
        }
        char what[80];
        snprintf(what, sizeof what, "mode %02Xh is no graphics mode of the board", number);
        throw UsageError(std::string(what) + "; the modes (by number, size or #position):" + pattern_modes_list());
    }
    throw UsageError("'" + word + "' names no mode; the modes (by number, size or #position):" + pattern_modes_list());
}

}  // namespace

int cmd_pattern(const Parsed& p) {
    const PatternMode mode = pattern_mode(p.words[0]);
    const int index = mode.index;
    const std::string name = mode_text(static_cast<uint8_t>(index));
    if (mode.ax == 0) {
        fprintf(stderr, "ogxsim pattern: mode #%d (%s) has no set-mode call\n", index, name.c_str());
        return EXIT_FAILED;
    }
    sim::MachineDir dir(p.machine);
    sim::Machine machine;
    load_existing(dir, machine);
    host::bind(&machine);
    sim::Regs r;
    r.ax = mode.ax;
    r.bx = mode.bx;
    machine.int10(r);
    if (machine.vga.mode.mode_index != index) {
        host::bind(nullptr);
        fprintf(stderr, "ogxsim pattern: the board cannot set %s (%s); nothing changed\n", mode.asked.c_str(),
                name.c_str());
        return EXIT_FAILED;
    }
    draw_test_pattern(static_cast<uint8_t>(index));
    host::bind(nullptr);
    dir.save(machine);
    printf("Mode %s (%s) set with its test pattern\n", mode.asked.c_str(), name.c_str());
    return 0;
}

}  // namespace tools
