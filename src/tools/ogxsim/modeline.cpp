// A CRT controller timing as an X11 modeline and as an fb.modes entry, and ogxsim modeline, which
// prints the live mode (or a mode as it would be set) that way.
#include "tools/ogxsim/modeline.h"

#include <cmath>
#include <cstdio>

#include "platform/host/platform_host.h"
#include "sim/machine/machine.h"
#include "sim/store/store.h"
#include "timing/tables.h"
#include "tools/ogxsim/commands.h"
#include "tools/ogxsim/program_config.h"

namespace tools {

// Divides the dot clock by the dots per frame: 28.322 MHz over 900 x 449 gives about 70.09 Hz. A
// zero total gives 0 rather than a division by zero.
double Modeline::v_hz() const {
    if (!h_total || !v_total) return 0;
    double hz = clock_mhz * 1e6 / (static_cast<double>(h_total) * v_total);
    // A double-scanned modeline holds halved line counts, so the raw frame rate comes out doubled
    // and is halved back. For 28.322 MHz, 900 dots and 225 lines that is 139.86 / 2 = 69.93 Hz.
    if (double_scan) hz /= 2;
    if (interlace) hz *= 2;
    return hz;
}

Modeline modeline_from_raster(const std::string& name, const sim::CrtRaster& r, bool double_scan) {
    Modeline m;
    m.name = name;
    const unsigned d = r.dots_per_char;
    m.clock_mhz = r.dot_clock_mhz;
    // The raster gives horizontal figures in character cells, so at 8 dots per character a total
    // of 100 becomes 800 dots.
    m.h_display = r.h_display * d;
    m.h_sync_start = r.h_sync_start * d;
    m.h_sync_end = r.h_sync_end * d;
    m.h_total = r.h_total * d;
    const unsigned scan = double_scan ? 2 : 1;
    m.double_scan = double_scan;
    // Integer division rounds an odd count down: a double-scanned total of 449 lines becomes 224.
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
    // fb.modes wants the pixel period in picoseconds, so 1e6 / 25.175 MHz rounds to 39722. A zero
    // clock yields 0.
    const unsigned pixclock_ps = m.clock_mhz > 0 ? static_cast<unsigned>(std::lround(1e6 / m.clock_mhz)) : 0;
    // The geometry repeats the visible size as the virtual size. The timings line gives the left,
    // right, upper and lower margins, then the two sync lengths, so the left margin runs from sync
    // end to total. The mode name rounds the vertical rate to whole hertz.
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

// Without a word it reports the machine's current mode; with one, it first sets that mode on the
// loaded copy. The directory is opened only to look and is never saved, so the stored machine
// stays as it was.
int cmd_modeline(const Parsed& a) {
    int mode = -1;
    if (!a.words.empty()) {
        mode = mode_from_text(a.words[0]);
        if (mode < 0 || display_modes[mode].set_ax == 0)
            throw UsageError("'" + a.words[0] + "' names no mode with a set-mode call (a mode index 0-18, 640x480x256, or a mode number such as 101)");
    }
    sim::MachineDir dir(a.machine, sim::MachineDir::Access::Look);
    if (!dir.exists())
        no_machine(a.machine, "create one with: ogxsim init --machine " + a.machine.string());
    sim::Machine machine;
    dir.load(machine);
    if (mode >= 0) {
        host::bind(&machine);
        sim::Regs r;
        // 0x0202 sets the interrupt flag and the always-set reserved bit 1 of the x86 flags
        // register.
        r.flags = 0x0202;
        r.ax = display_modes[mode].set_ax;
        r.bx = display_modes[mode].set_bx;
        machine.int10(r);
        host::bind(nullptr);
        // The BIOS call can leave another mode in place when the board cannot show the requested
        // one, so the resulting mode index is compared.
        if (machine.vga.mode.mode_index != mode) {
            fprintf(stderr, "ogxsim modeline: the board cannot set %s (%u MB)\n", mode_text(static_cast<uint8_t>(mode)).c_str(),
                    machine.board.memory_mb);
            return EXIT_FAILED;
        }
    }
    const sim::CrtRaster raster = sim::crt_raster(machine.vga);
    const sim::DisplayMode& d = machine.vga.mode;
    const std::string name = std::to_string(d.width) + "x" + std::to_string(d.height);
    const Modeline ml = modeline_from_raster(name, raster, d.double_scan != 0);
    if (a.has("--fbset")) {
        unsigned bpp = 8;
        // Kinds not listed keep 8 bits per pixel.
        switch (d.kind) {
            case sim::ModeKind::Planar: bpp = 4; break;
            case sim::ModeKind::Packed15: bpp = 15; break;
            case sim::ModeKind::Packed16: bpp = 16; break;
            case sim::ModeKind::Packed32: bpp = 32; break;
            case sim::ModeKind::Cga2: bpp = 1; break;
            case sim::ModeKind::Cga4: bpp = 2; break;
            default: break;
        }
        printf("%s", fb_mode(ml, bpp).c_str());
    } else {
        printf("%s\n", x11_modeline(ml).c_str());
    }
    return 0;
}

}  // namespace tools
