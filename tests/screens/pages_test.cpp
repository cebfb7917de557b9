// The TEXT, MONITOR and CONFIG page items and their actions.
#include "tests/screens/screens_fixture.h"

#include "timing/apply.h"

namespace screens_test {
namespace {

using PagesTest = ScreensTest;

// Returns true only when every selectable mode's timing entry carries the flags of the refresh
// cell for the given class and that mode. It stops at the first mode that differs.
bool entries_hold_class(uint8_t timing_class) {
    for (uint8_t m = 0; m < SELECTABLE_MODE_COUNT; ++m)
        if (timing_entry(m).flags != refresh_cell_flags(refresh_cell(timing_class, m))) return false;
    return true;
}

TEST_F(PagesTest, ChoosingAMonitorFromTheScrolledListStoresItAndMovesTheMark) {
    config_block().monitor_index = 3;
    monitor_database[3].label[0] = static_cast<char>(0xFB);
    list_offset = 19;             // the list shows entries 19-27
    page_table[1].selected = 8;   // focus on the last line

    select_monitor();

    EXPECT_EQ(config_block().monitor_index, 27);
    EXPECT_EQ(run_state.config_changed, 1);
    EXPECT_TRUE(entries_hold_class(7));
    EXPECT_EQ(monitor_database[3].label[0], ' ');
    EXPECT_EQ(static_cast<uint8_t>(monitor_database[27].label[0]), 0xFB);
    EXPECT_EQ(static_cast<uint8_t>(monitor_pool[27].label[0]), 0xFB);   // the pool shows the record's label
}

TEST_F(PagesTest, ChoosingTheConfiguredMonitorAgainKeepsItsMarkAndReappliesItsClass) {
    config_block().monitor_index = 6;
    monitor_database[6].label[0] = static_cast<char>(0xFB);
    timing_entry(0).flags = 0;    // something changed since the class was applied
    page_table[1].selected = 6;

    select_monitor();

    EXPECT_EQ(config_block().monitor_index, 6);
    EXPECT_EQ(run_state.config_changed, 1);
    EXPECT_TRUE(entries_hold_class(3));
    EXPECT_EQ(static_cast<uint8_t>(monitor_database[6].label[0]), 0xFB);
}

// EXPECT_EQ on the labels compares addresses, so each pool item must share its record's label
// storage. That is why a mark written into the database shows in the pool.
TEST_F(PagesTest, PoolMirrorsTheMonitorDatabase) {
    for (int k = 0; k < MONITOR_COUNT; ++k) {
        EXPECT_EQ(monitor_pool[k].label, monitor_database[k].label);
        EXPECT_EQ(monitor_pool[k].value, monitor_database[k].timing_class);
        EXPECT_EQ(monitor_pool[k].help, monitor_database[k].help);
        EXPECT_EQ(monitor_pool[k].info, monitor_database[k].info);
        EXPECT_EQ(monitor_pool[k].action, &select_monitor);
    }
}

// The painted pattern must come back cell for cell in the other buffer after each toggle. The BIOS
// data byte at 0x449 must read 7 with colour off and 3 with it on, and no window may stay open.
TEST_F(PagesTest, ColourToggleSwitchesTheBoardAndComesBackUnchanged) {
    paint_screen();
    Screen colour_screen = snapshot(0xB800);
    const uint8_t flags = config_block().config_flags;
    ASSERT_TRUE(flags & CONFIG_COLOUR);
    EXPECT_STREQ(config_items[0].label, ".Color Monitor ----------- ON  ");
    page_table[2].selected = 0;

    toggle_colour();
    EXPECT_EQ(config_block().config_flags, flags & ~CONFIG_COLOUR);
    EXPECT_STREQ(config_items[0].label, ".Color Monitor ----------- OFF ");
    EXPECT_EQ(run_state.text_segment, 0xB000);
    EXPECT_EQ(machine.read8(0, 0x449), 7);
    EXPECT_TRUE(same_screen(snapshot(0xB000), colour_screen));   // the same cells in the monochrome buffer

    toggle_colour();
    EXPECT_EQ(config_block().config_flags, flags);
    EXPECT_STREQ(config_items[0].label, ".Color Monitor ----------- ON  ");
    EXPECT_EQ(run_state.text_segment, 0xB800);
    EXPECT_EQ(machine.read8(0, 0x449), 3);
    EXPECT_TRUE(same_screen(snapshot(0xB800), colour_screen));
    EXPECT_EQ(window_depth(), 0);
}

// Each case types keys on one page's menu and expects menu_select to return the key that ended it.
// With Up and Down the selection wraps from 0 to 3 and back before Enter. Left and Right, and Up
// and Down on CONFIG, come back with the selection unchanged.
TEST_F(PagesTest, ArrowsThatLeaveAPageAreReturnedToTheMainLoop) {
    struct Case { MenuItem* items; int16_t start; std::string keys; uint16_t key; int16_t selected; } cases[] = {
        {text_items, 0, UP + ENTER, KEY_ENTER, 3},          // Up and Down wrap round
        {text_items, 3, DOWN + ENTER, KEY_ENTER, 0},
        {text_items, 2, LEFT, KEY_LEFT, 2},
        {text_items, 1, RIGHT, KEY_RIGHT, 1},
        {monitor_items, 4, RIGHT, KEY_RIGHT, 4},
        {monitor_items, 8, LEFT, KEY_LEFT, 8},
        {config_items, 0, UP, KEY_UP, 0},
        {config_items, 0, DOWN, KEY_DOWN, 0},
    };
    for (Case& c : cases) {
        // The page index comes from the item table: TEXT is 0, MONITOR is 1, anything else is 2.
        current_page = c.items == text_items ? 0 : c.items == monitor_items ? 1 : 2;
        show_menu(c.items);
        int16_t selected = c.start;
        type(c.keys);
        EXPECT_EQ(menu_select(c.items, &selected), c.key) << c.keys.size();
        EXPECT_EQ(selected, c.selected);
        EXPECT_EQ(window_depth(), 0);
    }
}

TEST_F(PagesTest, TextItemsSetTheirModeAndEndTheProgram) {
    struct Case { int item; uint8_t mode; } cases[] = {{0, 0x03}, {1, 0x07}, {2, 0x55}, {3, 0x54}};
    for (const Case& c : cases) {
        run_state.start_flags = config_block().config_flags;   // nothing to save
        // A TEXT action must not return. It ends by throwing ProgramTerminated, and the mode byte
        // is read only after that is caught.
        try {
            text_items[c.item].action();
            ADD_FAILURE() << "item " << c.item << " returned";
        } catch (const sim::ProgramTerminated& end) {
            EXPECT_EQ(end.code, 0);
        }
        EXPECT_EQ(machine.read8(0, 0x449), c.mode) << "item " << c.item;
    }
}

}  // namespace
}  // namespace screens_test
