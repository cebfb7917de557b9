// The centering utility: the mode table of each memory size, the timing screen, the save that makes
// the custom monitor the configured one, and the way in from the MONITOR list.
#include "tests/screens/screens_fixture.h"

#include <cstddef>
#include <cstring>

#include "hw/crtc.h"
#include "resident/hook.h"
#include "screens/centering.h"
#include "timing/adjust.h"

namespace screens_test {
namespace {

class CenteringTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        current_page = 1;
        selected_mode = 0;
        prepare_custom_mode_list(2, 2);
        for (uint8_t m = 0; m < CUSTOM_ITEM_COUNT; ++m) {
            ModeScreen& s = mode_screens[m];
            s.selected = 0;
            uint8_t count = 0;
            const TimingChoice* choices = timing_choices(m, &count);
            for (uint8_t k = 0; k < count; ++k) s.timing_list[k].value = choices[k].default_polarity;
        }
    }
    void TearDown() override {
        for (MenuItem* list : {custom_list_1mb, custom_list_2mb, custom_list_4mb})
            for (int m = 0; m < CUSTOM_ITEM_COUNT; ++m)
                if (list[m].label) const_cast<char*>(list[m].label)[0] = ' ';
        ScreensTest::TearDown();
    }

    uint16_t vector_segment() const { return machine.read16(0, 0x42); }
    uint16_t vector_offset() const { return machine.read16(0, 0x40); }
    std::string text_at(int row, int column, size_t length) const { return row_text(row).substr(column, length); }
};

TEST_F(CenteringTest, MemorySizeChoosesTheList) {
    struct Case { uint16_t mb; MenuItem* list; };
    for (const Case& c : {Case{0, nullptr}, Case{1, custom_list_1mb}, Case{2, custom_list_2mb},
                          Case{3, custom_list_2mb}, Case{4, custom_list_4mb}, Case{5, custom_list_4mb},
                          Case{7, custom_list_4mb}}) {
        prepare_custom_mode_list(c.mb, 2);
        EXPECT_EQ(run_state.custom_mode_list, c.list) << c.mb;
        EXPECT_EQ(run_state.custom_height_reduction, c.list ? 5 : 0) << c.mb;
    }
}

// With 1 MB: 640x480 in 16, 256, 65K; 800x600 and 1024x768 in 16, 256; 1152x864 in 256; no 1280x1024.
TEST_F(CenteringTest, ModeTableLinksWith1MB) {
    prepare_custom_mode_list(1, 2);
    const MenuItem* list = run_state.custom_mode_list;
    ASSERT_EQ(list, custom_list_1mb);
    struct Case { int mode, up, down, left, right; };
    for (const Case& c : {Case{0, 8, 4, 2, 1}, Case{1, 13, 5, 0, 2}, Case{2, 2, 2, 1, 0}, Case{9, 5, 13, 8, 8},
                          Case{13, 9, 1, 13, 13}, Case{3, 3, 3, 3, 3}, Case{6, 6, 6, 6, 6}, Case{12, 12, 12, 12, 12},
                          Case{17, 17, 17, 17, 17}}) {
        const MenuItem& item = list[c.mode];
        EXPECT_EQ(item.up, c.up) << c.mode;
        EXPECT_EQ(item.down, c.down) << c.mode;
        EXPECT_EQ(item.left, c.left) << c.mode;
        EXPECT_EQ(item.right, c.right) << c.mode;
    }
    for (int m : {3, 6, 7, 10, 11, 12, 14, 15, 16, 17, 18}) EXPECT_EQ(list[m].label, nullptr) << m;
    EXPECT_STREQ(list[0].label, "  16 ");
    EXPECT_STREQ(list[13].label, " 256 ");
    EXPECT_EQ(list[13].row, 12);
    EXPECT_EQ(list[13].col, 27);
    EXPECT_EQ(list[19].row, -1);
    EXPECT_STREQ(list[10].help, " This option enables 1024 x 768 x 65K  mode, then adjust screen center");
}

