// The monitor on the board's output: where a CRT puts the picture, given the live CRT controller
// registers and the pixel clock, and whether it can show the timing at all.
//
// The CRT controller counts character clocks across a line (8 dots each, 16 while the sequencer
// halves the dot clock) and scan lines down a frame. A monitor starts each sweep when a sync pulse
// ends: the time from the end of the horizontal sync to the first character of the line (the back
// porch) is the left margin, and the time from the end of the vertical sync to the first line is
// the top margin. So a sync pulse that starts one character clock later moves the picture 8 dots to
// the left, and a vertical sync one line later moves it one line up. The tube shows what lies
// between the end of one sync pulse and the start of the next: the blanking intervals are its black
// border, the overscan (not blanked, not displayed) shows the overscan colour.
#pragma once

#include <cstdint>
#include <string>

#include "sim/display/render.h"

namespace sim {

class Machine;
struct Vga;
struct DisplayMode;

// The CRT controller's timing in full values. Horizontal figures in character clocks, vertical in
// scan lines; the end values are the counts where a period ends (greater than its start, found
// from the register's low bits as the CRT controller compares them).
struct CrtRaster {
    unsigned dots_per_char = 8;
    unsigned h_total = 0, h_display = 0, h_blank_start = 0, h_blank_end = 0, h_sync_start = 0, h_sync_end = 0;
    unsigned v_total = 0, v_display = 0, v_blank_start = 0, v_blank_end = 0, v_sync_start = 0, v_sync_end = 0;
    bool h_sync_negative = false, v_sync_negative = false;
    double dot_clock_mhz = 0, h_khz = 0, v_hz = 0;

    // Where the tube's sweep starts (the end of the sync pulses), and how much it shows: dots and
    // lines from the end of one sync pulse to the start of the next.
    unsigned width_dots() const;
    unsigned height_lines() const;
    // The first displayed dot and line within that sweep (the back porches).
    unsigned picture_left() const;
    unsigned picture_top() const;
    // Porches and sync widths, in dots and lines.
    unsigned h_front_porch() const;    // display end to sync start
    unsigned h_sync_width() const;
    unsigned v_front_porch() const;
    unsigned v_sync_width() const;
};

CrtRaster crt_raster(const Vga& vga);

// What a monitor accepts. The highest figures are the highest timing the monitor's documentation
// lists; the lowest are those of every monitor of the time.
struct MonitorRange {
    uint8_t monitor = 0;           // monitor database number
    bool multisync = false;        // fixed-frequency, generic or custom entry: the multisync range
    double h_min_khz = 30.0, h_max_khz = 82.0;
    double v_min_hz = 50.0, v_max_hz = 120.0;
    bool accepts(double h_khz, double v_hz) const;
};

// The multisync range given to monitors without documented limits.
MonitorRange multisync_range();
// The range of a monitor of the database (a number past it: the multisync range).
MonitorRange monitor_range(uint8_t monitor);

// The monitor's view of the board: the picture placed in its raster, or a blank raster with the
// out-of-range notice. Dots across (in the undivided dot clock), scan lines down.
struct MonitorView {
    CrtRaster raster;
    bool in_range = true;
    Picture picture;
};
MonitorView monitor_view(const Machine& machine, const MonitorRange& range);
// The same from a frame already drawn (screen_frame).
MonitorView monitor_view(const Machine& machine, const MonitorRange& range, const Picture& frame);

// "OUT OF RANGE" and the measured figures ("91.2 kHz  85.0 Hz") that monitors show then.
std::string out_of_range_text(const CrtRaster& raster);
// A mode as the board has set it: "80 x 25 text", "1024 x 768, 256 colours".
std::string mode_description(const DisplayMode& mode);
// The live mode in one line: resolution and colours, dot clock, kHz, Hz, sync polarity.
std::string mode_status(const Machine& machine, const CrtRaster& raster);

}  // namespace sim
