// The terminal's feed of the simulated display, drawn into a file with the xterm-256color
// description: a graphics mode as a picture, redrawn only when it changed and at a capped rate;
// text modes as cells again afterwards.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "sim/display/monitor.h"
#include "term/monitor_feed.h"
#include "term/view.h"
#include "tests/support/sim_fixture.h"

namespace {

using namespace std::chrono_literals;

class FeedTest : public testing_support::SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        term::prepare_locale();
        setenv("LINES", "25", 1);
        setenv("COLUMNS", "80", 1);
        out_ = tmpfile();
        in_ = fopen("/dev/null", "r");
        ASSERT_TRUE(out_ && in_);
        view_ = std::make_unique<term::TerminalView>(out_, in_, "xterm-256color");
        term::PictureCaps caps;
        caps.colours = term::SymbolColours::Palette256;
        view_->set_picture_caps(caps);
        written();
    }
    void TearDown() override {
        view_.reset();
        if (out_) fclose(out_);
        if (in_) fclose(in_);
        unsetenv("LINES");
        unsetenv("COLUMNS");
        SimTest::TearDown();
    }
    std::string written() {
        fflush(out_);
        struct stat st;
        fstat(fileno(out_), &st);
        std::string text(static_cast<size_t>(st.st_size - consumed_), '\0');
        if (pread(fileno(out_), text.data(), text.size(), consumed_) < 0) text.clear();
        consumed_ = st.st_size;
        return text;
    }
    int show(std::chrono::milliseconds at) { return feed_.show(machine, *view_, start_ + at); }

    FILE* out_ = nullptr;
    FILE* in_ = nullptr;
    long consumed_ = 0;
    std::unique_ptr<term::TerminalView> view_;
    term::MonitorFeed feed_{25};
    term::MonitorFeed::Clock::time_point start_ = term::MonitorFeed::Clock::now();
};

TEST_F(FeedTest, RedrawsOnlyWhatChangedAndNotMoreOftenThanTheFrameRate) {
    ASSERT_TRUE(sim::bios::set_mode(machine, 0x12, true, false));
    sim::bios::put_pixel(machine, 100, 100, 14, false);
    EXPECT_EQ(show(0ms), -1);
    const std::string first = written();
    EXPECT_EQ(feed_.frames(), 1u);
    EXPECT_NE(first.find("640 x 480, 16 colours"), std::string::npos);   // the status line
    EXPECT_NE(first.find("48;5;16m"), std::string::npos);           // black border

    // Nothing changed: nothing drawn, however often the program waits for a key.
    for (auto at : {100ms, 1000ms, 5000ms}) {
        EXPECT_EQ(show(at), -1);
        EXPECT_EQ(written(), "");
    }
    EXPECT_EQ(feed_.frames(), 1u);

    // A change: only the changed cells go out.
    for (int i = 0; i < 80 * 30 * 4; ++i) machine.vram[static_cast<size_t>(i)] = 0xFF;   // top 30 lines white
    EXPECT_EQ(show(6000ms), -1);
    const std::string update = written();
    EXPECT_FALSE(update.empty());
    EXPECT_LT(update.size(), first.size() / 2);
    // A change within 40 ms of the last frame waits for its turn.
    for (int i = 80 * 30 * 4; i < 80 * 60 * 4; ++i) machine.vram[static_cast<size_t>(i)] = 0xFF;
    const int due = show(6010ms);
    EXPECT_GT(due, 0);
    EXPECT_LE(due, 30);
    EXPECT_EQ(written(), "");
    EXPECT_EQ(show(6040ms), -1);
    EXPECT_NE(written(), "");
    EXPECT_EQ(feed_.frames(), 3u);

    // The DAC and the timing are part of the picture too.
    machine.vga.dac[0][2] = 63;   // black becomes blue
    show(7000ms);
    EXPECT_NE(written(), "");
    machine.vga.crtc[0x04] = static_cast<uint8_t>(machine.vga.crtc[0x04] + 1);
    machine.vga.crtc[0x05] = static_cast<uint8_t>((machine.vga.crtc[0x05] & 0xE0) | ((machine.vga.crtc[0x05] + 1) & 0x1F));
    show(8000ms);
    EXPECT_NE(written(), "");
}

TEST_F(FeedTest, OutOfRangeShowsTheNoticeAndTextModesTheCellsAgain) {
    ASSERT_TRUE(sim::bios::set_mode(machine, 0x12, true, false));
    feed_.set_range(sim::monitor_range(3));   // up to 37.8 kHz / 72 Hz
    machine.vga.crtc[0x06] = static_cast<uint8_t>(machine.vga.crtc[0x06] - 10);
    show(0ms);
    const std::string blank = written();
    EXPECT_NE(blank.find("OUT OF RANGE"), std::string::npos);
    EXPECT_NE(blank.find(" kHz  "), std::string::npos);

    // Back to a text mode: the cells as before, cursor and all.
    ASSERT_TRUE(sim::bios::set_mode(machine, 0x03, true, false));
    const char* hello = "HELLO FROM TEXT";
    for (int i = 0; hello[i]; ++i) machine.write16(0xB800, static_cast<uint16_t>(2 * i), static_cast<uint16_t>(0x1E00 | hello[i]));
    show(1000ms);
    const std::string text = written();
    EXPECT_NE(text.find("HELLO FROM TEXT"), std::string::npos);
    EXPECT_EQ(text.find("OUT OF RANGE"), std::string::npos);
}

TEST_F(FeedTest, TextModeStatusGoesToTheTitleOrTheRowBelow) {
    // 80 x 25 text on 80 x 25: no row to spare, the title takes the status.
    show(0ms);
    EXPECT_NE(written().find("\x1b]2;80 x 25 text | 25.175 MHz | 31.5 kHz | 70.1 Hz | sync -/+\x07"),
              std::string::npos);
    // On 80 x 26 the row below the text.
    view_.reset();
    setenv("LINES", "26", 1);
    view_ = std::make_unique<term::TerminalView>(out_, in_, "xterm-256color");
    written();
    show(1000ms);
    const std::string out = written();
    EXPECT_NE(out.find("80 x 25 text | "), std::string::npos) << out;
    EXPECT_EQ(out.find("\x1b]2;"), std::string::npos);
}

TEST_F(FeedTest, SmallTerminalGetsTheNotice) {
    view_.reset();
    setenv("LINES", "20", 1);
    view_ = std::make_unique<term::TerminalView>(out_, in_, "xterm-256color");
    written();
    ASSERT_TRUE(sim::bios::set_mode(machine, 0x12, true, false));
    show(0ms);
    EXPECT_NE(written().find("OGXMODE needs 80 x 24 or more:"), std::string::npos);
}

}  // namespace