// The highest timing choice by DAC type and memory size.
TEST_F(CenteringTest, HighestChoiceByDacAndMemory) {
    struct Case { uint16_t mb, dac; int mode, value; };
    for (const Case& c : {Case{4, 0, 13, 0}, Case{4, 3, 13, 2}, Case{4, 3, 15, 0}, Case{4, 3, 11, 4},
                          Case{4, 3, 10, 5}, Case{2, 4, 13, 0}, Case{4, 4, 13, 2}, Case{4, 4, 15, 2},
                          Case{4, 5, 14, 0}, Case{1, 3, 13, 2}, Case{2, 1, 5, 6}, Case{2, 1, 1, 5},
                          Case{2, 2, 17, 2}}) {
        prepare_custom_mode_list(c.mb, c.dac);
        EXPECT_EQ(run_state.custom_mode_list[c.mode].value, c.value) << c.mb << " MB, DAC " << c.dac << ", mode "
                                                                     << c.mode;
    }
}

// DAC type 0: 1152x864 offers only its 60 Hz timing, and Up and Down stay on it. An entry whose
// choice the screen does not offer (timing class 2 gives choice 2) opens on the offered one.
TEST_F(CenteringTest, Dac0TimingScreenFor1152x864) {
    prepare_custom_mode_list(4, 0);
    timing_entry(13).flags = 0x12;
    selected_mode = 13;
    type(UP + DOWN + DOWN);
    EXPECT_TRUE(stops_waiting([] { open_mode(); }));
    EXPECT_EQ(text_at(10, 7, 29), " 56.5 KHz    60.0 Hz      no ");
    EXPECT_EQ(text_at(11, 7, 29), std::string(29, ' '));
    EXPECT_EQ(cell(7, 10) >> 8, 0x70);
    EXPECT_EQ(mode_screens[13].selected, 0);
    EXPECT_NE(row_text(5).find(" Mode : 1152  x  864  x  256 "), std::string::npos) << row_text(5);
    EXPECT_EQ(text_at(7, 12, 21), " SYNC POLARITY (H/V) ");
    EXPECT_EQ(text_at(9, 5, 35), " HSYNC(KHz)  VSYNC(Hz)  INTERLACED ");
}

// A mode opens on its entry's choice and polarity; a polarity changed on one choice stays with it
// and is shared by the other colour depths of the resolution.
TEST_F(CenteringTest, TimingScreenStartsOnTheEntryAndRemembersPolarities) {
    timing_entry(5).flags = 0xC2;   // choice 2, polarity 3
    selected_mode = 5;
    EXPECT_TRUE(stops_waiting([] { open_mode(); }));
    EXPECT_EQ(cell(7, 12) >> 8, 0x70) << "choice 2 highlighted";
    EXPECT_EQ(text_at(8, 34, 5), " -/- ");
    EXPECT_EQ(cell(34, 8) >> 8, 0x70) << "-/- highlighted";
    while (close_window(1) == 0) {}

    // Right on choice 2 (-/- wraps to +/+), Down to choice 3, Up back to choice 2.
    type(RIGHT + DOWN + UP + ESC);
    choose_timing();
    EXPECT_EQ(mode_screens[5].selected, 2);
    EXPECT_EQ(mode_screens[5].timing_list[2].value, 0);
    EXPECT_EQ(mode_screens[6].timing_list, mode_screens[5].timing_list);

    // On 1024x768 Up from choice 0 goes to choice 5 and Down from there back to choice 0.
    selected_mode = 9;
    type(UP + ESC);
    choose_timing();
    EXPECT_EQ(mode_screens[9].selected, 5);
    type(DOWN + ESC);
    choose_timing();
    EXPECT_EQ(mode_screens[9].selected, 0);
}

// Help opened on the timing screen gives the centering legend back when it closes.
TEST_F(CenteringTest, HelpClosesToTheCenteringLegend) {
    show_key_legend(main_legend);
    selected_mode = 1;
    type(F1 + ESC + ESC);
    choose_timing();
    for (int i = 0; i < 3; ++i) {
        const std::string line = centering_legend.lines[i];
        EXPECT_EQ(text_at(21 + i, 4, line.size()), line);
    }
}

