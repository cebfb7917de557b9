// ogxsim view: the display on the terminal, as ogxmode shows it, until Esc or q.
#include "tools/ogxsim/commands.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/host/program_loader.h"
#include "sim/machine/machine.h"
#include "sim/store/store.h"
#include "term/monitor_feed.h"
#include "term/view.h"

namespace tools {

// The display on the terminal until Esc or q; the machine is not changed.
int cmd_view(const Parsed& p) {
    sim::MachineDir dir(p.machine, sim::MachineDir::Access::Look);
    sim::Machine machine;
    load_existing(dir, machine);
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        fprintf(stderr, "ogxsim view: needs a terminal\n");
        return EXIT_FAILED;
    }
    term::TerminalView view(stdout, stdin);
    term::MonitorFeed feed;
    feed.follow_program_file(host::program_file(dir.drive_c()), [drive_c = dir.drive_c()](uint8_t& monitor) {
        std::string error;
        return host::configured_monitor(drive_c, monitor, error);
    });
    for (;;) {
        const int due = feed.show(machine, view, term::MonitorFeed::Clock::now());
        int code = 0;
        bool function_key = false;
        if (view.read_key(due >= 0 ? due : -1, code, function_key) && !function_key &&
            (code == 0x1B || code == 'q' || code == 'Q'))
            break;
    }
    return 0;
}

}  // namespace tools
