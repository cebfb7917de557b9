// INT 10h through the interrupt vector.
#include "sim/machine.h"

namespace sim {

void Machine::int10(Regs& r) { bios_video(r); }

}  // namespace sim
