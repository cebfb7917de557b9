// Timing figures computed from the live CRTC registers and the pixel clock.
#include "sim/machine.h"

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
    const Vga& v = vga;
    unsigned clock_khz = 0;
    switch ((v.misc_output >> 2) & 3) {
        case 0: clock_khz = 25175; break;
        case 1: clock_khz = 28322; break;
        default: clock_khz = v.pixel_clock_khz; break;   // the clock synthesizer
    }
    unsigned h_chars = v.crtc[0x00] + ((v.crtc[0x5D] & 0x01) << 8) + 5u;
    unsigned v_total = v.crtc[0x06] + ((v.crtc[0x07] & 0x01) << 8) + ((v.crtc[0x07] & 0x20) << 4) +
                       ((v.crtc[0x5E] & 0x01) << 10) + 2u;
    // 8 pixels a character clock; the sequencer's dot clock divide (SR01 bit 3) halves the rate.
    unsigned divide = (v.seq[1] & 0x08) ? 2 : 1;
    int h_total = static_cast<int>(h_chars * 8);
    double mhz = clock_khz / 1000.0;
    double h_khz = clock_khz / static_cast<double>(h_total * divide);
    double v_hz = h_khz * 1000.0 / v_total;
    return Timing{mhz, h_khz, v_hz, h_total, static_cast<int>(v_total)};
}

bool Machine::memory_clock_mhz(double& mhz) const {
    if (!(vga.clock.latched & (1u << board::MEMORY_CLOCK_REGISTER))) return false;
    mhz = board::clock_word_mhz(vga.clock.words[board::MEMORY_CLOCK_REGISTER]);
    return true;
}

}  // namespace sim
