// The terminal view drawn into a file with the xterm-256color description: what it writes, and how
// much.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "term/text_screen.h"
#include "term/view.h"

namespace {

class ViewTest : public ::testing::Test {
protected:
    void start(int lines, int columns) {
        term::prepare_locale();
        setenv("LINES", std::to_string(lines).c_str(), 1);
        setenv("COLUMNS", std::to_string(columns).c_str(), 1);
        out_ = tmpfile();
        in_ = fopen("/dev/null", "r");
        ASSERT_TRUE(out_ && in_);
        view_ = std::make_unique<term::TerminalView>(out_, in_, "xterm-256color");
        consumed_ = size();
    }
    void TearDown() override {
        view_.reset();
        if (out_) fclose(out_);
        if (in_) fclose(in_);
        unsetenv("LINES");
        unsetenv("COLUMNS");
    }
    long size() {
        fflush(out_);
        struct stat st;
        fstat(fileno(out_), &st);
        return st.st_size;
    }
    // What the view wrote since the last call.
    std::string written() {
        long end = size();
        std::string text(static_cast<size_t>(end - consumed_), '\0');
        if (pread(fileno(out_), text.data(), text.size(), consumed_) < 0) text.clear();
        consumed_ = end;
        return text;
    }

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
    EXPECT_GT(full.size(), 2000u);

    view_->show(s);
    EXPECT_LE(written().size(), 4u) << "an unchanged screen costs (almost) nothing";

    put(s, 12, 40, "X", 0x4F);
    view_->show(s);
    const std::string one = written();
    EXPECT_NE(one.find('X'), std::string::npos);
    EXPECT_LT(one.size(), 48u) << "one changed cell costs a few bytes";
}

TEST_F(ViewTest, RepaintsEverythingAfterLeaving) {
    start(25, 80);
    term::TextScreen s = busy_screen();
    put(s, 3, 3, "menu", 0x70);
    view_->show(s);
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
    start(24, 80);
    view_->show(screen());
    const std::string text = written();
    EXPECT_NE(text.find("The terminal is 80 x 24"), std::string::npos);
    EXPECT_NE(text.find("needs 80 x 25"), std::string::npos);
}

TEST_F(ViewTest, NoticesForWideTextAndGraphicsModes) {
    start(25, 80);
    term::TextScreen wide = screen(132, 25);
    put(wide, 0, 100, "FAR RIGHT", 0x1F);
    view_->show(wide);
    std::string text = written();
    EXPECT_NE(text.find("132 x 25 text: columns 1-80, rows 1-24 shown"), std::string::npos);
    EXPECT_EQ(text.find("FAR RIGHT"), std::string::npos);

    term::TextScreen graphics = screen();
    graphics.text = false;
    graphics.mode = 0x12;
    view_->show(graphics);
    text = written();
    EXPECT_NE(text.find("Video mode 12h is a graphics mode"), std::string::npos);
}

}  // namespace
