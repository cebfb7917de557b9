// Console output of the simulated PC.
#include "sim/machine.h"

namespace sim {

void Machine::console_write(const char* text, size_t length, bool from_program) {
    if (host) host->console_output(text, length, from_program);
}

}  // namespace sim
