// The command interpreter behind C:\COMMAND.COM.
#include "sim/machine.h"

namespace sim {

int Machine::run_command(const std::string& line) {
    (void)line;
    return 0;
}

}  // namespace sim
