// The VESA E-EDID base block: header, checksum, established timings, detailed timing descriptors
// and the display descriptors (range limits 0xFD, product name 0xFC).
#include "tools/ogxsim/edid.h"

#include <algorithm>
#include <cstdio>

namespace tools {
namespace {

// Size of every EDID block, the base block and each extension alike; parse_edid also uses it to
// work out how many bytes the extension count requires.
constexpr size_t BLOCK = 128;
// The fixed eight-byte pattern that must open the base block; parse_edid compares it with the
// first eight bytes only after the length check has made sure they exist.
constexpr uint8_t HEADER[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

// The established timings, bytes 23h-25h bit 7 first, with their horizontal frequency (VESA and
// the IBM and Apple timings of the table).
struct Established {
    // Active pixels and lines of the mode; an interlaced entry gives the full frame height.
    unsigned width, height;
    double h_khz, v_hz;
    bool interlaced;
};
// Indexed by bit position counting down from bit 7 of byte 23h: index 0 is 23h bit 7, index 8 is
// 24h bit 7, index 16 is 25h bit 7, so only the top bit of byte 25h is decoded.
constexpr Established ESTABLISHED[17] = {
    {720, 400, 31.469, 70.087, false},  {720, 400, 39.444, 87.849, false},  {640, 480, 31.469, 59.940, false},
    {640, 480, 35.000, 66.667, false},  {640, 480, 37.861, 72.809, false},  {640, 480, 37.500, 75.000, false},
    {800, 600, 35.156, 56.250, false},  {800, 600, 37.879, 60.317, false},  {800, 600, 48.077, 72.188, false},
    {800, 600, 46.875, 75.000, false},  {832, 624, 49.726, 74.551, false},  {1024, 768, 35.522, 86.957, true},
    {1024, 768, 48.363, 60.004, false}, {1024, 768, 56.476, 70.069, false}, {1024, 768, 60.023, 75.029, false},
    {1280, 1024, 79.976, 75.025, false}, {1152, 870, 68.681, 75.062, false},
};

// Adds all 128 bytes with 8-bit wraparound and accepts the block when the sum is 0; for example,
// if bytes 0-126 add up to 1234h, byte 127 must be CCh to bring the low byte to 00h.
bool checksum_ok(const uint8_t* block) {
    uint8_t sum = 0;
    for (size_t i = 0; i < BLOCK; ++i) sum = static_cast<uint8_t>(sum + block[i]);
    return sum == 0;
}

void detailed_timing(const uint8_t* d, Edid& edid) {
    EdidTiming t;
    t.source = EdidTiming::Source::Detailed;
    const unsigned clock_10khz = d[0] | (d[1] << 8);
    const unsigned h_active = d[2] | ((d[4] >> 4) << 8);
    const unsigned h_blank = d[3] | ((d[4] & 0x0F) << 8);
    const unsigned v_active = d[5] | ((d[7] >> 4) << 8);
    const unsigned v_blank = d[6] | ((d[7] & 0x0F) << 8);
    const unsigned h_total = h_active + h_blank, v_total = v_active + v_blank;
    // A zero total would divide by zero below, so such a descriptor is dropped and nothing is
    // added.
    if (!h_total || !v_total) return;
    t.width = h_active;
    t.interlaced = (d[17] & 0x80) != 0;
    // The descriptor counts the lines of one field, so an interlaced frame has twice as many.
    t.height = t.interlaced ? v_active * 2 : v_active;
    t.clock_mhz = clock_10khz / 100.0;
    t.h_khz = clock_10khz * 10.0 / h_total;
    t.v_hz = t.h_khz * 1000.0 / v_total;
    if (t.interlaced) t.v_hz *= 2;   // a field a sweep; the frame rate names the mode
    // Digital separate sync: bit 2 vertical positive, bit 1 horizontal positive.
    if ((d[17] & 0x18) == 0x18) t.polarity = ((d[17] & 0x02) ? 0 : 1) | ((d[17] & 0x04) ? 0 : 2);
    // Only the digital separate sync type (bits 3 and 4 both set) sets a polarity; a cleared sense
    // bit means negative and sets the matching polarity bit, and every other sync type leaves -1.
    edid.timings.push_back(t);
}

// d[3] is the descriptor tag; any tag other than FDh and FCh is ignored. A later descriptor with
// the same tag overwrites the fields of an earlier one.
void display_descriptor(const uint8_t* d, Edid& edid) {
    if (d[3] == 0xFD) {
        // Byte 4 (from revision 4 on): bits 0-1 add 255 to the vertical limits, bits 2-3 to the
        // horizontal ones (bit 1 the maximum, both the minimum as well).
        const uint8_t offsets = edid.revision >= 4 ? d[4] : 0;
        edid.has_range = true;
        // The minimum gets 255 added only when both bits are set (value 3); the maximum needs only
        // its own bit. For example, offsets 02h with d[6]=10 give v_max 265 and leave v_min as
        // d[5].
        edid.v_min_hz = d[5] + ((offsets & 0x03) == 0x03 ? 255 : 0);
        edid.v_max_hz = d[6] + ((offsets & 0x02) ? 255 : 0);
        edid.h_min_khz = d[7] + ((offsets & 0x0C) == 0x0C ? 255 : 0);
        edid.h_max_khz = d[8] + ((offsets & 0x08) ? 255 : 0);
        // The byte counts in steps of 10 MHz, so 15 gives 150 MHz.
        edid.max_clock_mhz = d[9] * 10u;
    } else if (d[3] == 0xFC) {
        std::string name;
        // The name takes at most the 13 bytes at offsets 5-17 and stops at the first line feed;
        // trailing spaces are removed next.
        for (int i = 5; i < 18 && d[i] != 0x0A; ++i) name += static_cast<char>(d[i]);
        while (!name.empty() && name.back() == ' ') name.pop_back();
        edid.name = name;
    }
}

}  // namespace

// Resets the Edid first, then checks the length, header, base checksum, announced length and
// extension checksums in that order; it decodes only when all of them pass. A failure after the
// version bytes are read leaves version, revision and extensions filled in.
bool parse_edid(const std::vector<uint8_t>& bytes, Edid& edid, std::string& error) {
    edid = Edid{};
    if (bytes.size() < BLOCK) {
        error = "truncated: " + std::to_string(bytes.size()) + " bytes, an EDID block has 128";
        return false;
    }
    if (!std::equal(HEADER, HEADER + 8, bytes.begin())) {
        error = "no EDID header (00 FF FF FF FF FF FF 00) at the start";
        return false;
    }
    if (!checksum_ok(bytes.data())) {
        char text[96];
        snprintf(text, sizeof text, "the base block's checksum does not add up (byte 127 is %02Xh)", bytes[127]);
        error = text;
        return false;
    }
    edid.version = bytes[0x12];
    edid.revision = bytes[0x13];
    edid.extensions = bytes[0x7E];
    // One extension needs 256 bytes, two need 384, and so on; bytes beyond the announced blocks
    // are not rejected.
    if (bytes.size() < BLOCK * (1 + edid.extensions)) {
        error = "truncated: the base block announces " + std::to_string(edid.extensions) +
                " extension block(s), the file holds " + std::to_string(bytes.size()) + " bytes";
        return false;
    }
    // The checksum of each extension block is checked, but its contents are not decoded.
    for (unsigned e = 1; e <= edid.extensions; ++e)
        if (!checksum_ok(bytes.data() + e * BLOCK)) {
            error = "the checksum of extension block " + std::to_string(e) + " does not add up";
            return false;
        }
    // Byte 23h goes to bits 16-23 and 25h to bits 0-7, so the mask 800000h >> i tests bit 7 of 23h
    // at i=0. These entries keep source Established, polarity -1 and clock 0.
    const uint32_t established = static_cast<uint32_t>(bytes[0x23]) << 16 | bytes[0x24] << 8 | bytes[0x25];
    for (unsigned i = 0; i < 17; ++i)
        if (established & (0x800000u >> i)) {
            const Established& e = ESTABLISHED[i];
            EdidTiming t;
            t.width = e.width;
            t.height = e.height;
            t.h_khz = e.h_khz;
            t.v_hz = e.v_hz;
            t.interlaced = e.interlaced;
            edid.timings.push_back(t);
        }
    // The four 18-byte descriptors start at 36h, 48h, 5Ah and 6Ch; 6Ch+18 is 7Eh, which ends the
    // loop before the extension count.
    for (size_t at = 0x36; at < 0x7E; at += 18) {
        const uint8_t* d = bytes.data() + at;
        // A nonzero pixel clock in the first two bytes marks a detailed timing, and a zero clock
        // marks a display descriptor.
        if (d[0] || d[1]) detailed_timing(d, edid);
        else display_descriptor(d, edid);
    }
    return true;
}

// When a range descriptor is present it decides the result alone, even if its maxima are 0 and the
// result is false; only without one are the listed timings spanned.
bool edid_limits(const Edid& edid, FrequencyLimits& limits) {
    limits = FrequencyLimits{};
    if (edid.has_range) {
        limits.from_range = true;
        limits.h_min_khz = edid.h_min_khz;
        limits.h_max_khz = edid.h_max_khz;
        limits.v_min_hz = edid.v_min_hz;
        limits.v_max_hz = edid.v_max_hz;
        return limits.h_max_khz > 0 && limits.v_max_hz > 0;
    }
    bool any = false;
    for (const EdidTiming& t : edid.timings) {
        if (t.interlaced) continue;   // an interlaced sweep says nothing about the progressive range
        // The first progressive timing sets all four limits, and each later one widens them; for
        // example, 31.469 kHz/59.940 Hz and 48.363 kHz/60.004 Hz give 31.469-48.363 kHz and
        // 59.940-60.004 Hz.
        if (!any) {
            limits.h_min_khz = limits.h_max_khz = t.h_khz;
            limits.v_min_hz = limits.v_max_hz = t.v_hz;
            any = true;
        }
        limits.h_min_khz = std::min(limits.h_min_khz, t.h_khz);
        limits.h_max_khz = std::max(limits.h_max_khz, t.h_khz);
        limits.v_min_hz = std::min(limits.v_min_hz, t.v_hz);
        limits.v_max_hz = std::max(limits.v_max_hz, t.v_hz);
    }
    // False when there are no timings or when every one is interlaced.
    return any;
}

}  // namespace tools
