// The menu engine on the simulated screen: navigation, function keys, help line, popups, the
// scrolling list with its marks, and the key legends.
#include "tests/ui/ui_fixture.h"

#include <functional>
#include <vector>

namespace ui_test {
namespace {

const std::string UP = key(0x48), DOWN = key(0x50), LEFT = key(0x4B), RIGHT = key(0x4D);
const std::string F1 = key(0x3B), F9 = key(0x43), F10 = key(0x44);

std::function<void()> on_shell, on_help, on_diagnostics, on_information;

class MenuTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        saved_page = page_table[1];
        saved_current = current_page;
        saved_pool = list_pool;
        saved_pool_size = list_pool_size;
        saved_visible = list_visible_count;
        saved_offset = list_offset;
        on_shell = on_help = on_diagnostics = on_information = nullptr;
        dos_shell_plug = [] { if (on_shell) on_shell(); };
        help_plug = [] { if (on_help) on_help(); };
        diagnostics_plug = [] { if (on_diagnostics) on_diagnostics(); };
        information_plug = [] { if (on_information) on_information(); };
        current_page = 0;
        update_status_line();
    }
    void TearDown() override {
        page_table[1] = saved_page;
        current_page = saved_current;
        list_pool = saved_pool;
        list_pool_size = saved_pool_size;
        list_visible_count = saved_visible;
        list_offset = saved_offset;
        on_shell = on_help = on_diagnostics = on_information = nullptr;
        UiTest::TearDown();
    }

    PageRecord saved_page{};
    int16_t saved_current = 0;
    ListEntry* saved_pool = nullptr;
    int16_t saved_pool_size = 0, saved_visible = 0, saved_offset = 0;
};

const char* const info_short[] = {"VGA Color test", nullptr};
const char* const info_long[] = {"one", "a line of exactly thirty chars", "three", nullptr};
const PopupPlace no_shadow_place = {10, 2, 0};

// Three items in a column that wrap up and down; left and right leave the menu.
MenuItem column_menu[] = {
    {6, 5, 2, 1, 0, 0, " First  ", 0, " Help of the first", info_short, nullptr, &popup_list},
    {7, 5, 0, 2, 1, 1, " Second ", 0, nullptr, nullptr, nullptr, nullptr},
    {8, 5, 1, 0, 2, 2, " Third  ", 0, " Help of the third", info_long, nullptr, &no_shadow_place},
    {-1, 0, 0, 0, 0, 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr},
};

TEST_F(MenuTest, ArrowsFollowTheLinksAndEnterSelects) {
    draw_menu(column_menu);
    int16_t selected = 0;
    type(DOWN + DOWN + DOWN + DOWN + "\r");
    EXPECT_EQ(menu_select(column_menu, &selected), KEY_ENTER);
    EXPECT_EQ(selected, 1);
    type(UP + UP + "\r");
    EXPECT_EQ(menu_select(column_menu, &selected), KEY_ENTER);
    EXPECT_EQ(selected, 2);
    for (int r = 6; r <= 8; ++r) EXPECT_EQ(cell(5, r) >> 8, ATTR_NORMAL);

    // The focused label is highlighted while its key is awaited.
    Screen open{};
    on_shell = [&] { open = snapshot(); };
    type("\x04\r");
    menu_select(column_menu, &selected);
    // (the third item's popup covers the labels from column 10)
    EXPECT_TRUE(attrs_are(open, 8, 5, 5, ATTR_HIGHLIGHT));
    EXPECT_TRUE(attrs_are(open, 7, 5, 5, ATTR_NORMAL));
}

TEST_F(MenuTest, KeysThatEndTheSelection) {
    struct {
        std::string keys;
        uint16_t code;
        int16_t selected;
    } cases[] = {
        {DOWN + LEFT, KEY_LEFT, 1},   {DOWN + RIGHT, KEY_RIGHT, 1}, {DOWN + "\x1b", KEY_ESC, 0},
        {DOWN + key(0x49), KEY_PGUP, 0}, {DOWN + key(0x51), KEY_PGDN, 0}, {DOWN + "\x0e", KEY_CTRL_N, 0},
        {DOWN + "\x10", KEY_CTRL_P, 0},
    };
    for (const auto& c : cases) {
        int16_t selected = 0;
        type(c.keys);
        EXPECT_EQ(menu_select(column_menu, &selected), c.code);
        EXPECT_EQ(selected, c.selected);
    }
    // Other keys (letters, Ctrl-B) keep the menu going.
    int16_t selected = 0;
    type("a\x02\x02" + std::string("\r"));
    EXPECT_EQ(menu_select(column_menu, &selected), KEY_ENTER);
    EXPECT_EQ(selected, 0);
}

