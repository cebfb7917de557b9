// The monitor's view of the board: raster, placement by the sync pulses, range.
#include "sim/display/monitor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "sim/machine/machine.h"
#include "sim/board/board_timings.h"

namespace sim {

namespace {

// Where the CRT controller's comparator ends a period that began at start: the first count after
// it whose low bits (mask) equal value, the counter running from 0 to total - 1 and over again.
// Counted on from start (so past the total when the period goes on into the next line or frame).
unsigned period_end(unsigned start, unsigned value, unsigned mask, unsigned total) {
    for (unsigned n = start + 1; n <= start + 2 * (mask + 1); ++n)
        if ((((total ? n % total : n)) & mask) == (value & mask)) return n;
    return start + 1;
}

// Within [start, end) on a counter that runs from 0 to total - 1 (the end may lie past the total:
// the period then goes on at the start of the next line or frame).
bool within(unsigned count, unsigned start, unsigned end, unsigned total) {
    if (start >= total) return false;
    if (count >= start && count < end) return true;
    return end > total && count < end - total;
}

uint8_t six_to_eight(uint8_t v) { return static_cast<uint8_t>((v & 0x3F) * 255 / 63); }

// The highest timing each monitor's documentation lists, by monitor database number; 0 where the
// entry documents no limits of its own (the fixed-frequency, generic and custom entries take the
// multisync range).
struct DocumentedLimit {
    double h_khz, v_hz;
};
constexpr DocumentedLimit documented_limits[] = {
    {0, 0},          // 0 fixed frequency
    {0, 0},          // 1 generic 90
    {35.1, 60.0},    // 2 IBM 8514
    {37.8, 72.0},    // 3 NEC 3FG
    {48.3, 72.0},    // 4 NEC 3FGx
    {48.3, 72.0},    // 5 NEC 3FGe
    {56.5, 72.0},    // 6 NEC 4FG
    {60.0, 75.0},    // 7 NEC 4FGe/5FGe
    {64.0, 72.0},    // 8 NEC 5FG
    {79.9, 75.0},    // 9 NEC 6FG
    {56.5, 72.0},    // 10 CTX 5468NI
    {48.3, 72.0},    // 11 SONY 1304
    {56.5, 72.0},    // 12 SONY CPD 1304S
    {58.1, 72.0},    // 13 SONY 1604S
    {58.1, 72.0},    // 14 Nanao 9500
    {58.1, 72.0},    // 15 Nanao 9070u
    {58.1, 72.0},    // 16 Nanao 9080i
    {64.0, 72.0},    // 17 Nanao F550i
    {58.1, 72.0},    // 18 Nanao T560i
    {48.3, 72.0},    // 19 CrystalScan 1024ni
    {48.3, 72.0},    // 20 CrystalScan 1024ni2
    {35.1, 60.0},    // 21 CrystalScan 1024
    {64.0, 72.0},    // 22 CrystalScan 1572 FS
    {64.0, 72.0},    // 23 MAG 17F
    {79.9, 75.0},    // 24 VESA 75
    {48.3, 72.0},    // 25 ViewSonic 6
    {64.0, 72.0},    // 26 ViewSonic 7
    {0, 0},          // 27 custom (HL 6955 SETK)
};
constexpr uint8_t DOCUMENTED_MONITORS = sizeof documented_limits / sizeof documented_limits[0];
static_assert(DOCUMENTED_MONITORS == 28, "one limit for every monitor of the database");

// Draws text with the video ROM's 8x16 font, each font pixel scale x scale, centred on the row.
void draw_text(Picture& p, const Machine& m, const std::string& text, unsigned top, unsigned scale) {
    const unsigned width = static_cast<unsigned>(text.size()) * 8 * scale;
    const unsigned left = p.width > width ? (p.width - width) / 2 : 0;
    for (size_t i = 0; i < text.size(); ++i)
        for (unsigned row = 0; row < 16; ++row) {
            const uint8_t bits = m.read8(
                0xC000, static_cast<uint16_t>(bios::ROM_FONT_8X16 + static_cast<uint8_t>(text[i]) * 16 + row));
            for (unsigned b = 0; b < 8; ++b)
                if ((bits >> (7 - b)) & 1)
                    for (unsigned sy = 0; sy < scale; ++sy)
                        for (unsigned sx = 0; sx < scale; ++sx)
                            p.set(left + static_cast<unsigned>(i * 8 + b) * scale + sx, top + row * scale + sy, 255,
                                  255, 255);
        }
}

}  // namespace

unsigned CrtRaster::width_dots() const {
    unsigned sync = std::min(h_sync_end - h_sync_start, h_total > 0 ? h_total - 1 : 0);
    return (h_total - sync) * dots_per_char;
}
unsigned CrtRaster::height_lines() const {
    unsigned sync = std::min(v_sync_end - v_sync_start, v_total > 0 ? v_total - 1 : 0);
    return v_total - sync;
}
unsigned CrtRaster::picture_left() const {
    return h_total ? (h_total - h_sync_end % h_total) % h_total * dots_per_char : 0;
}
unsigned CrtRaster::picture_top() const { return v_total ? (v_total - v_sync_end % v_total) % v_total : 0; }
unsigned CrtRaster::h_front_porch() const {
    return (h_sync_start > h_display ? h_sync_start - h_display : 0) * dots_per_char;
}
unsigned CrtRaster::h_sync_width() const { return (h_sync_end - h_sync_start) * dots_per_char; }
unsigned CrtRaster::v_front_porch() const { return v_sync_start > v_display ? v_sync_start - v_display : 0; }
unsigned CrtRaster::v_sync_width() const { return v_sync_end - v_sync_start; }

CrtRaster crt_raster(const Vga& v) {
    const uint8_t* c = v.crtc;
    auto bit = [](uint8_t reg, unsigned b) { return static_cast<unsigned>((reg >> b) & 1); };
    CrtRaster r;
    r.dots_per_char = (v.seq[1] & 0x08) ? 16 : 8;
    r.h_total = c[0x00] + 256 * bit(c[0x5D], 0) + 5;
    r.h_display = c[0x01] + 256 * bit(c[0x5D], 1) + 1;
    r.h_blank_start = c[0x02] + 256 * bit(c[0x5D], 2);
    r.h_blank_end = period_end(r.h_blank_start, (c[0x03] & 0x1F) | (bit(c[0x05], 7) << 5), 0x3F, r.h_total);
    r.h_sync_start = c[0x04] + 256 * bit(c[0x5D], 4);
    r.h_sync_end = period_end(r.h_sync_start, c[0x05] & 0x1F, 0x1F, r.h_total);
    r.v_total = c[0x06] + 256 * bit(c[0x07], 0) + 512 * bit(c[0x07], 5) + 1024 * bit(c[0x5E], 0) + 2;
    r.v_display = c[0x12] + 256 * bit(c[0x07], 1) + 512 * bit(c[0x07], 6) + 1024 * bit(c[0x5E], 1) + 1;
    r.v_blank_start = c[0x15] + 256 * bit(c[0x07], 3) + 512 * bit(c[0x09], 5) + 1024 * bit(c[0x5E], 2);
    r.v_blank_end = period_end(r.v_blank_start, c[0x16], 0xFF, r.v_total);
    r.v_sync_start = c[0x10] + 256 * bit(c[0x07], 2) + 512 * bit(c[0x07], 7) + 1024 * bit(c[0x5E], 4);
    r.v_sync_end = period_end(r.v_sync_start, c[0x11] & 0x0F, 0x0F, r.v_total);
    r.h_sync_negative = (v.misc_output & 0x40) != 0;
    r.v_sync_negative = (v.misc_output & 0x80) != 0;
    unsigned clock_khz = 0;
    switch ((v.misc_output >> 2) & 3) {
        case 0: clock_khz = board::CRYSTAL_25_KHZ; break;
        case 1: clock_khz = board::CRYSTAL_28_KHZ; break;
        default: clock_khz = v.pixel_clock_khz; break;   // the clock synthesizer
    }
    r.dot_clock_mhz = clock_khz / 1000.0;
    r.h_khz = clock_khz / static_cast<double>(r.h_total * r.dots_per_char);
    r.v_hz = r.h_khz * 1000.0 / r.v_total;
    return r;
}

bool MonitorRange::accepts(double h_khz, double v_hz) const {
    // The figures the documentation lists are rounded to a tenth: half a unit over them still
    // synchronises.
    return h_khz >= h_min_khz && h_khz <= h_max_khz + 0.5 && v_hz >= v_min_hz && v_hz <= v_max_hz + 0.5;
}

MonitorRange multisync_range() {
    MonitorRange r;
    r.multisync = true;
    return r;
}

MonitorRange monitor_range(uint8_t monitor) {
    MonitorRange r = multisync_range();
    r.monitor = monitor;
    if (monitor >= DOCUMENTED_MONITORS || documented_limits[monitor].h_khz <= 0) return r;
    r.multisync = false;
    r.h_max_khz = documented_limits[monitor].h_khz;
    r.v_max_hz = documented_limits[monitor].v_hz;
    return r;
}

std::string out_of_range_text(const CrtRaster& raster) {
    char line[96];
    snprintf(line, sizeof line, "OUT OF RANGE\n%.1f kHz  %.1f Hz", raster.h_khz, raster.v_hz);
    return line;
}

MonitorView monitor_view(const Machine& machine, const MonitorRange& range) {
    return monitor_view(machine, range, screen_frame(machine));
}

MonitorView monitor_view(const Machine& machine, const MonitorRange& range, const Picture& frame) {
    MonitorView view;
    const CrtRaster& r = view.raster = crt_raster(machine.vga);
    // A raster beyond what any register combination could mean is drawn clipped.
    const unsigned width = std::clamp(r.width_dots(), 8u, 8192u), height = std::clamp(r.height_lines(), 1u, 4096u);
    view.picture = Picture(width, height);
    view.in_range = range.accepts(r.h_khz, r.v_hz);
    if (!view.in_range) {
        const std::string text = out_of_range_text(r);
        const size_t cut = text.find('\n');
        const unsigned scale = width >= 640 ? 2 : 1;
        const unsigned mid = height / 2;
        draw_text(view.picture, machine, text.substr(0, cut), mid > 40 * scale ? mid - 40 * scale : 0, scale);
        draw_text(view.picture, machine, text.substr(cut + 1), mid + 8 * scale, scale);
        return view;
    }
    const Vga& v = machine.vga;
    uint8_t overscan[3];
    const uint8_t index = v.attr[0x11] & v.pel_mask;
    for (int i = 0; i < 3; ++i) overscan[i] = six_to_eight(v.dac[index][i]);
    if (!machine.board.colour_display) {
        const uint8_t y = static_cast<uint8_t>((30u * overscan[0] + 59u * overscan[1] + 11u * overscan[2]) / 100u);
        overscan[0] = overscan[1] = overscan[2] = y;
    }
    const unsigned display_dots = r.h_display * r.dots_per_char;
    const bool have_frame = frame.width > 0 && frame.height > 0;
    // What each column and each line of the sweep shows: a count of the frame, the overscan, or
    // blank (-1: blanked; -2: overscan).
    std::vector<int> column(width), line(height);
    for (unsigned x = 0; x < width; ++x) {
        const unsigned dot = (r.h_sync_end * r.dots_per_char + x) % (r.h_total * r.dots_per_char);
        const unsigned ch = dot / r.dots_per_char;
        if (within(ch, r.h_blank_start, r.h_blank_end, r.h_total))
            column[x] = -1;
        else if (ch < r.h_display && have_frame)
            column[x] = static_cast<int>(static_cast<uint64_t>(dot) * frame.width / display_dots);
        else
            column[x] = -2;
    }
    for (unsigned y = 0; y < height; ++y) {
        const unsigned n = (r.v_sync_end + y) % r.v_total;
        if (within(n, r.v_blank_start, r.v_blank_end, r.v_total))
            line[y] = -1;
        else if (n < r.v_display && have_frame)
            line[y] = static_cast<int>(static_cast<uint64_t>(n) * frame.height / r.v_display);
        else
            line[y] = -2;
    }
    for (unsigned y = 0; y < height; ++y) {
        uint8_t* out = &view.picture.pixels[static_cast<size_t>(y) * width * 3];
        for (unsigned x = 0; x < width; ++x, out += 3) {
            if (line[y] == -1 || column[x] == -1) continue;   // black
            if (line[y] == -2 || column[x] == -2) {
                std::memcpy(out, overscan, 3);
                continue;
            }
            std::memcpy(out, frame.at(static_cast<unsigned>(column[x]), static_cast<unsigned>(line[y])), 3);
        }
    }
    return view;
}

std::string mode_description(const DisplayMode& d) {
    char what[64];
    if (d.kind == ModeKind::Text) {
        snprintf(what, sizeof what, "%u x %u text", d.columns, d.rows);
    } else {
        const char* colours = "16";
        switch (d.kind) {
            case ModeKind::Cga2: colours = "2"; break;
            case ModeKind::Cga4: colours = "4"; break;
            case ModeKind::Planar: colours = d.number == 0x11 ? "2" : d.number == 0x0F ? "4 grey" : "16"; break;
            case ModeKind::Packed8: colours = "256"; break;
            case ModeKind::Packed15: colours = "32K"; break;
            case ModeKind::Packed16: colours = "64K"; break;
            case ModeKind::Packed32: colours = "16M"; break;
            case ModeKind::Text: break;
        }
        snprintf(what, sizeof what, "%u x %u, %s colours", d.width, d.height, colours);
    }
    return what;
}

std::string mode_status(const Machine& machine, const CrtRaster& r) {
    char line[160];
    snprintf(line, sizeof line, "%s | %.3f MHz | %.1f kHz | %.1f Hz | sync %c/%c",
             mode_description(machine.vga.mode).c_str(), r.dot_clock_mhz, r.h_khz, r.v_hz,
             r.h_sync_negative ? '-' : '+', r.v_sync_negative ? '-' : '+');
    return line;
}

}  // namespace sim
