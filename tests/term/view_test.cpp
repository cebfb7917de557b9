// The terminal view drawn into a file with the xterm-256color description: what it writes, and how
// much.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "term/text_screen.h"
#include "term/view.h"

namespace {

// Each test draws into a temporary file instead of a terminal, so the bytes the view writes can be
// read back and counted step by step through written().
class ViewTest : public ::testing::Test {
protected:
    // LINES and COLUMNS are set before the view is built, so the size it works with comes from
    // them: start(23, 80) yields the "80 x 23" notice below. LC_CTYPE is set after prepare_locale
    // so that the locale given here is the one in force.
    void start(int lines, int columns, const char* type = "xterm-256color", const char* locale = "C.UTF-8") {
        term::prepare_locale();
        ASSERT_TRUE(setlocale(LC_CTYPE, locale)) << locale;
        setenv("LINES", std::to_string(lines).c_str(), 1);
        setenv("COLUMNS", std::to_string(columns).c_str(), 1);
        out_ = tmpfile();
        in_ = fopen("/dev/null", "r");
        ASSERT_TRUE(out_ && in_);
        view_ = std::make_unique<term::TerminalView>(out_, in_, type);
        // Whatever the constructor itself writes is skipped: the first written() returns only what
        // show() or leave() produced.
        consumed_ = size();
    }
    // The view is reset before the streams it was given are closed. The locale goes back to
    // C.UTF-8 so that a test run in "C" does not carry over to the next.
    void TearDown() override {
        view_.reset();
        if (out_) fclose(out_);
        if (in_) fclose(in_);
        unsetenv("LINES");
        unsetenv("COLUMNS");
        setlocale(LC_CTYPE, "C.UTF-8");
    }
    // Flushing first makes the bytes still held in the FILE buffer count in the file's size.
    long size() {
        fflush(out_);
        struct stat st;
        fstat(fileno(out_), &st);
        return st.st_size;
    }
    // What the view wrote since the last call.
    std::string written() {
        // pread reads at offset consumed_ without moving the stream's position, so later writes
        // still append. If the read fails, the text is empty but consumed_ still moves to the end.
        long end = size();
        std::string text(static_cast<size_t>(end - consumed_), '\0');
        if (pread(fileno(out_), text.data(), text.size(), consumed_) < 0) text.clear();
        consumed_ = end;
        return text;
    }

    // A cell holds the character in its low byte and the attribute in its high byte. The default
    // fill is a space with attribute 1Eh, 2000 cells for 80 x 25.
    static term::TextScreen screen(int columns = 80, int rows = 25, uint16_t fill = 0x1E20) {
        term::TextScreen s;
        s.columns = columns;
        s.rows = rows;
        s.cells.assign(static_cast<size_t>(columns * rows), fill);
        return s;
    }
    // A screen without runs of equal cells, which a terminal cannot clear or repeat its way through.
    static term::TextScreen busy_screen() {
        term::TextScreen s = screen();
        for (size_t i = 0; i < s.cells.size(); ++i)
            s.cells[i] = static_cast<uint16_t>(('A' + i % 26) | (0x10 + i % 7) << 8);
        return s;
    }
    // Writes row-major from (row, column). The caller keeps the whole text inside cells; nothing
    // wraps or clips it.
    static void put(term::TextScreen& s, int row, int column, const char* text, uint8_t attribute) {
        for (int i = 0; text[i]; ++i)
            s.cells[static_cast<size_t>(row * s.columns + column + i)] =
                static_cast<uint16_t>(static_cast<uint8_t>(text[i]) | attribute << 8);
    }

