// Timing tables and timing class application.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "records/config_block.h"
#include "hw/crtc.h"
#include "hw/platform.h"
#include "records/resident_data.h"
#include "tests/support/sim_fixture.h"
#include "timing/apply.h"
#include "timing/tables.h"

namespace {

class TimingTest : public testing_support::SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        config_new_block(config_block());
    }
};

// Reads CR5B with the extended registers opened before and closed after; the tests take its low
// nibble as the applied timing class.
uint8_t read_refresh_register() {
    extended_enable();
    uint8_t v = crtc_read(0x5B);
    extended_disable();
    return v;
}

}  // namespace

TEST(ModeMap, LookupsAndStoredBytes) {
    struct Case { uint16_t number; int index; };
    // 0x110 and 0x111 both map to display mode 2; numbers with no record, such as 0x100, give -1.
    const Case cases[] = {{0x110, 2}, {0x111, 2}, {0x4E, 13}, {0x4F, 16}, {0x12, 0},
                          {0x20B, 15}, {0x11A, 18}, {0x100, -1}, {0x92, -1}, {0x11B, -1}};
    for (const Case& c : cases) EXPECT_EQ(mode_for_bios_number(c.number), c.index) << std::hex << c.number;

    std::set<uint16_t> numbers;
    for (const ModeMapRecord& r : mode_map) {
        EXPECT_TRUE(numbers.insert(r.mode).second) << "duplicate " << std::hex << r.mode;
        // Each BIOS number appears once, and every target index is at most 18 and never 12.
        EXPECT_TRUE(r.index <= 18 && r.index != 12) << int(r.index);
    }

    // The resident data carries the same map in its stored form.
    uint8_t stored[MODE_MAP_RECORDS * 3 + 2];
    mode_map_store(stored);
    // The stored form is three bytes per record followed by two 0xFF bytes, and must match the
    // copy held in the resident data byte for byte.
    EXPECT_EQ(stored[MODE_MAP_RECORDS * 3], 0xFF);
    EXPECT_EQ(stored[MODE_MAP_RECORDS * 3 + 1], 0xFF);
    EXPECT_EQ(0, std::memcmp(stored, resident.mode_map, sizeof stored));
}

TEST(RefreshTable, EveryCellNamesAnExistingChoice) {
    for (uint8_t c = 0; c < TIMING_CLASS_COUNT; ++c)
        for (uint8_t m = 0; m < SELECTABLE_MODE_COUNT; ++m) {
            uint8_t count = 0;
            ASSERT_NE(timing_choices(m, &count), nullptr);
            // For every class and selectable mode, the cell's choice must index within that mode's
            // list of timing choices.
            EXPECT_LT(refresh_cell(c, m).choice, count) << "class " << int(c) << " mode " << int(m);
        }
    // The cell's first field lands in the low bits of the flags: {1, 3} gives 0xD1 and {2, 0}
    // gives 0x12.
    EXPECT_EQ(refresh_cell_flags({1, 3}), 0xD1);
    EXPECT_EQ(refresh_cell_flags({2, 0}), 0x12);
}

TEST_F(TimingTest, ClassApplicationCells) {
    // Registers and modes 19-21 must survive; give them recognisable contents.
    for (uint8_t m = 0; m < MODE_COUNT; ++m) std::memset(timing_entry(m).registers, 0x40 + m, 15);
    // Applying a class may rewrite flags and refresh codes of modes below 19 only; the register
    // images of every mode and the flags of modes 19 up to MODE_COUNT - 1 must keep these fill
    // values.
    for (uint8_t m = 19; m < MODE_COUNT; ++m) timing_entry(m).flags = 0x2F;

    struct Case { uint8_t timing_class, mode, flags, code; };
    const Case cases[] = {
        {2, 9, 0x13, 0x2},  {2, 10, 0x13, 0x2}, {2, 15, 0x10, 0x0}, {2, 12, 0x12, 0x2},
        {2, 13, 0x12, 0x2}, {2, 0, 0xD2, 0x2},
        {14, 8, 0x15, 0xE}, {14, 9, 0x15, 0xE}, {14, 10, 0x15, 0xE}, {14, 11, 0x14, 0xD},
        {4, 4, 0x54, 0x4},  {13, 15, 0x10, 0x0}, {13, 14, 0x11, 0xD},
    };
    for (const Case& c : cases) {
        // Cases run in sequence on the same entries without a reset, and after each one CR5B's low
        // nibble must equal the class just applied.
        apply_timing_class(c.timing_class);
        EXPECT_EQ(timing_entry(c.mode).flags, c.flags) << "class " << int(c.timing_class) << " mode " << int(c.mode);
        EXPECT_EQ(timing_entry(c.mode).refresh_code, c.code) << "class " << int(c.timing_class) << " mode " << int(c.mode);
        EXPECT_EQ(read_refresh_register() & 0x0F, c.timing_class);
    }
    for (uint8_t m = 0; m < MODE_COUNT; ++m)
        for (int i = 0; i < 15; ++i) ASSERT_EQ(timing_entry(m).registers[i], 0x40 + m);
    for (uint8_t m = 19; m < MODE_COUNT; ++m) EXPECT_EQ(timing_entry(m).flags, 0x2F);

    // Applying the same class twice changes nothing more.
    apply_timing_class(7);
    // Snapshot after one application; a second application of class 7 must leave the whole
    // configuration block byte-identical.
    ConfigBlock once = config_block();
    apply_timing_class(7);
    EXPECT_EQ(0, std::memcmp(&once, &config_block(), sizeof once));
}