// A saved adjustment of 800x600x256: check mark on the item, the monitor mark on the last monitor,
// monitor 27, the configuration changed, state bit 5; the hook is attached only while the utility runs.
TEST_F(CenteringTest, SavedAdjustmentMakesTheCustomMonitorConfigured) {
    config_block().monitor_index = 8;
    monitor_database[8].label[0] = static_cast<char>(0xFB);
    const uint16_t bios_segment = vector_segment(), bios_offset = vector_offset();

    // Down to 800x600x16, Right to 800x600x256, Enter: the timing screen; Enter: the adjustment;
    // Up, Enter: saved.
    type(DOWN + RIGHT + ENTER + ENTER + UP + ENTER);
    EXPECT_TRUE(stops_waiting([] { run_centering_utility(); }));
    EXPECT_EQ(vector_segment(), resident_image_segment()) << "attached while the utility waits";
    EXPECT_EQ(vector_offset(), offsetof(ResidentData, hook_code));
    detach_hook();
    while (close_window(1) == 0) {}

    EXPECT_EQ(static_cast<uint8_t>(run_state.custom_mode_list[5].label[0]), 0xFB);
    EXPECT_EQ(monitor_database[8].label[0], ' ');
    EXPECT_EQ(static_cast<uint8_t>(monitor_database[27].label[0]), 0xFB);
    EXPECT_EQ(config_block().monitor_index, CUSTOM_MONITOR);
    EXPECT_EQ(run_state.config_changed, 1);
    EXPECT_EQ(run_state.state_flags & STATE_CUSTOM_SAVED, STATE_CUSTOM_SAVED);
    EXPECT_TRUE(timing_entry(5).custom_registers());
    EXPECT_EQ(machine.vga.mode.kind, sim::ModeKind::Text);
    // The hook reads the entries where the program was loaded: the saved entry is there too.
    const uint8_t* saved = reinterpret_cast<const uint8_t*>(&timing_entry(5));
    const uint16_t at = static_cast<uint16_t>(offsetof(ResidentData, config) + 5 * TIMING_ENTRY_SIZE);
    for (uint16_t i = 0; i < TIMING_ENTRY_SIZE; ++i)
        EXPECT_EQ(machine.read8(resident_image_segment(), static_cast<uint16_t>(at + i)), saved[i]) << i;

    // Esc leaves the utility and gives the vector back.
    type(ESC);
    run_centering_utility();
    EXPECT_EQ(vector_segment(), bios_segment);
    EXPECT_EQ(vector_offset(), bios_offset);
}

TEST_F(CenteringTest, EscapeInTheAdjustmentChangesNothing) {
    config_block().monitor_index = 8;
    timing_entry(0).flags = 0x51;
    const TimingEntry before = timing_entry(0);
    // Enter: the timing screen of 640x480x16; Enter: the adjustment; Up, Left, Esc: cancelled;
    // Esc: the timing screen closes; Esc: the utility ends.
    type(ENTER + ENTER + UP + LEFT + ESC + ESC + ESC);
    run_centering_utility();
    EXPECT_EQ(0, std::memcmp(&timing_entry(0), &before, sizeof before));
    EXPECT_EQ(run_state.custom_mode_list[0].label[0], ' ');
    EXPECT_EQ(config_block().monitor_index, 8);
    EXPECT_EQ(run_state.config_changed, 0);
    EXPECT_EQ(run_state.state_flags & STATE_CUSTOM_SAVED, 0);
    EXPECT_EQ(machine.vga.mode.kind, sim::ModeKind::Text);
}

// The MONITOR list ends with the line that runs the utility, after monitor 27.
TEST_F(CenteringTest, MonitorListLeadsToTheUtility) {
    list_pool_size = MONITOR_LIST_LENGTH;
    const ListEntry& line = monitor_pool[MONITOR_COUNT];
    EXPECT_STREQ(line.label, " .C U S T O M      ");
    EXPECT_STREQ(line.help, " This option enables centering utility, then adjust screen center");
    EXPECT_EQ(line.action, &run_centering_utility);
    ASSERT_NE(line.info, nullptr);

    // Down to the last line scrolls the list; Enter hands the utility's action to the main loop.
    type(repeat(DOWN, 40) + ENTER);
    int16_t selected = 0;
    EXPECT_EQ(menu_select(monitor_items, &selected), KEY_ENTER);
    EXPECT_EQ(selected + list_offset, MONITOR_COUNT);
    EXPECT_EQ(monitor_items[selected].action, &run_centering_utility);
    EXPECT_NE(row_text(monitor_items[selected].row).find(".C U S T O M"), std::string::npos);
}

}  // namespace
}  // namespace screens_test
