// Windows, the window stack, the whole-screen slot and the dialogs on the simulated screen.
#include "tests/ui/ui_fixture.h"

#include <functional>

#include "ui/heap.h"

namespace ui_test {
namespace {

// Runs a check while a dialog waits: Ctrl-D reaches the shell plug from inside its key wait.
std::function<void()> while_waiting;
void run_while_waiting() {
    if (while_waiting) while_waiting();
}

class WindowTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        while_waiting = nullptr;
        dos_shell_plug = run_while_waiting;
        update_status_line();   // the clock is drawn before any snapshot
    }
    void TearDown() override {
        while_waiting = nullptr;
        UiTest::TearDown();
    }
};

TEST_F(WindowTest, ErrorBoxCellsAndTheScreenAfterwards) {
    fill_pattern();
    const Screen before = snapshot();
    Screen open{};
    while_waiting = [&] { open = snapshot(); };
    type("\x04q");
    EXPECT_EQ(error_box("! E R R O R !", "Did not find it"), 'q');

    const uint8_t box = 0x4F;   // white on red
    const std::string line(47, '\xC4');
    EXPECT_EQ(chars(open, 10, 15, 49), "\xDA" + line + "\xBF");
    EXPECT_EQ(chars(open, 11, 15, 49), "\xB3" + std::string(17, ' ') + "! E R R O R !" +
                                           std::string(17, ' ') + "\xB3");
    EXPECT_EQ(chars(open, 12, 15, 49), "\xC3" + line + "\xB4");
    EXPECT_EQ(chars(open, 13, 15, 49), "\xB3" + std::string(16, ' ') + "Did not find it" +
                                           std::string(16, ' ') + "\xB3");
    EXPECT_EQ(chars(open, 14, 15, 49), "\xB3" + std::string(10, ' ') + "Press any key to continue." +
                                           std::string(11, ' ') + "\xB3");
    EXPECT_EQ(chars(open, 15, 15, 49), "\xC0" + line + "\xD9");
    for (int r = 10; r <= 15; ++r) EXPECT_TRUE(attrs_are(open, r, 15, 49, box)) << "row " << r;

    // The shadow darkens what was there and keeps its characters; the corners it skips stay.
    for (int r = 11; r <= 15; ++r)
        for (int c = 64; c <= 65; ++c) EXPECT_EQ(open[r * 80 + c], 0x0800 | (before[r * 80 + c] & 0xFF));
    for (int c = 17; c <= 65; ++c) EXPECT_EQ(open[16 * 80 + c], 0x0800 | (before[16 * 80 + c] & 0xFF));
    for (int i : {10 * 80 + 64, 10 * 80 + 65, 16 * 80 + 15, 16 * 80 + 16}) EXPECT_EQ(open[i], before[i]);

    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(window_depth(), 0);
}

TEST_F(WindowTest, ShadowedWindowClosedWithoutRestoreAllKeepsItsBody) {
    fill_pattern();
    const Screen before = snapshot();
    ASSERT_EQ(open_window(10, 5, 20, 8, 14, 1, 2, 1, "T"), 0);
    const Screen open = snapshot();
    EXPECT_EQ(close_window(0), 0);
    const Screen after = snapshot();
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) {
            const bool body = r >= 5 && r <= 11 && c >= 10 && c <= 27;
            EXPECT_EQ(after[r * 80 + c], body ? open[r * 80 + c] : before[r * 80 + c]) << c << "," << r;
        }
    EXPECT_EQ(open[5 * 80 + 10], 0x1EC9);
    EXPECT_EQ(open[11 * 80 + 27], 0x1EBC);
}

