// Timing figures computed from the live CRTC registers and the pixel clock.
#include "sim/machine/machine.h"
#include "sim/display/monitor.h"

namespace sim {

namespace board {

double clock_word_mhz(uint32_t word) {
    double p = ((word >> 10) & 0x7F) + 3;
    double q = (word & 0x7F) + 2;
    unsigned m = (word >> 7) & 7;
    return 2.0 * CLOCK_REFERENCE_MHZ * p / q / static_cast<double>(1u << m);
}

}  // namespace board

Machine::Timing Machine::live_timing() const {
    const CrtRaster r = crt_raster(vga);
    // The total in pixels of 8 a character clock (the dot clock divide shows in the frequencies).
    return Timing{r.dot_clock_mhz, r.h_khz, r.v_hz, static_cast<int>(r.h_total * 8), static_cast<int>(r.v_total)};
}

bool Machine::memory_clock_mhz(double& mhz) const {
    if (!(vga.clock.latched & (1u << board::MEMORY_CLOCK_REGISTER))) return false;
    mhz = board::clock_word_mhz(vga.clock.words[board::MEMORY_CLOCK_REGISTER]);
    return true;
}

}  // namespace sim