TEST_F(MenuTest, FunctionKeysRunTheirPlugsAndComeBackToTheSameItem) {
    int help = 0, diagnostics = 0, information = 0;
    on_help = [&] { ++help; };
    on_diagnostics = [&] { ++diagnostics; };
    on_information = [&] { ++information; };
    int16_t selected = 2;
    type(F1 + F9 + F10 + "\r");
    EXPECT_EQ(menu_select(column_menu, &selected), KEY_ENTER);
    EXPECT_EQ(selected, 2);
    EXPECT_EQ(help, 1);
    EXPECT_EQ(diagnostics, 1);
    EXPECT_EQ(information, 1);

    diagnostics_open = true;
    type(F9 + "\r");
    menu_select(column_menu, &selected);
    EXPECT_EQ(diagnostics, 1);
}

TEST_F(MenuTest, FocusShowsTheHelpLineAndTheInformationPopup) {
    Screen open{};
    Window popup{};
    on_shell = [&] {
        open = snapshot();
        popup = *top_window();
    };
    const Screen before = snapshot();
    type("\x04\r");
    EXPECT_EQ(item_focus(column_menu, 0), KEY_ENTER);

    // Lines shorter than the popup title give a popup 27 columns wide.
    EXPECT_EQ(popup.left, 45);
    EXPECT_EQ(popup.top, 2);
    EXPECT_EQ(popup.width, 27);
    EXPECT_EQ(popup.height, 6);
    EXPECT_EQ(chars(open, 3, 46, 23), " I N F O R M A T I O N ");
    EXPECT_EQ(chars(open, 5, 47, 14), "VGA Color test");
    EXPECT_TRUE(attrs_are(open, 5, 45, 25, 0x6E));
    EXPECT_EQ(chars(open, 19, 3, 74), " Help of the first" + std::string(74 - 18, ' '));
    EXPECT_TRUE(attrs_are(open, 19, 3, 74, 0x30));

    // Afterwards the popup is gone; the help line stays.
    const Screen after = snapshot();
    EXPECT_EQ(window_depth(), 0);
    for (int i = 0; i < 80 * 25; ++i) {
        if (i / 80 == 19) continue;
        EXPECT_EQ(after[i], before[i]) << i % 80 << "," << i / 80;
    }

    // The widest line sets the width; no shadow when the place says so.
    type("\x04\r");
    item_focus(column_menu, 2);
    EXPECT_EQ(popup.width, 36);
    EXPECT_EQ(popup.height, 8);
    EXPECT_EQ(chars(open, 6, 12, 30), "a line of exactly thirty chars");
    EXPECT_EQ(open[3 * 80 + 45], 0x6EBA);   // without a shadow the body takes the whole width

    // No help text: row 19 keeps what was there.
    put_text(19, 3, 0x1E, "kept", 0);
    type("\r");
    item_focus(column_menu, 1);
    EXPECT_EQ(row_text(19).substr(3, 4), "kept");
}

// The MONITOR page's list: nine visible lines over a pool of 28.
struct ListFixture {
    std::vector<std::string> labels;
    std::vector<ListEntry> pool;
    std::vector<MenuItem> items;
    ListFixture() {
        for (int i = 0; i < 28; ++i) labels.push_back(" Monitor " + std::string(i < 10 ? "0" : "") + std::to_string(i) + " ");
        for (int i = 0; i < 28; ++i) pool.push_back(ListEntry{labels[i].c_str(), static_cast<int16_t>(i), nullptr, nullptr, nullptr, nullptr});
        for (int16_t i = 0; i < 9; ++i)
            items.push_back(MenuItem{static_cast<int16_t>(7 + i), 14, static_cast<int16_t>(i == 0 ? -1 : i - 1),
                                     static_cast<int16_t>(i == 8 ? -1 : i + 1), i, i, nullptr, 0, nullptr,
                                     nullptr, nullptr, nullptr});
        items.push_back(MenuItem{-1, 0, 0, 0, 0, 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr});
        list_pool = pool.data();
        list_pool_size = 28;
        list_visible_count = 9;
        list_offset = 0;
        page_table[1].left = 12;
        page_table[1].top = 4;
        page_table[1].width = 26;
        page_table[1].height = 14;
        current_page = 1;
    }
};