TEST_F(TimingTest, ClassOutsideTheTableChangesNothing) {
    apply_timing_class(3);
    uint8_t before = read_refresh_register();
    ConfigBlock kept = config_block();
    // Class 15 lies outside the table: neither CR5B nor the configuration block may change from
    // what class 3 left.
    apply_timing_class(15);
    EXPECT_EQ(read_refresh_register(), before);
    EXPECT_EQ(0, std::memcmp(&kept, &config_block(), sizeof kept));
}

TEST_F(TimingTest, SetEntryChoiceKeepsOtherFlags) {
    TimingEntry& e = timing_entry(9);
    e.flags = 0xD8 | 0x03;   // polarity 3, listed clear, custom registers, choice 3
    select_entry(9);
    // set_entry_choice replaces only the choice bits and clears the custom-register flag: 0xDB
    // becomes 0xD1, and the refresh code follows choice 1 of the entry's mode.
    set_entry_choice(1);
    EXPECT_EQ(e.flags, 0xD1);
    EXPECT_EQ(e.refresh_code, 0x3);   // 1024x768 " 56.5 KHz    70.0 Hz      no "
    EXPECT_FALSE(e.custom_registers());
}

TEST(MonitorDatabase, LabelsInformationAndReportTexts) {
    for (const MonitorRecord& m : monitor_database) {
        // Every label is 19 characters beginning " .", every class is within the table and every
        // info list opens with "MONITOR: ".
        EXPECT_EQ(std::strlen(m.label), 19u) << m.label;
        EXPECT_EQ(std::string(m.label, 2), " .");
        EXPECT_LT(m.timing_class, TIMING_CLASS_COUNT);
        ASSERT_NE(m.info, nullptr);
        EXPECT_EQ(std::string(m.info[0]).rfind("MONITOR: ", 0), 0u);
    }
    const char* const* fixed = monitor_database[0].info;
    EXPECT_STREQ(fixed[0], "MONITOR: Fixed frequency");
    EXPECT_STREQ(fixed[1], "640x480  : - / -");
    EXPECT_STREQ(fixed[2], "    31.5 KHz / 60.0 Hz");
    EXPECT_STREQ(fixed[3], "800x600  : - / -");
    EXPECT_STREQ(fixed[4], "    35.1 KHz / 56.0 Hz");
    // A null pointer ends each info list; the fixed-frequency monitor has five lines.
    EXPECT_EQ(fixed[5], nullptr);
    EXPECT_STREQ(monitor_database[21].info[3], "800x600  : + / +");
    EXPECT_STREQ(monitor_database[1].info[9], "1280x1024: + / +");

    EXPECT_EQ(monitor_database[CUSTOM_MONITOR].timing_class, 7);
    EXPECT_STREQ(monitor_report_name[REPORT_ALL_MONITOR], "CUSTOM Monitor");
    EXPECT_EQ(monitor_report_count[REPORT_ALL_MONITOR], 16);
    EXPECT_EQ(report_prefix(12), nullptr);
    uint8_t count = 0;
    EXPECT_STREQ(timing_choices(8, &count)[0].report_name, " 48.9 KHz / 60.0 Hz ");
    EXPECT_STREQ(timing_choices(8, &count)[3].report_name, " 60.0 KHz / 75.0 Hz ");
    // Mode 19 has no choice list: the result is null and the count is written as zero.
    EXPECT_EQ(timing_choices(19, &count), nullptr);
    EXPECT_EQ(count, 0);
    // A stored index past the database never reaches outside it.
    EXPECT_EQ(&monitor_record(200), &monitor_database[0]);
}
