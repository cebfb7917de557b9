// The board's video BIOS.
#include "sim/machine.h"

namespace sim {

void Machine::bios_video(Regs&) {}

}  // namespace sim
