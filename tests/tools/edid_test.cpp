// EDID blocks written here from the public E-EDID layout, read by our parser and by Debian's
// edid-decode, which must agree; and each mode's timing for a monitor's limits.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/sim_fixture.h"
#include "timing/tables.h"
#include "tools/ogxsim/edid.h"
#include "tools/ogxsim/mode_fit.h"
#include "tools/ogxsim/program_config.h"

namespace {

namespace fs = std::filesystem;
using tools::Edid;
using tools::EdidTiming;

// ---- A small EDID writer ------------------------------------------------------------------------

struct Detailed {
    // Fields are in EDID detailed-timing units: pixel clock in 10 kHz steps, all other values in
    // pixels or lines.
    unsigned clock_10khz, h_active, h_blank, v_active, v_blank, h_offset, h_width, v_offset, v_width;
    uint8_t flags;   // byte 17: 0x18 digital separate, bit 2 vsync +, bit 1 hsync +
};

// Builds a 128-byte EDID base block: the constructor fills the header, identity, version, basic
// display parameters, unused standard timings and four dummy descriptors; the chained setters
// overwrite parts, and bytes() adds the checksum last, so it must be called after every setter.
class EdidWriter {
public:
    EdidWriter() {
        const uint8_t header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
        std::copy(header, header + 8, b_.begin());
        b_[8] = 0x10, b_[9] = 0xAC, b_[10] = 1;   // maker and product
        b_[16] = 1, b_[17] = 5;                   // week 1 of 1995
        b_[18] = 1, b_[19] = 3;                   // version 1.3
        b_[20] = 0x08, b_[21] = 32, b_[22] = 24, b_[23] = 120, b_[24] = 0xEA;   // analog, separate sync
        // 0x01 0x01 in each of the eight standard-timing pairs marks the slot unused.
        for (int i = 0; i < 8; ++i) b_[0x26 + 2 * i] = b_[0x27 + 2 * i] = 1;   // no standard timings
        // Tag 0x10 is the dummy descriptor, so any slot not set later still parses as an empty
        // display descriptor.
        for (int d = 0; d < 4; ++d) descriptor(d, 0x10, {});                      // dummies
    }
    // Writes the three established-timing bitmap bytes at 0x23-0x25; the third defaults to zero.
    EdidWriter& established(uint8_t b35, uint8_t b36, uint8_t b37 = 0) {
        b_[0x23] = b35, b_[0x24] = b36, b_[0x25] = b37;
        return *this;
    }
    EdidWriter& detailed(int slot, const Detailed& t) {
        // The four 18-byte descriptor slots start at 0x36, so slot 0 is at 0x36 and slot 3 at
        // 0x6C.
        uint8_t* d = &b_[0x36 + 18 * slot];
        std::fill(d, d + 18, 0);
        // The clock is little-endian: VGA_75's 3150 gives d[0]=0x4E and d[1]=0x0C.
        d[0] = t.clock_10khz & 0xFF, d[1] = static_cast<uint8_t>(t.clock_10khz >> 8);
        d[2] = t.h_active & 0xFF, d[3] = t.h_blank & 0xFF;
        // Active and blank counts keep their low 8 bits in their own bytes and share this byte for
        // their high nibbles, active in the upper half: 1024 active and 288 blank give d[2]=0x00,
        // d[3]=0x20, d[4]=0x41.
        d[4] = static_cast<uint8_t>(((t.h_active >> 8) << 4) | (t.h_blank >> 8));
        d[5] = t.v_active & 0xFF, d[6] = t.v_blank & 0xFF;
        d[7] = static_cast<uint8_t>(((t.v_active >> 8) << 4) | (t.v_blank >> 8));
        d[8] = t.h_offset & 0xFF, d[9] = t.h_width & 0xFF;
        // Vertical offset and width keep only 4 bits here; their bits 4-5 go to byte 11 below.
        d[10] = static_cast<uint8_t>(((t.v_offset & 15) << 4) | (t.v_width & 15));
        // Byte 11 packs bits 8-9 of horizontal offset and width and bits 4-5 of vertical offset
        // and width; both timings used here are small enough to leave it zero.
        d[11] = static_cast<uint8_t>(((t.h_offset >> 8) << 6) | ((t.h_width >> 8) << 4) | ((t.v_offset >> 4) << 2) |
                                     (t.v_width >> 4));
        d[12] = 0x40, d[13] = 0x2C, d[14] = 0x11;   // 320 x 300 mm
        d[17] = t.flags;
        return *this;
    }
    // Range-limits descriptor (tag 0xFD): after a leading zero byte come vertical Hz min and max,
    // horizontal kHz min and max, and the maximum pixel clock in 10 MHz units, then a zero, 0x0A
    // and spaces to fill the 14 data bytes.
    EdidWriter& range(int slot, uint8_t v_min, uint8_t v_max, uint8_t h_min, uint8_t h_max, uint8_t clock_10mhz) {
        descriptor(slot, 0xFD, {0, v_min, v_max, h_min, h_max, clock_10mhz, 0, 0x0A, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20});
        return *this;
    }
    EdidWriter& name(int slot, const std::string& text) {
        // The name is at most 13 characters; a shorter one ends with 0x0A and the rest stays
        // padded with spaces.
        std::vector<uint8_t> data(14, 0x20);
        data[0] = 0;
        for (size_t i = 0; i < text.size() && i < 13; ++i) data[1 + i] = static_cast<uint8_t>(text[i]);
        if (text.size() < 13) data[1 + text.size()] = 0x0A;
        descriptor(slot, 0xFC, data);
        return *this;
    }
    // Byte 127 is set so that all 128 bytes sum to 0 modulo 256: if bytes 0-126 sum to 0x37, it
    // becomes 0xC9.
    std::vector<uint8_t> bytes() const {
        std::vector<uint8_t> out(b_.begin(), b_.end());
        uint8_t sum = 0;
        for (int i = 0; i < 127; ++i) sum = static_cast<uint8_t>(sum + out[i]);
        out[127] = static_cast<uint8_t>(0 - sum);
        return out;
    }

private:
    // The first three bytes stay zero, which marks the slot as a display descriptor rather than a
    // detailed timing; at most 14 data bytes follow the tag.
    void descriptor(int slot, uint8_t tag, std::vector<uint8_t> data) {
        uint8_t* d = &b_[0x36 + 18 * slot];
        std::fill(d, d + 18, 0);
        d[3] = tag;
        for (size_t i = 0; i < data.size() && i < 14; ++i) d[4 + i] = data[i];
    }
    std::array<uint8_t, 128> b_{};
};

// 640x480 at 75 Hz (VESA), negative syncs; 1024x768 at 75 Hz, positive syncs.
constexpr Detailed VGA_75 = {3150, 640, 200, 480, 20, 16, 64, 1, 3, 0x18};
// Horizontal total is active plus blank, so VGA_75 runs 31.50 MHz / 840 = 37.5 kHz and / 500 lines
// = 75 Hz, while XGA_75 gives 78.75 MHz / 1312 = 60.023 kHz and / 800 = 75.029 Hz. Flags 0x18
// alone mean both syncs negative; 0x1E means both positive.
constexpr Detailed XGA_75 = {7875, 1024, 288, 768, 32, 16, 96, 1, 3, 0x1E};

// A CRT of 1995: range limits 30-38 kHz / 50-75 Hz, established timings up to 800x600 at 60.
std::vector<uint8_t> crt_with_range() {
    // The range descriptor advertises 50-75 Hz, 30-38 kHz and an 80 MHz clock limit.
    return EdidWriter().established(0x2F, 0x00).detailed(0, VGA_75).range(1, 50, 75, 30, 38, 8).name(2, "TEST CRT").bytes();
}
// No range limits: the established and detailed timings alone.
std::vector<uint8_t> crt_without_range() {
    return EdidWriter().established(0x21, 0x0A).detailed(0, XGA_75).name(1, "NO RANGE").bytes();
}

// ---- edid-decode ---------------------------------------------------------------------------------

struct Decoded {
    int exit_code = -1;
    std::string text;
};

// Writes the block to a fresh temporary file, runs edid-decode on it with stderr merged into the
// captured text, then removes the directory; exit_code stays -1 if the process could not be
// started.
Decoded edid_decode(const std::vector<uint8_t>& bytes) {
    const fs::path dir = testing_support::make_temp_dir("edid");
    const fs::path file = dir / "block.bin";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    Decoded d;
    FILE* p = popen(("edid-decode '" + file.string() + "' 2>&1").c_str(), "r");
    char buffer[4096];
    size_t n = 0;
    while (p && (n = fread(buffer, 1, sizeof buffer, p)) > 0) d.text.append(buffer, n);
    d.exit_code = p ? WEXITSTATUS(pclose(p)) : -1;
    fs::remove_all(dir);
    return d;
}

// command -v succeeds only when edid-decode is on the PATH; the tests use this to skip or narrow
// their comparison.
bool have_edid_decode() { return std::system("command -v edid-decode >/dev/null 2>&1") == 0; }

// "640x480 75.000000 Hz ... 37.500 kHz" lines of the timing sections, as (width, height, Hz, kHz).
struct Listed {
    unsigned width, height;
    double hz, khz;
};
// Groups 2 and 3 are width and height, 4 the vertical rate and 5 the horizontal rate; an
// interlaced "i" suffix is accepted but not kept, and both rates must be on the same line as the
// label.
std::vector<Listed> listed_timings(const std::string& text) {
    static const std::regex line(R"((DMT 0x[0-9a-f]+|DTD \d+):\s+(\d+)x(\d+)i?\s+([0-9.]+) Hz.*?([0-9.]+) kHz)");
    std::vector<Listed> out;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it)
        out.push_back({static_cast<unsigned>(std::stoul((*it)[2])), static_cast<unsigned>(std::stoul((*it)[3])),
                       std::stod((*it)[4]), std::stod((*it)[5])});
    return out;
}

