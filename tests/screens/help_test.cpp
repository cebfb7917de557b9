// The help viewer: where it opens, how it pages and stops, and what it leaves behind.
#include "tests/screens/screens_fixture.h"

namespace screens_test {
namespace {

class HelpTest : public ScreensTest {
protected:
    // Whether the 13 text rows show the help text from line top on (blank rows past the end).
    ::testing::AssertionResult shows(int top) const {
        for (int i = 0; i < 13; ++i) {
            std::string want = top + i < HELP_LINES ? help_text[top + i] : "";
            want.resize(75, ' ');
            std::string got = row_text(7 + i).substr(1, 75);
            if (got != want)
                return ::testing::AssertionFailure()
                       << "row " << 7 + i << " shows [" << got << "], line " << top + i << " is [" << want << "]";
        }
        return ::testing::AssertionSuccess();
    }

    // Opens the viewer on a page, types the keys, and stops it while it waits for the next one.
    void view(int page, const std::string& keys) {
        current_page = static_cast<int16_t>(page);
        type(keys);
        ASSERT_TRUE(stops_waiting([] { show_help(); }));
    }
};

TEST_F(HelpTest, OpensAtTheSectionOfTheCurrentPage) {
    struct Case { int page; int top; } cases[] = {{0, 35}, {1, 47}, {2, 109}};
    for (const Case& c : cases) {
        view(c.page, "");
        EXPECT_TRUE(shows(c.top)) << "page " << c.page;
        // The window: title line from the bus's help title, in yellow on magenta.
        EXPECT_NE(row_text(5).find("H  E  L  P"), std::string::npos);
        EXPECT_EQ(cell(1, 7) >> 8, 0x5E);
        close_window(1);
    }
}

TEST_F(HelpTest, PagesAndStopsByItsRules) {
    struct Case { int page; std::string keys; int top; } cases[] = {
        {0, PGDN, 47},
        {0, PGDN + PGDN, 59},
        {0, repeat(PGDN, 6), 107},
        {0, repeat(PGDN, 7), 107},             // exactly 12 lines left: PgDn does nothing
        {0, repeat(PGDN, 6) + DOWN, 107},      // ... and neither does Down
        {2, PGDN, 107},                        // from 109 the top moves back to n - 12
        {2, repeat(DOWN, 12) + UP + UP, 116},  // Down stops with only line 118 shown
        {2, repeat(DOWN, 9) + PGDN, 107},
        {0, PGUP + PGUP, 11},
        {0, PGUP + PGUP + repeat(UP, 6) + PGUP, 0},   // from top 5 PgUp goes to 0
        {0, repeat(PGUP, 3) + UP, 0},          // Up at the top does nothing
        {1, "x" + F1 + ENTER, 47},             // other keys change nothing
    };
    for (const Case& c : cases) {
        view(c.page, c.keys);
        EXPECT_TRUE(shows(c.top)) << "page " << c.page << ", expected top " << c.top;
        close_window(1);
    }
}

TEST_F(HelpTest, EscLeavesTheScreenAsItWasWithTheMainLegend) {
    paint_screen();
    show_key_legend(main_legend);
    Screen before = snapshot();
    current_page = 1;
    type(PGDN + DOWN + ESC);
    show_help();
    EXPECT_TRUE(same_screen(snapshot(), before));
    EXPECT_EQ(window_depth(), 0);
}

TEST_F(HelpTest, F1InTheDiagnosticsMenuOpensAtTheMainPagesSection) {
    current_page = 1;
    type(F1);
    ASSERT_TRUE(stops_waiting([] { diagnostics_menu(); }));
    EXPECT_TRUE(shows(47));
}

}  // namespace
}  // namespace screens_test