TEST_F(WindowTest, TitleAndSeparatorGeometry) {
    // Framed: title on top + 1, separator on top + 2, text from top + 3.
    ASSERT_EQ(open_window(5, 3, 30, 10, 15, 1, 2, 0, "TITLE"), 0);
    window_putc('X');
    Screen s = snapshot();
    EXPECT_EQ(chars(s, 4, 5, 30), "\xBA" + std::string(11, ' ') + "TITLE" + std::string(12, ' ') + "\xBA");
    EXPECT_EQ(chars(s, 5, 5, 30), "\xCC" + std::string(28, '\xCD') + "\xB9");
    EXPECT_EQ(s[6 * 80 + 6], 0x1F58);
    EXPECT_EQ(top_window()->inner_top, 6);
    EXPECT_EQ(top_window()->inner_height, 6);
    EXPECT_EQ(close_window(1), 0);

    // Unframed: title on the top row, text from the next one, at the left edge.
    ASSERT_EQ(open_window(5, 3, 30, 10, 15, 1, 0, 0, "TITLE"), 0);
    window_putc('X');
    s = snapshot();
    EXPECT_EQ(chars(s, 3, 5, 30), std::string(12, ' ') + "TITLE" + std::string(13, ' '));
    EXPECT_EQ(s[4 * 80 + 5], 0x1F58);
    EXPECT_EQ(top_window()->inner_height, 9);
    EXPECT_EQ(close_window(1), 0);

    // Framed without title: plain sides, text right under the top border.
    ASSERT_EQ(open_window(5, 3, 30, 10, 15, 1, 1, 0, nullptr), 0);
    window_putc('X');
    s = snapshot();
    EXPECT_EQ(s[4 * 80 + 5] & 0xFF, 0xB3);
    EXPECT_EQ(s[4 * 80 + 6], 0x1F58);
    EXPECT_EQ(close_window(1), 0);
}

TEST_F(WindowTest, TextWrapsAtTheInteriorAndStopsAtItsLastRow) {
    fill_pattern();
    ASSERT_EQ(open_window(40, 2, 5, 4, 15, 1, 1, 0, nullptr), 0);   // interior 3 x 2 at (41, 3)
    for (char c : std::string("abcd\nefghijk")) window_putc(static_cast<uint8_t>(c));
    const Screen s = snapshot();
    EXPECT_EQ(chars(s, 3, 41, 3), "abc");
    EXPECT_EQ(chars(s, 4, 41, 3), "d  ");
    EXPECT_EQ(chars(s, 5, 40, 5), "\xC0\xC4\xC4\xC4\xD9");   // the bottom border is not written over

    // A centred text longer than the interior stays on its row.
    window_goto(0, 1);
    window_puts_centered("123456");
    EXPECT_EQ(chars(snapshot(), 4, 40, 5), "\xB3" "123\xB3");
    EXPECT_EQ(close_window(1), 0);
}

TEST_F(WindowTest, SixteenWindowsAtMostAndTheStackStaysConsistent) {
    fill_pattern();
    const Screen before = snapshot();
    const uint16_t free_before = heap_largest_free();
    for (int16_t i = 0; i < WINDOW_STACK_SIZE; ++i) EXPECT_EQ(open_window(i * 4, 1, 6, 4, 15, 1, 1, 1, "W"), i);
    EXPECT_EQ(open_window(0, 10, 6, 4, 15, 1, 1, 1, nullptr), -1);
    EXPECT_EQ(window_depth(), 16);
    for (int i = 0; i < WINDOW_STACK_SIZE; ++i) EXPECT_EQ(close_window(1), 0);
    EXPECT_EQ(close_window(1), -1);
    EXPECT_EQ(window_depth(), 0);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(heap_largest_free(), free_before);
}

TEST_F(WindowTest, LargeWindowsRunOutOfMemoryFirst) {
    fill_pattern();
    const Screen before = snapshot();
    const uint16_t free_before = heap_largest_free();
    int opened = 0;
    while (open_window(0, 0, 80, 25, 15, 1, 2, 1, nullptr) >= 0) ++opened;
    EXPECT_GT(opened, 0);
    EXPECT_LT(opened, WINDOW_STACK_SIZE);
    EXPECT_EQ(window_depth(), opened);
    for (int i = 0; i < opened; ++i) EXPECT_EQ(close_window(1), 0);
    EXPECT_EQ(close_window(1), -1);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(heap_largest_free(), free_before);
}

