// ogxsim reboot: the simulated PC restarted as its reset button would.
#include "tools/ogxsim/commands.h"

#include <cstdio>

#include "sim/machine/machine.h"
#include "sim/store/store.h"

namespace tools {

// As a PC's reset button: memory, the interrupt table, the BIOS data area, resident programs and
// the video state start afresh as at power-on. The board as built and drive C: (the program file
// with its configuration) stay.
int cmd_reboot(const Parsed& p) {
    sim::MachineDir dir(p.machine);
    if (!dir.exists()) no_machine(dir.path(), "create one with: ogxsim init --machine " + dir.path().string());
    sim::Machine machine;
    dir.load(machine);   // a state that cannot be read names no board: its message says init --force
    machine.reset(machine.board);
    hold_ending_signals();
    dir.save(machine);
    printf("Machine rebooted: %s\n", board_summary(machine.board).c_str());
    return 0;
}

}  // namespace tools