TEST(Edid, ParserAgreesWithEdidDecode) {
    if (!have_edid_decode()) GTEST_SKIP() << "edid-decode is not installed";
    for (const auto& bytes : {crt_with_range(), crt_without_range()}) {
        Edid edid;
        std::string error;
        ASSERT_TRUE(tools::parse_edid(bytes, edid, error)) << error;
        const Decoded d = edid_decode(bytes);
        EXPECT_EQ(d.text.find("should be"), std::string::npos) << d.text;   // edid-decode: checksum fine

        // The range limits descriptor, or none in both readings.
        std::smatch m;
        static const std::regex ranges(R"(Monitor ranges[^:]*: (\d+)-(\d+) Hz V, (\d+)-(\d+) kHz H)");
        // Both readings must agree on whether a range descriptor exists before its four numbers
        // are compared.
        ASSERT_EQ(std::regex_search(d.text, m, ranges), edid.has_range) << d.text;
        if (edid.has_range) {
            EXPECT_EQ(std::stoul(m[1]), edid.v_min_hz);
            EXPECT_EQ(std::stoul(m[2]), edid.v_max_hz);
            EXPECT_EQ(std::stoul(m[3]), edid.h_min_khz);
            EXPECT_EQ(std::stoul(m[4]), edid.h_max_khz);
        }
        // The established and detailed timings, in order, with their figures.
        const std::vector<Listed> theirs = listed_timings(d.text);
        // Equal counts are needed before the index-by-index comparison, which also checks that
        // both readings list the timings in the same order.
        ASSERT_EQ(theirs.size(), edid.timings.size()) << d.text;
        for (size_t i = 0; i < theirs.size(); ++i) {
            EXPECT_EQ(theirs[i].width, edid.timings[i].width) << i;
            EXPECT_EQ(theirs[i].height, edid.timings[i].height) << i;
            EXPECT_NEAR(theirs[i].hz, edid.timings[i].v_hz, 0.01) << i;
            EXPECT_NEAR(theirs[i].khz, edid.timings[i].h_khz, 0.001) << i;
        }
        // The sync polarity of each detailed timing.
        static const std::regex pols(R"(Hpol ([NP])[\s\S]*?Vpol ([NP]))");
        std::vector<int> their_polarities;
        for (auto it = std::sregex_iterator(d.text.begin(), d.text.end(), pols); it != std::sregex_iterator(); ++it)
            their_polarities.push_back(((*it)[1] == "N" ? 1 : 0) | ((*it)[2] == "N" ? 2 : 0));
        std::vector<int> ours;
        for (const EdidTiming& t : edid.timings)
            if (t.source == EdidTiming::Source::Detailed) ours.push_back(t.polarity);
        EXPECT_EQ(their_polarities, ours);
    }
}

