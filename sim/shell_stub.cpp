// Stand-in for the interactive command interpreter until the prompt is built.
#include "sim/machine.h"

namespace sim {

int Machine::interactive_shell() {
    static const char text[] = "Interactive COMMAND.COM is not available\r\n";
    console_write(text, sizeof text - 1, true);
    return 1;
}

}  // namespace sim
