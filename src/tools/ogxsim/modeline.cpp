// A CRT controller timing as an X11 modeline and as an fb.modes entry.
#include "tools/ogxsim/modeline.h"

#include <cmath>
#include <cstdio>

namespace tools {

double Modeline::v_hz() const {
    if (!h_total || !v_total) return 0;
    double hz = clock_mhz * 1e6 / (static_cast<double>(h_total) * v_total);
    if (double_scan) hz /= 2;
    if (interlace) hz *= 2;
    return hz;
}

Modeline modeline_from_raster(const std::string& name, const sim::CrtRaster& r, bool double_scan) {
    Modeline m;
    m.name = name;
    const unsigned d = r.dots_per_char;
    m.clock_mhz = r.dot_clock_mhz;
    m.h_display = r.h_display * d;
    m.h_sync_start = r.h_sync_start * d;
    m.h_sync_end = r.h_sync_end * d;
    m.h_total = r.h_total * d;
    const unsigned scan = double_scan ? 2 : 1;
    m.double_scan = double_scan;
    m.v_display = r.v_display / scan;
    m.v_sync_start = r.v_sync_start / scan;
    m.v_sync_end = r.v_sync_end / scan;
    m.v_total = r.v_total / scan;
    m.h_negative = r.h_sync_negative;
    m.v_negative = r.v_sync_negative;
    return m;
}

std::string x11_modeline(const Modeline& m) {
    char line[256];
    snprintf(line, sizeof line, "Modeline \"%s\" %.3f %u %u %u %u %u %u %u %u %chsync %cvsync%s%s", m.name.c_str(),
             m.clock_mhz, m.h_display, m.h_sync_start, m.h_sync_end, m.h_total, m.v_display, m.v_sync_start,
             m.v_sync_end, m.v_total, m.h_negative ? '-' : '+', m.v_negative ? '-' : '+',
             m.double_scan ? " DoubleScan" : "", m.interlace ? " Interlace" : "");
    return line;
}

std::string fb_mode(const Modeline& m, unsigned bits_per_pixel) {
    char text[640];
    // A hand-made timing may put a sync pulse inside the display: no margin is negative.
    auto gap = [](unsigned to, unsigned from) { return to > from ? to - from : 0u; };
    const unsigned pixclock_ps = m.clock_mhz > 0 ? static_cast<unsigned>(std::lround(1e6 / m.clock_mhz)) : 0;
    snprintf(text, sizeof text,
             "mode \"%ux%u-%.0f\"\n"
             "    # D: %.3f MHz, H: %.3f kHz, V: %.3f Hz\n"
             "    geometry %u %u %u %u %u\n"
             "    timings %u %u %u %u %u %u %u\n"
             "    hsync %s\n"
             "    vsync %s\n"
             "%s%s"
             "endmode\n",
             m.h_display, m.v_display, m.v_hz(), m.clock_mhz, m.h_khz(), m.v_hz(), m.h_display, m.v_display,
             m.h_display, m.v_display, bits_per_pixel, pixclock_ps, gap(m.h_total, m.h_sync_end),
             gap(m.h_sync_start, m.h_display), gap(m.v_total, m.v_sync_end), gap(m.v_sync_start, m.v_display),
             gap(m.h_sync_end, m.h_sync_start), gap(m.v_sync_end, m.v_sync_start), m.h_negative ? "low" : "high",
             m.v_negative ? "low" : "high", m.double_scan ? "    double true\n" : "",
             m.interlace ? "    laced true\n" : "");
    return text;
}

}  // namespace tools
