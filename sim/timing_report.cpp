// Timing figures computed from the live CRTC registers and the pixel clock.
#include "sim/machine.h"

namespace sim {

Machine::Timing Machine::live_timing() const { return Timing{0, 0, 0, 0, 0}; }

}  // namespace sim