TEST(Edid, DamagedBlocksAreRefusedAsEdidDecodeFindsThem) {
    std::vector<uint8_t> bad = crt_with_range();
    bad[0x40] ^= 0x01;   // a timing byte changed after the checksum was taken
    std::vector<uint8_t> truncated = crt_with_range();
    truncated.resize(100);
    std::vector<uint8_t> announced = crt_with_range();   // one extension announced, none there
    // Raising the extension count by one and lowering the checksum byte by one keeps the sum
    // valid, so the only fault left is the absent 128-byte extension.
    announced[0x7E] = 1;
    announced[0x7F] = static_cast<uint8_t>(announced[0x7F] - 1);
    std::vector<uint8_t> no_header = crt_with_range();
    // Changing a header byte from 0xFF to 0 breaks the fixed eight-byte header.
    no_header[1] = 0;
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* ours;     // in our message
        const char* theirs;   // in edid-decode's output
    } cases[] = {
        {"bad checksum", bad, "checksum", "should be"},
        {"truncated", truncated, "truncated", "not a multiple of 128"},
        {"extension missing", announced, "truncated", nullptr},
        {"no header", no_header, "header", nullptr},
    };
    // Our parser is checked for every case; edid-decode's output is checked only where the case
    // names a text and the tool is installed.
    const bool decoder = have_edid_decode();
    for (const auto& c : cases) {
        Edid edid;
        std::string error;
        EXPECT_FALSE(tools::parse_edid(c.bytes, edid, error)) << c.name;
        EXPECT_NE(error.find(c.ours), std::string::npos) << c.name << ": " << error;
        if (decoder && c.theirs) {
            EXPECT_NE(edid_decode(c.bytes).text.find(c.theirs), std::string::npos) << c.name;
        }
    }
    // The skip comes after the loop, so the parser's own verdicts are still checked when the tool
    // is missing.
    if (!decoder) GTEST_SKIP() << "edid-decode is not installed: only our verdicts were checked";
}

