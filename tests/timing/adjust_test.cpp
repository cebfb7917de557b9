// Timing selection and the centering adjustment on the live CRT controller of 640x480x256.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "hw/crtc.h"
#include "hw/platform.h"
#include "records/resident_data.h"
#include "tests/support/sim_fixture.h"
#include "timing/adjust.h"
#include "timing/tables.h"

namespace {

std::string key(uint8_t scan) { return std::string(1, '\0') + static_cast<char>(scan); }
std::string keys(uint8_t scan, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += key(scan);
    return s;
}
const std::string ENTER = "\r", ESC = "\x1B";

// Places in a timing entry's register image.
enum { R00, R01, R02, R03, R04, R05, R06, R07, R09, R10, R11, R15, R16, R5D, R5E };

int v_retrace_start(const uint8_t* r) {
    return r[R10] | ((r[R07] >> 2) & 1) << 8 | ((r[R07] >> 7) & 1) << 9 | ((r[R5E] >> 4) & 1) << 10;
}
int h_retrace_start(const uint8_t* r) { return r[R04] | (r[R5D] >> 4 & 1) << 8; }

std::vector<TimingEntry> changes;
std::vector<int> patterns;

class AdjustTest : public testing_support::SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        config_new_block(config_block());
        changes.clear();
        patterns.clear();
        entries_changed_plug = [] { changes.push_back(timing_entry(1)); };
        draw_pattern_plug = [](uint8_t mode) { patterns.push_back(mode); };
        set_refresh_code(0x8);   // 640x480 at 31.5 kHz / 60 Hz, the timing the cases below are worked out for
    }
    void TearDown() override {
        entries_changed_plug = nullptr;
        draw_pattern_plug = nullptr;
        SimTest::TearDown();
    }

    static void set_mode_1() {
        Regs r;
        r.ax = 0x4F02;
        r.bx = 0x0101;
        video_bios(r);
    }
    // The BIOS's own image of 640x480x256.
    static TimingEntry bios_image() {
        set_mode_1();
        TimingEntry e{};
        read_timing_registers(e);
        return e;
    }
    // Sets the mode, lets the tweak change registers, then runs the adjustment with the keys.
    TimingEntry adjust(const std::string& typed, const std::function<void()>& tweak = {}) {
        set_mode_1();
        if (tweak) {
            crtc_update(0x11, 0x7F, 0x00);
            extended_enable();
            tweak();
        }
        select_entry(1);
        type(typed);
        EXPECT_TRUE(adjust_timing());
        return timing_entry(1);
    }
};

