// The monitor's own description: the VESA E-EDID base block (128 bytes, extensions after it).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// A timing the monitor lists. Polarity: -1 when the listing gives none, else bit 0 negative
// horizontal sync, bit 1 negative vertical sync (as the timing entries hold it).
struct EdidTiming {
    enum class Source { Established, Detailed };
    Source source = Source::Established;
    unsigned width = 0, height = 0;
    double h_khz = 0, v_hz = 0;
    double clock_mhz = 0;   // detailed timings only
    bool interlaced = false;
    int polarity = -1;
};

struct Edid {
    uint8_t version = 0, revision = 0;
    unsigned extensions = 0;
    // The display range limits descriptor (0xFD), when the block has one.
    bool has_range = false;
    unsigned h_min_khz = 0, h_max_khz = 0, v_min_hz = 0, v_max_hz = 0;
    unsigned max_clock_mhz = 0;   // 0: not given
    std::string name;             // the display product name descriptor (0xFC)
    std::vector<EdidTiming> timings;   // established, then detailed, in block order
};

// Parses the bytes of an EDID file. False with a message saying what is wrong: too short, a bad
// header, a checksum that does not add up (of the base block or an extension), fewer bytes than
// the extension count announces.
bool parse_edid(const std::vector<uint8_t>& bytes, Edid& edid, std::string& error);

// The limits a monitor accepts: the range descriptor's, or without one, the span of the
// established and detailed timings it lists. False when the block gives neither.
struct FrequencyLimits {
    double h_min_khz = 0, h_max_khz = 0, v_min_hz = 0, v_max_hz = 0;
    bool from_range = false;
};
bool edid_limits(const Edid& edid, FrequencyLimits& limits);

}  // namespace tools