    FILE* out_ = nullptr;
    FILE* in_ = nullptr;
    long consumed_ = 0;
    std::unique_ptr<term::TerminalView> view_;
};

TEST_F(ViewTest, DrawsOnlyWhatChanged) {
    start(25, 80);
    term::TextScreen s = busy_screen();
    put(s, 0, 2, "\xC9\xCD\xCD\xBB OGXMODE", 0x1F);
    view_->show(s);
    const std::string full = written();
    EXPECT_NE(full.find("\xE2\x95\x94\xE2\x95\x90"), std::string::npos) << "box drawing as UTF-8";
    EXPECT_NE(full.find("OGXMODE"), std::string::npos);
    // A full paint of 2000 cells takes at least one byte per cell, so more than 2000 bytes means
    // everything was drawn.
    EXPECT_GT(full.size(), 2000u);

    view_->show(s);
    // The same screen shown again is compared with what was drawn before, and at most 4 bytes go
    // out.
    EXPECT_LE(written().size(), 4u) << "an unchanged screen costs (almost) nothing";

    put(s, 12, 40, "X", 0x4F);
    view_->show(s);
    const std::string one = written();
    EXPECT_NE(one.find('X'), std::string::npos);
    // A cursor move, an attribute change and one character must stay under 48 bytes.
    EXPECT_LT(one.size(), 48u) << "one changed cell costs a few bytes";
}

TEST_F(ViewTest, RepaintsEverythingAfterLeaving) {
    start(25, 80);
    term::TextScreen s = busy_screen();
    put(s, 3, 3, "menu", 0x70);
    view_->show(s);
    // The first paint is discarded, so `again` holds only what follows leave().
    written();
    view_->leave();
    EXPECT_FALSE(view_->shown());
    written();
    view_->show(s);
    const std::string again = written();
    EXPECT_NE(again.find("menu"), std::string::npos);
    EXPECT_GT(again.size(), 2000u);
}

TEST_F(ViewTest, SaysWhenTheTerminalIsTooSmall) {
    start(23, 80);
    view_->show(screen());
    const std::string text = written();
    EXPECT_NE(text.find("The terminal is 80 x 23"), std::string::npos);
    EXPECT_NE(text.find("80 x 25 shows its whole screen, 80 x 24 24 of its 25 rows"), std::string::npos);
    // The xterm request to resize the window to 25 rows and 80 columns.
    EXPECT_NE(text.find("\033[8;25;80t"), std::string::npos) << "asks the terminal to grow";
}

// Without colours (vt100) the focused item (black on light grey) is reverse video, an item on the
// blue background plain: the focus is more than bold.
TEST_F(ViewTest, WithoutColoursTheFocusIsReverseVideo) {
    start(25, 80, "vt100");
    // Attribute 07h (grey on black) everywhere; 70h below is the focused item, 1Eh the one on the
    // blue background.
    term::TextScreen s = screen(80, 25, 0x0720);
    put(s, 5, 10, "FOCUSED", 0x70);
    view_->show(s);
    std::string text = written();
    const size_t focused = text.find("FOCUSED");
    ASSERT_NE(focused, std::string::npos);
    EXPECT_NE(text.rfind("7m", focused), std::string::npos) << "reverse before the focused item";
    // The trailing space makes "NORMAL " cover all seven cells of "FOCUSED".
    put(s, 5, 10, "NORMAL ", 0x1E);
    view_->show(s);
    text = written();
    const size_t normal = text.find("NORMAL");
    ASSERT_NE(normal, std::string::npos);
    EXPECT_EQ(text.find("7m"), std::string::npos) << "no reverse for the blue background:\n" << text;
}

// 80 x 24, the default of most terminal emulators: 24 of the 25 rows, following what matters,
// with an arrow (1Eh/1Fh as UTF-8) towards the hidden row.
TEST_F(ViewTest, AnEightyByTwentyFourTerminalShowsTheRowsThatMatter) {
    start(24, 80);
    term::TextScreen s = screen();
    // The cursor is hidden here, so only changes decide which row is shown. Moving it to row 24
    // later brings that row back.
    s.cursor_visible = false;
    put(s, 0, 0, "TITLE 12:00:00", 0x1F);
    put(s, 24, 0, "LEGEND", 0x1F);
    view_->show(s);
    std::string text = written();
    EXPECT_NE(text.find("\033[8;25;80t"), std::string::npos) << "asks the terminal to grow";
    EXPECT_EQ(text.find("The terminal is"), std::string::npos);
    EXPECT_NE(text.find("LEGEND"), std::string::npos);
    EXPECT_EQ(text.find("TITLE"), std::string::npos);
    EXPECT_NE(text.find("\xE2\x96\xB2"), std::string::npos) << "an arrow up: the first row is hidden";

    // The clock starts at column 6, after "TITLE ". Only its last digit changes, and that must not
    // scroll row 0 into view.
    put(s, 0, 6, "12:00:01", 0x1F);   // a ticking clock is no change that matters
    view_->show(s);
    EXPECT_EQ(written().find("TITLE"), std::string::npos);

    // "NOTICE" replaces "TITLE " at columns 0-5: a change that matters, so row 0 is shown and row
    // 24 hidden.
    put(s, 0, 0, "NOTICE", 0x1F);     // a change in the first row brings it in
    view_->show(s);
    text = written();
    EXPECT_NE(text.find("NOTICE"), std::string::npos);
    EXPECT_NE(text.find("\xE2\x96\xBC"), std::string::npos) << "an arrow down: the last row is hidden";

    s.cursor_visible = true;          // the cursor always shows
    s.cursor_row = 24;
    s.cursor_column = 3;
    view_->show(s);
    EXPECT_NE(written().find("LEGEND"), std::string::npos);
}

// TERM=xterm, linux, screen, ansi, rxvt: 8 colours and exactly 64 colour pairs.
TEST_F(ViewTest, EightColourTerminalsGetColours) {
    // start() runs once per type, so the fixture's TearDown is called here by hand. The pointers
    // are then nulled so the final automatic TearDown does not close the same streams again.
    for (const char* type : {"xterm", "linux", "screen"}) {
        SCOPED_TRACE(type);
        start(25, 80, type);
        term::TextScreen s = screen();
        put(s, 1, 0, "BLUE", 0x1E);
        put(s, 2, 0, "PLAIN", 0x07);
        put(s, 3, 0, "SHADOW", 0x08);
        put(s, 4, 0, "RED", 0x4F);
        view_->show(s);
        const std::string text = written();
        EXPECT_NE(text.find("44m"), std::string::npos) << "blue background";
        EXPECT_NE(text.find("41m"), std::string::npos) << "red background";
        // Attribute 08h has black as its foreground, so black must appear (with bold for the
        // bright half).
        EXPECT_NE(text.find("30m"), std::string::npos) << "dark grey is bold black";
        EXPECT_EQ(text.find("\033[7m"), std::string::npos) << "no fallback to reverse video";
        TearDown();
        view_.reset();
        out_ = nullptr;
        in_ = nullptr;
    }
}

TEST_F(ViewTest, TerminalsThatCannotHoldTheViewAreRefused) {
    // The streams are opened here, not through start(), because the constructor is expected to
    // throw TerminalError with a message naming the rejected type.
    FILE* out = tmpfile();
    FILE* in = fopen("/dev/null", "r");
    for (const char* type : {"dumb", "no-such-terminal-type"}) {
        try {
            term::TerminalView view(out, in, type);
            ADD_FAILURE() << type << " accepted";
        } catch (const term::TerminalError& e) {
            EXPECT_NE(std::string(e.what()).find(type), std::string::npos) << e.what();
        }
    }
    fclose(out);
    fclose(in);
}

// vt100 has no alternate screen: what the view drew is cleared when it gives the terminal back.
TEST_F(ViewTest, WithoutAnAlternateScreenTheViewIsClearedAtTheEnd) {
    start(25, 80, "vt100");
    view_->show(busy_screen());
    written();
    view_->leave();
    // Cursor home, then erase to the end of the screen.
    EXPECT_NE(written().find("\033[H\033[J"), std::string::npos);
}

// With a locale that is not UTF-8 (LC_ALL=C) nothing but ASCII and the line-drawing set goes out.
TEST_F(ViewTest, ANonUtf8LocaleGetsTheLineDrawingSet) {
    start(25, 80, "xterm", "C");
    term::TextScreen s = screen();
    put(s, 0, 2, "\xC9\xCD\xCD\xBB \x82t\x82 \xE0\xE1", 0x1F);
    view_->show(s);
    const std::string text = written();
    for (unsigned char c : text) ASSERT_LT(c, 0x80) << "a byte of UTF-8 or another 8-bit set";
    // Switches G0 to the DEC special graphics set, where l, q and k draw corners and horizontal
    // lines.
    EXPECT_NE(text.find("\033(0"), std::string::npos) << "the line-drawing set is switched in";
    EXPECT_NE(text.find("lqqk"), std::string::npos) << "frames through the line-drawing set";
    EXPECT_NE(text.find("ete aB"), std::string::npos) << "accents dropped, Greek as Latin";
}

// The second argument turns on escape sequences for colours, the third UTF-8. Output stops at the
// cursor's row, so row 5 never appears. Trailing blanks are dropped, so "C:\>" is not padded to 80
// columns.
TEST(ScreenForTerminal, RowsUpToTheCursorWithTheirColours) {
    term::TextScreen s;
    s.cells.assign(80 * 25, 0x0720);
    auto put_row = [&](int row, const char* text, uint8_t attribute) {
        for (int i = 0; text[i]; ++i)
            s.cells[static_cast<size_t>(row * 80 + i)] = static_cast<uint16_t>(static_cast<uint8_t>(text[i]) | attribute << 8);
    };
    put_row(0, "\xFE banner \xFE", 0x1F);
    put_row(1, "C:\\>", 0x07);
    put_row(5, "below the cursor", 0x07);
    s.cursor_row = 1;
    s.cursor_column = 3;
    EXPECT_EQ(term::screen_for_terminal(s, false, true), "\xE2\x96\xA0 banner \xE2\x96\xA0\nC:\\>\n");
    EXPECT_EQ(term::screen_for_terminal(s, false, false), "# banner #\nC:\\>\n");
    const std::string coloured = term::screen_for_terminal(s, true, false);
    // Attribute 1Fh becomes 37;44;1 and 07h becomes 37;40. Each row ends with a reset before its
    // newline.
    EXPECT_EQ(coloured, "\033[0;37;44;1m# banner #\033[0m\n\033[0;37;40mC:\\>\033[0m\n");
}

TEST_F(ViewTest, NoticesForWideTextAndGraphicsModes) {
    start(25, 80);
    term::TextScreen wide = screen(132, 25);
    put(wide, 0, 100, "FAR RIGHT", 0x1F);
    view_->show(wide);
    std::string text = written();
    // On an 80 x 25 terminal a 132-column screen shows only its first 80 columns and 24 rows, one
    // row going to the notice. Text at column 100 is never drawn.
    EXPECT_NE(text.find("132 x 25 text: columns 1-80, rows 1-24 shown"), std::string::npos);
    EXPECT_EQ(text.find("FAR RIGHT"), std::string::npos);

    term::TextScreen graphics = screen();
    // For a mode that is not text, the cells are not drawn. Instead a notice names the mode in
    // hexadecimal.
    graphics.text = false;
    graphics.mode = 0x12;
    view_->show(graphics);
    text = written();
    EXPECT_NE(text.find("Video mode 12h is a graphics mode"), std::string::npos);
}

}  // namespace
