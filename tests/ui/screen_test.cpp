// Screen output on the simulated PC: both text paths, cells, scrolling, banners, the status line.
#include "tests/ui/ui_fixture.h"

#include "ui/heap.h"

namespace ui_test {
namespace {

class ScreenTest : public UiTest {
protected:
    uint16_t shape() {
        CursorState s;
        get_cursor_state(&s);
        return static_cast<uint16_t>(s.first_line << 8 | s.last_line);
    }
    std::string status_on_screen() { return row_text(0).substr(3, 18); }
    std::string expected_clock(std::time_t t) {
        LocalTime lt = local_time(static_cast<uint32_t>(t));
        char out[16];
        format(out, sizeof out, "[%02u:%02u:%02u]", lt.hour, lt.minute, lt.second);
        return out;
    }
};

TEST_F(ScreenTest, MemoryPathWritesCellsPadsPastTheTextAndLeavesTheCursorHidden) {
    update_status_line();
    set_cursor(3, 4);
    set_cursor_shape(6, 7);
    const uint16_t beyond = cell(5, 6);

    EXPECT_EQ(put_text(6, 0, 0x1F, "xy", 5), 0);
    EXPECT_EQ(row_text(6).substr(0, 5), "xy   ");
    for (int c = 0; c < 5; ++c) EXPECT_EQ(cell(c, 6) >> 8, 0x1F);
    EXPECT_EQ(cell(5, 6), beyond);

    uint8_t row = 0, column = 0;
    get_cursor(&row, &column);
    EXPECT_EQ(row, 3);
    EXPECT_EQ(column, 4);
    EXPECT_EQ(shape(), 0x2000);

    // The last cell of the screen is the last one written; memory after it stays untouched.
    const uint16_t after_screen = machine.read16(0xB800, 4000);
    put_text(24, 78, 0x1E, "abcd", 0);
    EXPECT_EQ(cell(78, 24), 0x1E61);
    EXPECT_EQ(cell(79, 24), 0x1E62);
    EXPECT_EQ(machine.read16(0xB800, 4000), after_screen);
}

TEST_F(ScreenTest, BiosPathWritesCellsAndGivesTheCursorBack) {
    update_status_line();
    bios_output = 1;
    set_cursor(2, 9);
    set_cursor_shape(6, 7);
    put_text(7, 2, 0x4F, "Hi", 0);
    EXPECT_EQ(cell(2, 7), 0x4F48);
    EXPECT_EQ(cell(3, 7), 0x4F69);
    uint8_t row = 0, column = 0;
    get_cursor(&row, &column);
    EXPECT_EQ(row, 2);
    EXPECT_EQ(column, 9);
    EXPECT_EQ(shape(), 0x0607);

    // An empty text writes nothing; the BIOS path keeps the scan lines, the memory path hides.
    const Screen before = snapshot();
    put_text(7, 2, 0x4F, "", 0);
    EXPECT_EQ(shape(), 0x0607);
    bios_output = 0;
    put_text(7, 2, 0x4F, "", 0);
    put_text(7, 2, 0x4F, nullptr, 3);
    EXPECT_EQ(shape(), 0x2000);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(ScreenTest, CellOperationsFollowTheTextSegmentAndKeepAttributes) {
    put_cell(10, 3, 0x1E41);
    EXPECT_EQ(get_cell(10, 3), 0x1E41);
    put_attr(10, 3, 0x7000 | 'Z');
    EXPECT_EQ(cell(10, 3), 0x7041);
    put_char_keep_attr(10, 3, 'B');
    EXPECT_EQ(cell(10, 3), 0x7042);
    put_text_keep_attr(10, 3, "CD");
    EXPECT_EQ(cell(10, 3), 0x7043);
    EXPECT_EQ(cell(11, 3) & 0xFF, 'D');

    // In the monochrome text mode the cells are at B000h.
    set_mode(0x07);
    select_text_buffer(0xB000);
    put_cell(0, 1, 0x0761);
    EXPECT_EQ(cell(0, 1, 0xB000), 0x0761);
    EXPECT_EQ(get_cell(0, 1), 0x0761);
    set_mode(0x03);
    select_text_buffer(0xB800);

    // Nothing outside the 80 x 25 screen is touched.
    const uint16_t next_row = cell(0, 4);
    put_cell(80, 3, 0x1234);
    put_text_keep_attr(79, 3, "xy");
    EXPECT_EQ(cell(0, 4), next_row);
    EXPECT_EQ(cell(79, 3) & 0xFF, 'x');
}

TEST_F(ScreenTest, ScrollRegionRejectsBadRectanglesAndScrollsGoodOnes) {
    fill_pattern();
    const Screen before = snapshot();
    const int16_t bad[][4] = {
        {0, 0, 24, 80}, {0, -1, 24, 79}, {-1, 0, 24, 79}, {0, 0, 25, 79},
        {5, 0, 4, 79},  {0, 10, 24, 9},  {0, 80, 24, 80},
    };
    for (const auto& b : bad) EXPECT_EQ(scroll_region(b[0], b[1], b[2], b[3], 1, 0x1E), -1);
    EXPECT_EQ(snapshot(), before);

    EXPECT_NE(scroll_region(2, 10, 5, 19, 1, 0x30), -1);
    Screen s = snapshot();
    for (int r = 2; r <= 4; ++r)
        for (int c = 10; c <= 19; ++c) EXPECT_EQ(s[r * 80 + c], before[(r + 1) * 80 + c]);
    EXPECT_EQ(chars(s, 5, 10, 10), std::string(10, ' '));
    EXPECT_TRUE(attrs_are(s, 5, 10, 10, 0x30));
    EXPECT_EQ(s[5 * 80 + 9], before[5 * 80 + 9]);
    EXPECT_EQ(s[5 * 80 + 20], before[5 * 80 + 20]);

    scroll_region(10, 0, 12, 79, -1, 0x1E);   // down by one
    s = snapshot();
    EXPECT_EQ(chars(s, 10, 0, 80), std::string(80, ' '));
    EXPECT_EQ(chars(s, 11, 0, 80), chars(before, 10, 0, 80));

    scroll_region(20, 0, 21, 79, 3, 0x07);    // more lines than the rectangle: blanked
    s = snapshot();
    EXPECT_EQ(chars(s, 20, 0, 80) + chars(s, 21, 0, 80), std::string(160, ' '));
    EXPECT_TRUE(attrs_are(s, 21, 0, 80, 0x07));
    EXPECT_EQ(chars(s, 22, 0, 80), chars(before, 22, 0, 80));
}

TEST_F(ScreenTest, BannersGoThroughTheBiosAndLeaveDirectOutputOn) {
    update_status_line();
    bios_output = 1;
    const uint16_t status_cell = cell(3, 0);
    now += 1;   // a new second: the status line must still not be drawn over the banner
    show_banner_centred(0, "ABC");
    EXPECT_EQ(cell(38, 0), 0x1F41);
    EXPECT_EQ(cell(40, 0), 0x1F43);
    EXPECT_EQ(cell(3, 0), status_cell);
    EXPECT_EQ(bios_output, 0);
    EXPECT_EQ(status_text[0], '[');

    show_banner_left(24, "left", 0x4E);
    EXPECT_EQ(row_text(24).substr(0, 4), "left");
    EXPECT_EQ(cell(0, 24) >> 8, 0x4E);
    EXPECT_EQ(bios_output, 0);
}

TEST_F(ScreenTest, StatusLineTicksOncePerSecond) {
    put_text(10, 10, 0x1E, "x", 0);
    EXPECT_EQ(status_on_screen().substr(0, 10), expected_clock(now));
    EXPECT_EQ(cell(3, 0) >> 8, 0x70);
    EXPECT_EQ(cell(20, 0), 0x7000 | '>');

    // Within the same second nothing is rewritten, however often texts are written.
    put_cell(3, 0, 0x0758);
    for (int i = 0; i < 5; ++i) put_text(10, 10, 0x1E, "x", 0);
    EXPECT_EQ(cell(3, 0), 0x0758);

    now += 61;
    put_text(10, 10, 0x1E, "x", 0);
    EXPECT_EQ(status_on_screen().substr(0, 10), expected_clock(now));

    // Position 0 switched off: the time is kept up to date in the text, nothing is drawn.
    status_text[0] = 0;
    put_cell(3, 0, 0x0758);
    now += 1;
    update_status_line();
    EXPECT_EQ(cell(3, 0), 0x0758);
    EXPECT_EQ(std::string(status_text + 1, 9), expected_clock(now).substr(1));
}

TEST_F(ScreenTest, MemoryFieldFollowsTheLargestFreeBlockAndCanBeSwitchedOff) {
    update_status_line();
    char field[8];
    format(field, sizeof field, "%4uK >", heap_largest_free() >> 10);
    EXPECT_EQ(status_on_screen().substr(10), std::string("<") + field);

    // Taking most of the heap moves the figure; an exhausted heap shows blanks.
    void* big = heap_alloc(static_cast<uint16_t>(heap_largest_free() - 600));
    ASSERT_NE(big, nullptr);
    now += 1;
    update_status_line();
    EXPECT_EQ(status_on_screen().substr(10), "<    K >");
    heap_free(big);

    // Switched off (Ctrl-H): only the bracketed clock is rewritten, the old field stays.
    status_text[10] = static_cast<char>(status_text[10] ^ 0x3C);
    now += 1;
    update_status_line();
    EXPECT_EQ(status_on_screen().substr(0, 10), expected_clock(now));
    EXPECT_EQ(status_on_screen().substr(10), "<    K >");

    // Switched on again, the figure comes back at the next second.
    status_text[10] = static_cast<char>(status_text[10] ^ 0x3C);
    now += 1;
    update_status_line();
    EXPECT_EQ(status_on_screen().substr(10), std::string("<") + field);
}

TEST_F(ScreenTest, BiosWrappersReachTheVideoBios) {
    select_text_buffer(0xB000);
    EXPECT_EQ(run_state.text_segment, 0xB000);
    select_text_buffer(0xB800);
    EXPECT_EQ(get_mode(), 0x03);
    set_mode(0x01);
    EXPECT_EQ(get_mode(), 0x01);
    set_mode(0x83);
    EXPECT_EQ(get_mode() & 0x7F, 0x03);
    set_line_cursor();
    CursorState s;
    get_cursor_state(&s);
    EXPECT_EQ(s.first_line, 7);
    EXPECT_EQ(s.last_line, 7);
    set_cursor_shape_word(0x0D0E);
    hide_cursor();
    get_cursor_state(&s);
    EXPECT_EQ(s.first_line, 0x20);
}

}  // namespace
}  // namespace ui_test