// The arrow keys' limits: the offset counts (16 vertically, 8 horizontally), the blank start below,
// the blank end above, the display end on the right.
TEST_F(AdjustTest, ArrowKeysStopAtTheirLimits) {
    const TimingEntry bios = bios_image();
    const int v0 = v_retrace_start(bios.registers), h0 = h_retrace_start(bios.registers);
    ASSERT_EQ(v0, 483);
    ASSERT_EQ(h0, 0x53);
    struct Case {
        const char* what;
        std::string keys;
        std::function<void()> tweak;
        int dv, dh;
    };
    const Case cases[] = {
        {"17 Up presses move 16 lines", keys(SCAN_UP, 17) + ENTER, {}, 16, 0},
        {"the ninth Left does nothing", keys(SCAN_LEFT, 9) + ENTER, {}, 0, 8},
        {"Down stops at the blank start (480)", keys(SCAN_DOWN, 9) + ENTER, {}, -3, 0},
        {"Right stops at the blank start (50h)", keys(SCAN_RIGHT, 9) + ENTER, {}, 0, -3},
        {"Right stops at the display end (4Fh)", keys(SCAN_RIGHT, 9) + ENTER, [] { crtc_write(0x02, 0x40); }, 0, -4},
        {"Up stops at the blank end (489)", keys(SCAN_UP, 9) + ENTER, [] { crtc_write(0x16, 0xE9); }, 3, 0},
        {"Left stops at the blank end", keys(SCAN_LEFT, 9) + ENTER, [] { crtc_write(0x03, 0x9A); }, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TimingEntry e = adjust(c.keys, c.tweak);
        EXPECT_EQ(v_retrace_start(e.registers) - v0, c.dv);
        EXPECT_EQ(h_retrace_start(e.registers) - h0, c.dh);
        // The retrace ends move with the starts: their low bits keep their distance.
        EXPECT_EQ((e.registers[R11] - bios.registers[R11]) & 0x0F, c.dv & 0x0F);
        EXPECT_EQ((e.registers[R05] - bios.registers[R05]) & 0x1F, c.dh & 0x1F);
        EXPECT_EQ(e.registers[R05] & 0x80, bios.registers[R05] & 0x80);
        EXPECT_EQ(e.registers[R01], bios.registers[R01]);
        EXPECT_EQ(e.registers[R09], bios.registers[R09]);
        EXPECT_EQ(e.registers[R15], bios.registers[R15]);
    }
}

// A retrace start past 255 (after the line was lengthened) is compared whole with the display end:
// Right still moves it back.
TEST_F(AdjustTest, RightComparesTheWholeRetraceStart) {
    TimingEntry e = adjust(keys(SCAN_RIGHT, 2) + ENTER, [] {
        crtc_write(0x04, 0x04);
        crtc_update(0x5D, 0xEF, 0x10);
    });
    EXPECT_EQ(h_retrace_start(e.registers), 0x102);
}

// Insert / Delete and Page Up / Page Down change the totals and blank ends; past the range of its
// field a total wraps within that field and no other bit of the image changes.
TEST_F(AdjustTest, TotalsChangeOnlyTheirOwnBits) {
    struct Write { uint8_t reg, value; };
    struct Expect { int place; uint8_t value; };
    struct Case {
        const char* what;
        std::string keys;
        std::vector<Write> before;      // CRTC registers written before the adjustment
        std::vector<Expect> after;      // the places of the image that change; all others keep their value
    };
    const Case cases[] = {
        {"Delete x3, Insert x1", keys(SCAN_DELETE, 3) + key(SCAN_INSERT) + ENTER,
         {{0x00, 0x5F}, {0x03, 0x82}, {0x5D, 0xEE}}, {{R00, 0x61}, {R03, 0x84}}},
        {"Delete past 1FFh; the blank end carries into CR05 bit 7", key(SCAN_DELETE) + ENTER,
         {{0x00, 0xFF}, {0x5D, 0xFF}, {0x03, 0x9F}, {0x05, 0x00}}, {{R00, 0x00}, {R5D, 0xFE}, {R03, 0x80}, {R05, 0x80}}},
        {"Page Down past 7FFh", key(SCAN_PGDN) + ENTER, {{0x06, 0xFF}, {0x07, 0xFF}, {0x5E, 0xFF}, {0x16, 0x10}},
         {{R06, 0x00}, {R07, 0xDE}, {R5E, 0xFE}, {R16, 0x11}}},
        {"Page Up below 0", key(SCAN_PGUP) + key(SCAN_PGUP) + ENTER,
         {{0x06, 0x00}, {0x07, 0xDE}, {0x5E, 0xFE}, {0x16, 0x00}}, {{R06, 0xFE}, {R07, 0xFF}, {R5E, 0xFF}, {R16, 0xFE}}},
        {"a letter rewrites the same values", "a" + ENTER, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_mode_1();
        crtc_update(0x11, 0x7F, 0x00);
        extended_enable();
        for (const Write& w : c.before) crtc_write(w.reg, w.value);
        TimingEntry expected{};
        read_timing_registers(expected);
        for (const Expect& e : c.after) expected.registers[e.place] = e.value;
        select_entry(1);
        type(c.keys);
        ASSERT_TRUE(adjust_timing());
        for (int place = R00; place <= R5E; ++place)
            EXPECT_EQ(int(timing_entry(1).registers[place]), int(expected.registers[place])) << "place " << place;
    }
}

TEST_F(AdjustTest, EnterKeepsTheLiveRegisterImage) {
    const TimingEntry bios = bios_image();
    select_entry(1);
    type(ENTER);
    ASSERT_TRUE(select_timing(1, 0, 3));
    const TimingEntry& e = timing_entry(1);
    EXPECT_EQ(e.flags, ENTRY_CUSTOM_REGISTERS | 0xC0);
    EXPECT_EQ(0, std::memcmp(e.registers, bios.registers, sizeof e.registers));
    EXPECT_EQ(patterns, std::vector<int>{1});
    EXPECT_EQ(machine.vga.misc_output & 0xC0, 0xC0);

    // The live registers carry the adjustment as the entry does.
    type(keys(SCAN_UP, 2) + ENTER);
    ASSERT_TRUE(adjust_timing());
    TimingEntry live{};
    read_timing_registers(live);
    EXPECT_EQ(0, std::memcmp(live.registers, timing_entry(1).registers, sizeof live.registers));
    EXPECT_EQ(v_retrace_start(live.registers), v_retrace_start(bios.registers) + 2);
}

// Another choice than the one the mode was opened with clears the custom registers before the mode
// set; the entry's own choice keeps them.
TEST_F(AdjustTest, AnotherChoiceDropsTheCustomRegistersBeforeTheModeSet) {
    TimingEntry& entry = timing_entry(1);
    entry.flags = ENTRY_CUSTOM_REGISTERS | ENTRY_LISTED | 0x01;
    select_entry(1);
    type(ENTER);
    ASSERT_TRUE(select_timing(1, 2, 0));
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.front().flags, ENTRY_LISTED | 0x02);
    EXPECT_EQ(changes.front().refresh_code, 0x2);
    EXPECT_EQ(entry.flags, ENTRY_CUSTOM_REGISTERS | ENTRY_LISTED | 0x02);

    changes.clear();
    entry.flags = ENTRY_CUSTOM_REGISTERS | 0x01;
    entry.refresh_code = 0x0;
    select_entry(1);
    type(ENTER);
    ASSERT_TRUE(select_timing(1, 1, 0));
    EXPECT_EQ(changes.front().flags, ENTRY_CUSTOM_REGISTERS | 0x01);
}

TEST_F(AdjustTest, EscapeRestoresTheEntryExactly) {
    TimingEntry& entry = timing_entry(1);
    entry.flags = 0x80 | ENTRY_CUSTOM_REGISTERS | ENTRY_LISTED | 0x02;
    entry.refresh_code = 0x2;
    for (uint8_t i = 0; i < 15; ++i) entry.registers[i] = static_cast<uint8_t>(0x30 + i);
    const TimingEntry before = entry;
    select_entry(1);
    type(key(SCAN_UP) + key(SCAN_LEFT) + key(SCAN_PGDN) + key(SCAN_DELETE) + ESC);
    EXPECT_FALSE(select_timing(1, 4, 1));
    EXPECT_EQ(0, std::memcmp(&entry, &before, sizeof entry));
    // The hook's copy is told about the restored entry as well.
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(0, std::memcmp(&changes.back(), &before, sizeof before));
}

}  // namespace