TEST(Edid, LimitsWithoutARangeDescriptorSpanTheListedTimings) {
    Edid edid;
    std::string error;
    ASSERT_TRUE(tools::parse_edid(crt_without_range(), edid, error)) << error;
    tools::FrequencyLimits limits;
    // With no range descriptor, the limits come from the lowest and highest rates among the listed
    // timings.
    ASSERT_TRUE(tools::edid_limits(edid, limits));
    EXPECT_FALSE(limits.from_range);
    // 640x480 at 60 (31.469 kHz) up to 1024x768 at 75 (60.023 kHz, 75.029 Hz).
    EXPECT_NEAR(limits.h_min_khz, 31.469, 0.001);
    EXPECT_NEAR(limits.h_max_khz, 60.023, 0.001);
    EXPECT_NEAR(limits.v_max_hz, 75.03, 0.01);
}

// ---- Each mode's timing for a monitor's limits -------------------------------------------------

// Choices expected per resolution (640x480, 800x600, 1024x768, 1152x864, 1280x1024) on the default
// board (2 MB, DAC type 2: 1152x864 offers only its 60 Hz timing); -1: out of range, the lowest kept.
TEST(ModeFit, ThreeMonitorsGetTheTimingsOfTheTables) {
    const struct {
        const char* range;
        int expected[5];
    } cases[] = {
        {"31-32,50-70", {0, -1, -1, -1, -1}},   // 31.5 kHz only: 640x480 at 60 Hz
        {"30-38,50-75", {2, 1, -1, -1, -1}},    // 640x480 at 75 Hz (37.5 kHz), not 72 (37.8 kHz)
        {"30-70,50-100", {4, 5, 4, 0, 0}},      // 100, 100, 80, 60 and 60 Hz
    };
    const tools::Board board;   // 2 MB, DAC type 2
    for (const auto& c : cases) {
        tools::FrequencyLimits limits;
        std::string error;
        ASSERT_TRUE(tools::parse_range(c.range, limits, error)) << error;
        ConfigBlock block;
        config_new_block(block);
        tools::CoreSession session(board, block);
        const std::vector<tools::ModeFit> fits = tools::fit_modes(board, limits, {});
        ASSERT_EQ(fits.size(), SELECTABLE_MODE_COUNT);
        for (const tools::ModeFit& f : fits) {
            if (!f.offered) continue;
            // expected is indexed by the mode's resolution; -1 means no timing of that resolution
            // fits, so choice 0 is kept with in_range false.
            const int want = c.expected[display_modes[f.mode].resolution];
            EXPECT_EQ(f.in_range, want >= 0) << c.range << " mode " << int(f.mode);
            EXPECT_EQ(f.choice, want >= 0 ? want : 0) << c.range << " mode " << int(f.mode);
            uint8_t count = 0;
            const TimingChoice& chosen = timing_choices(f.mode, &count)[f.choice];
            EXPECT_EQ(f.polarity, chosen.default_polarity);
            if (f.in_range) {
                // In-range fits must lie within the limits, allowing 0.05 for rounding; on the
                // vertical side only the upper limit is checked.
                EXPECT_GE(f.khz, limits.h_min_khz - 0.05);
                EXPECT_LE(f.khz, limits.h_max_khz + 0.05);
                EXPECT_LE(f.hz, limits.v_max_hz + 0.05);
            }
        }
        // What the board offers: 2 MB has no 1024x768x16M, 1152x864x16M or 1280x1024x65K.
        for (uint8_t m : {11, 12, 15, 18}) EXPECT_FALSE(fits[m].offered) << int(m);
    }
}

TEST(ModeFit, RangesThatAreNotRangesAreRefused) {
    // These are an empty text, a missing vertical part or upper bound, reversed bounds, letters,
    // trailing characters and a negative number; each must fail and leave an error message.
    for (const char* text : {"", "30-38", "30-38,50", "38-30,50-75", "30-38,75-50", "a-b,c-d", "30-38,50-75x", "-1-5,1-2"}) {
        tools::FrequencyLimits limits;
        std::string error;
        EXPECT_FALSE(tools::parse_range(text, limits, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

}  // namespace