TEST_F(WindowTest, BadRequestsOpenNothing) {
    EXPECT_EQ(open_window(0, 0, 10, 10, 15, 1, 8, 0, nullptr), -1);   // no such frame style
    EXPECT_EQ(open_window(0, 0, 0, 5, 15, 1, 0, 0, nullptr), -1);
    EXPECT_EQ(open_window(0, 0, 3, 3, 15, 1, 1, 1, nullptr), -1);     // no room for frame and shadow
    EXPECT_EQ(window_depth(), 0);
    EXPECT_EQ(close_window(1), -1);
}

// Ctrl-D while an error box waits, with no command interpreter to be found, opens the same
// error box again, as deep as the stack allows; every box then closes in turn.
TEST_F(WindowTest, NestedErrorBoxesFromTheShellKeyStopAtTheStackLimit) {
    fill_pattern();
    const Screen before = snapshot();
    int runs = 0;
    int deepest = 0;
    while_waiting = [&] {
        ++runs;
        deepest = std::max<int>(deepest, window_depth());
        error_box("F U N C T I O N   D I S A B L E D", "Error setting in system PATH or COMSPEC.");
    };
    type(std::string(20, '\x04') + std::string(16, 'k'));
    EXPECT_EQ(error_box("F U N C T I O N   D I S A B L E D", "Error setting in system PATH or COMSPEC."), 'k');
    EXPECT_EQ(deepest, WINDOW_STACK_SIZE);
    EXPECT_EQ(runs, 20);
    EXPECT_EQ(window_depth(), 0);
    EXPECT_EQ(snapshot(), before);
    EXPECT_FALSE(key_waiting());
}

TEST_F(WindowTest, YesNoAndEnterEscapeDialogs) {
    type("xq\x1by");
    EXPECT_EQ(ask_yes_no("SAVE", nullptr), 0);
    type("N");
    EXPECT_EQ(ask_yes_no("SAVE", "Really?"), -1);
    type("a\r");
    EXPECT_EQ(ask_continue("! SAVE UPDATED CONFIGURATION !", nullptr), 0);
    type("\x1b");
    EXPECT_EQ(ask_retry("T", "m"), -1);
    EXPECT_EQ(window_depth(), 0);

    Screen open{};
    while_waiting = [&] { open = snapshot(); };
    type("\x04\r");
    ask_retry("T", nullptr);
    const std::string prompt = "Press <ENTER> to retry or <ESC> to abort.";
    const size_t start = (47 - prompt.size()) / 2;
    EXPECT_EQ(chars(open, 14, 16, 47), std::string(start, ' ') + prompt + std::string(47 - start - prompt.size(), ' '));
    EXPECT_TRUE(attrs_are(open, 13, 16, 47, 0x4F));

    type("\x04z");
    info_box("I", "m");
    EXPECT_TRUE(attrs_are(open, 13, 16, 47, 0x2F));
}

TEST_F(WindowTest, DialogsAnswerAtOnceWhenTheirWindowCannotOpen) {
    for (int i = 0; i < WINDOW_STACK_SIZE; ++i) ASSERT_GE(open_window(0, 0, 3, 3, 15, 1, 0, 0, nullptr), 0);
    type("y");
    EXPECT_EQ(error_box("E", "m"), KEY_ESC);
    EXPECT_EQ(ask_yes_no("Q", nullptr), -1);
    EXPECT_EQ(ask_continue("Q", nullptr), -1);
    EXPECT_EQ(window_depth(), WINDOW_STACK_SIZE);
    EXPECT_TRUE(key_waiting());   // no key was taken
}

TEST_F(WindowTest, WholeScreenSlot) {
    fill_pattern();
    const Screen before = snapshot();
    ASSERT_EQ(save_screen(), 0);
    EXPECT_EQ(save_screen(), -1);   // one slot only
    scroll_region(0, 0, 24, 79, 0, 0x07);
    restore_screen();
    EXPECT_EQ(snapshot(), before);
    restore_screen();   // nothing saved: nothing happens
    EXPECT_EQ(snapshot(), before);
    ASSERT_EQ(save_screen(), 0);
    restore_screen();
}

}  // namespace
}  // namespace ui_test
