// The video BIOS's timing data: one CRT timing per resolution and timing choice, the refresh codes
// that pick them, and the register image that programs a timing into the CRT controller.
#pragma once

#include <cstdint>

namespace sim::board {

// A CRT timing in pixels and lines. Every figure the CRT controller holds is counted in character
// clocks of 8 pixels, in every mode.
struct CrtTiming {
    uint16_t h_display, h_total;    // pixels, multiples of 8
    uint16_t v_display, v_total;    // lines
    uint32_t clock_khz;             // pixel clock
    uint8_t refresh_code = 0;       // the CR5B code whose own timing this is (board documentation)
    uint8_t polarity = 0;           // its usual sync polarity: bit 0 negative horizontal, bit 1 vertical
};

// The two fixed crystals of the standard VGA clock select (Miscellaneous Output bits 2-3 = 0 or 1);
// select 2 and 3 take the clock synthesizer's output.
constexpr uint32_t CRYSTAL_25_KHZ = 25175;
constexpr uint32_t CRYSTAL_28_KHZ = 28322;

constexpr uint8_t TIMING_RESOLUTIONS = 5;   // 640x480 ... 1280x1024
constexpr uint8_t MAX_TIMING_CHOICES = 7;
// The resolution of the extended timings a mode of that width takes (0 = 640 ... 4 = 1280 and
// wider).
uint8_t timing_resolution(uint16_t width);
// Timings a resolution offers.
uint8_t timing_count(uint8_t resolution);

// The timing of a resolution (0 = 640x480 ... 4 = 1280x1024) and choice; nullptr when the
// resolution has no such choice. The horizontal frequency and refresh rate of each lie within
// 0.1 kHz / 0.1 Hz of its choice's label.
const CrtTiming* extended_timing(uint8_t resolution, uint8_t choice);
// The refresh codes the BIOS reads from CR5B bits 0-3 when it sets an extended mode: codes 0-14
// each stand for a kind of monitor and give every resolution one of its timings and a sync
// polarity (the 16-million-colour modes of two resolutions take a timing of their own under some
// codes). Code 15 selects nothing: the resolution's first timing with its usual polarity.
constexpr uint8_t REFRESH_CODES = 15;
struct RefreshSetting {
    uint8_t timing;     // index into the resolution's timings
    uint8_t polarity;   // bit 0 negative horizontal sync, bit 1 negative vertical sync
};
RefreshSetting refresh_setting(uint8_t code, uint8_t resolution, bool true_colour);

// The 132-column text modes (400-line timing, 31.5 kHz / 70 Hz).
extern const CrtTiming wide_text_timing;

// CRTC registers 00h-18h and the extended overflow registers 5Dh and 5Eh for a timing.
struct CrtcImage {
    uint8_t r[0x19];
    uint8_t cr5d, cr5e;
};
// max_scan: CR09 bits 0-4 (character height - 1, or 0 in graphics modes); offset: CR13 (the
// low 8 bits of the line pitch in units of 8 bytes); text: text-mode underline and mode control.
CrtcImage crtc_image(const CrtTiming& t, uint8_t max_scan, uint8_t offset, bool text);

}  // namespace sim::board
