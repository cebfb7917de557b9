// Timing data of the video BIOS.
#include "sim/board/board_timings.h"

namespace sim::board {

namespace {

// Per resolution, in the order of the timing choices. Totals were chosen so that clock / h_total
// and clock / h_total / v_total give each choice's horizontal frequency and refresh rate.
// Each with its refresh code and usual polarity, as the board's documentation lists them.
const CrtTiming timings_640[] = {
    {640, 800, 480, 525, CRYSTAL_25_KHZ, 0x8, 3},   // 31.5 kHz 60 Hz (the standard VGA timing)
    {640, 832, 480, 525, 31450, 0x0, 3},    // 37.8 kHz 72 Hz
    {640, 832, 480, 500, 31200, 0x2, 3},    // 37.5 kHz 75 Hz
    {640, 832, 480, 534, 39986, 0x4, 3},    // 48.1 kHz 90 Hz
    {640, 832, 480, 565, 47008, 0xD, 3},    // 56.5 kHz 100 Hz
    {640, 832, 480, 537, 53614, 0xE, 3},    // 64.4 kHz 120 Hz
};
const CrtTiming timings_800[] = {
    {800, 1040, 600, 632, 36808, 0x8, 3},   // 35.4 kHz 56 Hz
    {800, 1040, 600, 632, 39437, 0x0, 0},   // 37.9 kHz 60 Hz
    {800, 1040, 600, 668, 50020, 0x1, 0},   // 48.1 kHz 72 Hz
    {800, 1040, 600, 624, 48672, 0x2, 0},   // 46.8 kHz 75 Hz
    {800, 1040, 600, 631, 59062, 0x4, 0},   // 56.8 kHz 90 Hz
    {800, 1040, 600, 644, 66976, 0xD, 3},   // 64.4 kHz 100 Hz
    {800, 1040, 600, 632, 78874, 0xE, 3},   // 75.8 kHz 120 Hz
};
const CrtTiming timings_1024[] = {
    {1024, 1352, 768, 805, 65302, 0x6, 3},  // 48.3 kHz 60 Hz
    {1024, 1352, 768, 807, 76374, 0x3, 3},  // 56.5 kHz 70 Hz
    {1024, 1352, 768, 807, 78557, 0x7, 0},  // 58.1 kHz 72 Hz
    {1024, 1352, 768, 800, 81120, 0x2, 0},  // 60.0 kHz 75 Hz
    {1024, 1352, 768, 800, 86528, 0xD, 0},  // 64.0 kHz 80 Hz
    {1024, 1352, 768, 815, 110188, 0xE, 0}, // 81.5 kHz 100 Hz
};
const CrtTiming timings_1152[] = {
    {1152, 1536, 864, 942, 86815, 0x0, 0},  // 56.5 kHz 60 Hz
    {1152, 1528, 864, 920, 98403, 0xD, 0},  // 64.4 kHz 70 Hz
    {1152, 1536, 864, 953, 109786, 0x2, 0}, // 71.5 kHz 75 Hz
};
const CrtTiming timings_1280[] = {
    {1280, 1688, 1024, 1067, 108066, 0x7, 0},   // 64.0 kHz 60 Hz
    {1280, 1688, 1024, 1067, 129679, 0x4, 0},   // 76.8 kHz 72 Hz
    {1280, 1688, 1024, 1065, 134829, 0x2, 0},   // 79.9 kHz 75 Hz
};

struct TimingList {
    const CrtTiming* list;
    uint8_t count;
};
const TimingList timing_lists[TIMING_RESOLUTIONS] = {
    {timings_640, 6}, {timings_800, 7}, {timings_1024, 6}, {timings_1152, 3}, {timings_1280, 3},
};

// What each refresh code selects, resolution by resolution (640x480 ... 1280x1024): the timing,
// then the polarity (0 +/+, 1 -/+, 3 -/-).
constexpr RefreshSetting refresh_settings[REFRESH_CODES][TIMING_RESOLUTIONS] = {
    {{1, 3}, {1, 0}, {0, 0}, {0, 0}, {0, 0}},   // 0
    {{1, 3}, {2, 0}, {3, 0}, {0, 0}, {2, 0}},   // 1
    {{2, 3}, {3, 0}, {3, 0}, {2, 0}, {2, 0}},   // 2
    {{1, 3}, {2, 0}, {1, 3}, {0, 0}, {0, 0}},   // 3
    {{3, 3}, {4, 1}, {2, 3}, {0, 0}, {1, 0}},   // 4
    {{0, 3}, {2, 1}, {0, 0}, {0, 0}, {0, 0}},   // 5
    {{1, 3}, {2, 0}, {0, 3}, {0, 0}, {0, 0}},   // 6
    {{1, 3}, {2, 0}, {2, 0}, {0, 0}, {0, 0}},   // 7
    {{0, 3}, {0, 3}, {0, 0}, {0, 0}, {0, 0}},   // 8
    {{0, 3}, {2, 0}, {0, 3}, {0, 0}, {0, 0}},   // 9
    {{0, 3}, {2, 0}, {1, 3}, {0, 0}, {0, 0}},   // 10
    {{1, 3}, {2, 0}, {2, 0}, {0, 0}, {0, 0}},   // 11
    {{1, 3}, {2, 3}, {3, 0}, {0, 0}, {0, 0}},   // 12
    {{4, 3}, {5, 3}, {4, 0}, {1, 0}, {0, 0}},   // 13
    {{5, 3}, {6, 3}, {5, 0}, {0, 0}, {0, 0}},   // 14
};
// Where a 16-million-colour mode takes another timing than its resolution's other modes.
struct TrueColourSetting {
    uint8_t code, resolution;
    RefreshSetting setting;
};
constexpr TrueColourSetting true_colour_settings[] = {
    {2, 3, {0, 0}},     // 1152x864: the 60 Hz timing
    {13, 3, {0, 0}},
    {14, 2, {4, 0}},    // 1024x768: the 80 Hz timing
};

}  // namespace

uint8_t timing_resolution(uint16_t width) {
    switch (width) {
        case 640: return 0;
        case 800: return 1;
        case 1024: return 2;
        case 1152: return 3;
        default: return 4;
    }
}

uint8_t timing_count(uint8_t resolution) {
    return resolution < TIMING_RESOLUTIONS ? timing_lists[resolution].count : 0;
}

RefreshSetting refresh_setting(uint8_t code, uint8_t resolution, bool true_colour) {
    if (resolution >= TIMING_RESOLUTIONS) return RefreshSetting{0, 0};
    if (code >= REFRESH_CODES) return RefreshSetting{0, timing_lists[resolution].list[0].polarity};
    if (true_colour)
        for (const TrueColourSetting& t : true_colour_settings)
            if (t.code == code && t.resolution == resolution) return t.setting;
    return refresh_settings[code][resolution];
}

const CrtTiming wide_text_timing = {1056, 1280, 400, 449, 40280};

const CrtTiming* extended_timing(uint8_t resolution, uint8_t choice) {
    if (resolution >= TIMING_RESOLUTIONS) return nullptr;
    const TimingList& l = timing_lists[resolution];
    return choice < l.count ? &l.list[choice] : nullptr;
}

CrtcImage crtc_image(const CrtTiming& t, uint8_t max_scan, uint8_t offset, bool text) {
    CrtcImage img{};
    // Horizontal, in character clocks.
    unsigned ht = t.h_total / 8u, hd = t.h_display / 8u;
    unsigned hblank = ht - hd;
    unsigned hbs = hd;
    unsigned hbe = hbs + (hblank > 63 ? 63 : hblank) - 1;
    unsigned hss = hd + (hblank / 6 > 0 ? hblank / 6 : 1);
    unsigned hsw = hblank / 3 > 31 ? 31 : (hblank / 3 > 0 ? hblank / 3 : 1);
    unsigned hse = hss + hsw;
    unsigned htotal_reg = ht - 5, hde = hd - 1;
    // Vertical, in lines.
    unsigned vt = t.v_total - 2u, vde = t.v_display - 1u, vbs = t.v_display;
    unsigned vbe = t.v_total - 1u;
    unsigned vfront = (t.v_total - t.v_display) / 12;
    unsigned vss = t.v_display + (vfront > 0 ? vfront : 1);
    unsigned vse = vss + 3;
    unsigned lc = 0x7FF;

    img.r[0x00] = static_cast<uint8_t>(htotal_reg);
    img.r[0x01] = static_cast<uint8_t>(hde);
    img.r[0x02] = static_cast<uint8_t>(hbs);
    img.r[0x03] = static_cast<uint8_t>(0x80 | (hbe & 0x1F));
    img.r[0x04] = static_cast<uint8_t>(hss);
    img.r[0x05] = static_cast<uint8_t>(((hbe & 0x20) << 2) | (hse & 0x1F));
    img.r[0x06] = static_cast<uint8_t>(vt);
    img.r[0x07] = static_cast<uint8_t>(((vt >> 8) & 1) | (((vde >> 8) & 1) << 1) | (((vss >> 8) & 1) << 2) |
                                       (((vbs >> 8) & 1) << 3) | (((lc >> 8) & 1) << 4) |
                                       (((vt >> 9) & 1) << 5) | (((vde >> 9) & 1) << 6) |
                                       (((vss >> 9) & 1) << 7));
    img.r[0x08] = 0;
    img.r[0x09] = static_cast<uint8_t>((max_scan & 0x1F) | (((vbs >> 9) & 1) << 5) | (((lc >> 9) & 1) << 6));
    img.r[0x0A] = text ? 0x0D : 0x00;
    img.r[0x0B] = text ? 0x0E : 0x00;
    img.r[0x10] = static_cast<uint8_t>(vss);
    img.r[0x11] = static_cast<uint8_t>(0x80 | (vse & 0x0F));
    img.r[0x12] = static_cast<uint8_t>(vde);
    img.r[0x13] = offset;
    img.r[0x14] = text ? 0x1F : 0x00;
    img.r[0x15] = static_cast<uint8_t>(vbs);
    img.r[0x16] = static_cast<uint8_t>(vbe);
    img.r[0x17] = text ? 0xA3 : 0xE3;
    img.r[0x18] = static_cast<uint8_t>(lc);
    img.cr5d = static_cast<uint8_t>(((htotal_reg >> 8) & 1) | (((hde >> 8) & 1) << 1) | (((hbs >> 8) & 1) << 2) |
                                    (((hbe >> 6) & 1) << 3) | (((hss >> 8) & 1) << 4));
    img.cr5e = static_cast<uint8_t>(((vt >> 10) & 1) | (((vde >> 10) & 1) << 1) | (((vbs >> 10) & 1) << 2) |
                                    (((vss >> 10) & 1) << 4) | (((lc >> 10) & 1) << 6));
    return img;
}

}  // namespace sim::board