TEST_F(MenuTest, ScrollingListMovesThroughThePoolWithItsMarks) {
    ListFixture list;
    MenuItem* items = list.items.data();
    show_menu(items);
    EXPECT_EQ(row_text(7).substr(14, 12), " Monitor 00 ");
    EXPECT_EQ(row_text(15).substr(14, 12), " Monitor 08 ");
    EXPECT_EQ(cell(35, 7), 0x1EBA);    // nothing above: the frame line
    EXPECT_EQ(cell(35, 15), 0x1C1F);   // more below: down triangle

    // Up on the first line at offset 0 changes nothing.
    int16_t selected = 0;
    type(UP + "\r");
    EXPECT_EQ(menu_select(items, &selected), KEY_ENTER);
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(list_offset, 0);
    EXPECT_EQ(cell(35, 7), 0x1EBA);

    // Down past the last line scrolls by one and keeps the focus there.
    std::string downs;
    for (int i = 0; i < 9; ++i) downs += DOWN;
    type(downs + "\r");
    EXPECT_EQ(menu_select(items, &selected), KEY_ENTER);
    EXPECT_EQ(selected, 8);
    EXPECT_EQ(list_offset, 1);
    EXPECT_EQ(items[8].value, 9);
    EXPECT_EQ(row_text(7).substr(14, 12), " Monitor 01 ");
    EXPECT_EQ(row_text(15).substr(14, 12), " Monitor 09 ");
    EXPECT_EQ(cell(35, 7), 0x1C1E);

    // To the end of the pool: the bottom mark turns back into the frame line, and stays.
    downs.clear();
    for (int i = 0; i < 20; ++i) downs += DOWN;
    type(downs + "\r");
    menu_select(items, &selected);
    EXPECT_EQ(list_offset, 19);
    EXPECT_EQ(row_text(15).substr(14, 12), " Monitor 27 ");
    EXPECT_EQ(cell(35, 15), 0x1EBA);
    EXPECT_EQ(cell(35, 7), 0x1C1E);

    // Up from the first visible line scrolls back.
    std::string ups;
    for (int i = 0; i < 9; ++i) ups += UP;
    type(ups + "\r");
    menu_select(items, &selected);
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(list_offset, 18);
    EXPECT_EQ(items[0].label, list.labels[18].c_str());
    EXPECT_EQ(cell(35, 15), 0x1C1F);
}

TEST_F(MenuTest, KeyLegendsFillRowsTwentyOneToTwentyThree) {
    fill_pattern();
    const Screen before = snapshot();
    const KeyLegend* legends[] = {&main_legend, &help_legend, &centering_legend};
    for (const KeyLegend* legend : legends) {
        show_key_legend(*legend);
        const Screen s = snapshot();
        for (int i = 0; i < 3; ++i) {
            const std::string text = legend->lines[i];
            const int row = 21 + i;
            EXPECT_EQ(chars(s, row, 4, 74), text + std::string(74 - text.size(), ' '));
            EXPECT_TRUE(attrs_are(s, row, 4, 74, 0x1E));
            EXPECT_EQ(s[row * 80 + 3], before[row * 80 + 3]);
            EXPECT_EQ(s[row * 80 + 78], before[row * 80 + 78]);
        }
    }
    EXPECT_EQ(std::string(main_legend.lines[1]),
              "          [F9]    : Diagnostics      [F10]: Video/System Information");
    EXPECT_EQ(std::string(help_legend.lines[0]), "Command : [Page Up]: Previous Page   [ \x18 ]: Previous Line");
}

}  // namespace
}  // namespace ui_test
