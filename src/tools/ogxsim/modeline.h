// A CRT controller timing as an X11 modeline and as an fb.modes entry.
#pragma once

#include <string>

#include "sim/display/monitor.h"

namespace tools {

// The figures of a modeline: the dot clock in MHz, horizontal values in dots, vertical in lines.
struct Modeline {
    std::string name;
    double clock_mhz = 0;
    unsigned h_display = 0, h_sync_start = 0, h_sync_end = 0, h_total = 0;
    unsigned v_display = 0, v_sync_start = 0, v_sync_end = 0, v_total = 0;
    bool h_negative = false, v_negative = false;
    bool double_scan = false, interlace = false;

    double h_khz() const { return h_total ? clock_mhz * 1000.0 / h_total : 0; }
    double v_hz() const;
};

// From the raster the CRT controller gives: the same clock, display, sync and totals that
// `ogxsim show` reports. A double-scanned mode counts its lines as the monitor sees half of them.
Modeline modeline_from_raster(const std::string& name, const sim::CrtRaster& raster, bool double_scan);

// Modeline "640x480" 31.450 640 672 736 832 480 483 486 525 -hsync -vsync
std::string x11_modeline(const Modeline& m);
// mode "640x480-72" ... endmode, with the depth given.
std::string fb_mode(const Modeline& m, unsigned bits_per_pixel);

}  // namespace tools
