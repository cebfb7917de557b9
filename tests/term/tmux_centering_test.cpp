// The centering utility on a real terminal: ogxmode in a detached 80 x 34 tmux session (symbols),
// its test pattern found in the pane by its frame, the frame moving with the arrow keys, and the
// pattern's lettering as text below the picture.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/sim_fixture.h"
#include "tests/term/tmux_support.h"

namespace {

namespace fs = std::filesystem;
using namespace tmux_support;


// The pane's rows as code points (capture-pane drops the spaces at the ends of rows).
std::vector<std::u32string> rows_of(const std::string& pane) {
    std::vector<std::u32string> rows(1);
    for (size_t i = 0; i < pane.size();) {
        const unsigned char b = static_cast<unsigned char>(pane[i]);
        if (b == '\n') {
            rows.emplace_back();
            ++i;
            continue;
        }
        const int length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? b : b & (0x7F >> length);
        for (int k = 1; k < length && i + k < pane.size(); ++k)
            c = c << 6 | (static_cast<unsigned char>(pane[i + k]) & 0x3F);
        rows.back().push_back(c);
        i += static_cast<size_t>(length);
    }
    return rows;
}

// Where the ink of a symbol lies in its cell, top 0 to bottom 1: braille dots by their rows, the
// lower and upper eighth blocks; others count as the middle.
double ink_height(char32_t c) {
    if (c >= 0x2801 && c <= 0x28FF) {
        static constexpr unsigned dot_row[8] = {0, 1, 2, 0, 1, 2, 3, 3};
        double sum = 0;
        int dots = 0;
        for (int bit = 0; bit < 8; ++bit)
            if ((c - 0x2800) >> bit & 1) sum += dot_row[bit], ++dots;
        return (sum / dots + 0.5) / 4;
    }
    if (c >= 0x2581 && c <= 0x2588) return 1 - (c - 0x2580) / 16.0;   // lower k eighths
    if (c == 0x2594) return 1 / 16.0;                                 // upper eighth
    if (c == 0x2580) return 1 / 4.0;                                  // upper half
    return 0.5;
}

// The test pattern's frame as the pane shows it: the outermost cells with ink above the status
// line, and the heights of its top and bottom lines in rows (fractions from the symbols' ink).
struct Frame {
    int left = 1000, right = -1, top = -1, bottom = -1;
    double top_line = 0, bottom_line = 0;
    bool closed = false;   // full top and bottom lines, sides in every row between
};

// The picture's rows: those above the first line of text found in it.
int picture_end(const std::vector<std::u32string>& rows) {
    for (int r = 0; r < static_cast<int>(rows.size()); ++r)
        if (rows[r].find(U"RED GREEN BLUE") != std::u32string::npos) return r;
    return static_cast<int>(rows.size()) - 1;
}

// The rows from the first line of text found in the picture to the status line, as UTF-8.
std::vector<std::string> text_below(const std::string& pane) {
    std::vector<std::string> lines(1);
    for (char c : pane) {
        if (c == '\n') lines.emplace_back();
        else lines.back() += c;
    }
    size_t first = 0;
    while (first < lines.size() && lines[first].find("RED GREEN BLUE") == std::string::npos) ++first;
    std::vector<std::string> text;
    for (size_t i = first; i < lines.size() && lines[i].find(" MHz | ") == std::string::npos; ++i) {
        const size_t start = lines[i].find_first_not_of(' ');
        text.push_back(start == std::string::npos ? std::string() : lines[i].substr(start));
    }
    return text;
}

Frame frame_of(const std::string& pane) {
    const std::vector<std::u32string> rows = rows_of(pane);
    Frame f;
    for (int r = 0; r < picture_end(rows); ++r) {
        const size_t first = rows[r].find_first_not_of(U' ');
        if (first == std::u32string::npos) continue;
        if (f.top < 0) f.top = r;
        f.bottom = r;
        f.left = std::min(f.left, static_cast<int>(first));
        f.right = std::max(f.right, static_cast<int>(rows[r].find_last_not_of(U' ')));
    }
    if (f.top < 0 || f.right - f.left < 30) return f;
    auto line = [&](int r, double& height) {
        int ink = 0;
        double sum = 0;
        for (int c = f.left + 1; c < f.right && c < static_cast<int>(rows[r].size()); ++c)
            if (rows[r][c] != U' ') sum += ink_height(rows[r][c]), ++ink;
        height = r + (ink ? sum / ink : 0.5);
        return ink >= (f.right - f.left - 1) * 9 / 10;
    };
    f.closed = line(f.top, f.top_line) && line(f.bottom, f.bottom_line);
    for (int r = f.top; r <= f.bottom; ++r) {
        const std::u32string& row = rows[r];
        auto inked = [&](int c) { return c < static_cast<int>(row.size()) && row[c] != U' '; };
        if (!(inked(f.left) || inked(f.left + 1)) || !(inked(f.right) || inked(f.right - 1))) f.closed = false;
    }
    return f;
}

class TmuxCentering : public TmuxFixture {
protected:
    TmuxCentering() : TmuxFixture("tmuxcentering") {}
    void keys(const std::string& names) { tmux("send-keys -t run " + names); }
    // From the menu's first page: the MONITOR page, its C U S T O M line, Enter: the centering
    // utility's list of modes.
    void open_centering_utility();
    // The pane once it has stopped changing (the picture is drawn at most 25 times a second).
    std::string settled() {
        std::string last = pane();
        for (int i = 0; i < 100; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            std::string now = pane();
            if (now == last) return now;
            last = now;
        }
        return last;
    }

};

std::string repeat(const std::string& key, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += key + " ";
    return out;
}

void TmuxCentering::open_centering_utility() {
    ASSERT_NE(wait_for("OGXMODE, Rev. 1.03").find("OGXMODE, Rev. 1.03"), std::string::npos) << pane();
    keys("Right");
    ASSERT_NE(wait_for("M O N I T O R").find("M O N I T O R"), std::string::npos) << pane();
    keys(repeat("Down", 28));
    ASSERT_NE(wait_for("This option enables centering utility").find(".C U S T O M"), std::string::npos) << pane();
    keys("Enter");
    ASSERT_NE(wait_for("Centering Utility -").find("Centering Utility -"), std::string::npos) << pane();
}

// MONITOR page, the C U S T O M line, 640x480x256, Enter on its first timing: the pattern. Left
// four times (the horizontal retrace 32 dots later), Right back; Up twelve times (the vertical
// retrace 12 lines later), Down back; Esc through the screens to the end of the run.
TEST_F(TmuxCentering, TheArrowKeysMoveThePatternOnTheTerminal) {
    const std::string run = "env TERM=tmux-256color OGXMODE_MACHINE=" + quoted(machine_.string()) + " " +
                            quoted(binary("ogxmode")) + "; echo \"run ended: $?\"; sleep 60";
    tmux("new-session -d -x 80 -y 34 -s run " + quoted(run));
    open_centering_utility();
    if (HasFatalFailure()) return;
    std::string screen;
    keys("Right");
    ASSERT_NE(wait_for("640 x 480 x 256 mode").find("640 x 480 x 256 mode"), std::string::npos) << pane();
    keys("Enter");
    ASSERT_NE(wait_for("SYNC POLARITY").find("Mode :  640  x  480  x  256"), std::string::npos) << pane();
    keys("Enter");

    // The pattern in symbols: its frame closed, inside the black border of the 4:3 screen, its
    // lettering as text below, the live mode on the status line.
    wait_for("640 x 480, 256 colours");
    const std::string start = settled();
    ASSERT_NE(start.find("640 x 480, 256 colours | 25.175 MHz | 31.5 kHz"), std::string::npos) << start;
    const std::vector<std::string> help = {"RED GREEN BLUE",
                                           "MODE: 640 x 480 256 colors",
                                           "",
                                           "Use arrow keys to center this box",
                                           "Use [Page Up]/[Page Down] to modify refresh rate(Hz)",
                                           "Use [Insert]/[Delete] to modify horizontal frequency(kHz)",
                                           "",
                                           "Press [Enter] to save this setup",
                                           "Press [Esc] to exit without saving"};
    EXPECT_EQ(text_below(start), help) << start;
    const Frame home = frame_of(start);
    ASSERT_TRUE(home.closed) << start;
    EXPECT_GT(home.left, 8) << start;
    EXPECT_LT(home.right, 71) << start;
    EXPECT_GT(home.right - home.left, 45) << start;
    EXPECT_GT(home.bottom - home.top, 18) << start;

    // 32 dots of about 12 a column: the frame goes two or three columns left, whole.
    keys(repeat("Left", 4));
    std::string screen_now = settled();
    const Frame left = frame_of(screen_now);
    ASSERT_TRUE(left.closed) << screen_now;
    EXPECT_GE(home.left - left.left, 2) << screen_now;
    EXPECT_LE(home.left - left.left, 3) << screen_now;
    EXPECT_NEAR(left.right - left.left, home.right - home.left, 1) << screen_now;
    EXPECT_NEAR(left.top_line, home.top_line, 0.2) << screen_now;
    keys(repeat("Right", 4));
    EXPECT_EQ(settled(), start) << "the picture is back where it was";

    // 12 lines of about 22 a row: the frame goes half a row up, its columns stay.
    keys(repeat("Up", 12));
    screen_now = settled();
    const Frame up = frame_of(screen_now);
    ASSERT_TRUE(up.closed) << screen_now;
    EXPECT_EQ(up.left, home.left) << screen_now;
    EXPECT_EQ(up.right, home.right) << screen_now;
    EXPECT_GT(home.top_line - up.top_line, 0.25) << screen_now;
    EXPECT_LT(home.top_line - up.top_line, 1.0) << screen_now;
    EXPECT_GT(home.bottom_line - up.bottom_line, 0.25) << screen_now;
    EXPECT_LT(home.bottom_line - up.bottom_line, 1.0) << screen_now;
    keys(repeat("Down", 12));
    EXPECT_EQ(settled(), start) << "the picture is back where it was";

    // On 80 x 25 the picture keeps two thirds of the rows: the text loses its empty lines.
    tmux("resize-window -t run -x 80 -y 25");
    screen_now = settled();
    std::vector<std::string> short_help = help;
    short_help.erase(std::remove(short_help.begin(), short_help.end(), std::string()), short_help.end());
    EXPECT_EQ(text_below(screen_now), short_help) << screen_now;
    const Frame small = frame_of(screen_now);
    EXPECT_TRUE(small.closed) << screen_now;
    EXPECT_GE(small.bottom - small.top, 14) << screen_now;
    tmux("resize-window -t run -x 80 -y 34");
    EXPECT_EQ(settled(), start) << "the picture is back as it was";

    // Esc drops the adjustment: the timing screen's cells come back; three more leave the run.
    keys("Escape");
    screen = wait_for("SYNC POLARITY");
    ASSERT_NE(screen.find("Select 31.5 KHz / 60.0 Hz"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("256 colours | "), std::string::npos) << screen;
    keys("Escape");
    ASSERT_NE(wait_for("1280  x 1024").find("1280  x 1024"), std::string::npos) << pane();
    keys("Escape");
    ASSERT_NE(wait_for("This option enables centering utility").find("M O N I T O R"), std::string::npos) << pane();
    keys("Escape");
    // A new machine's first run asks to save the configuration.
    ASSERT_NE(wait_for("SAVE UPDATED CONFIGURATION").find("SAVE UPDATED CONFIGURATION"), std::string::npos)
        << pane();
    keys("Enter");
    screen = wait_for("run ended: 0");
    EXPECT_NE(screen.find("run ended: 0"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("\xE2\xA3\x80"), std::string::npos) << "the shell's screen is back:\n" << screen;
    // Nothing of the graphics view stays on the primary screen: only the final DOS screen.
    EXPECT_EQ(screen.find("Use arrow keys"), std::string::npos) << screen;
    EXPECT_EQ(screen.find(" | 25.175 MHz"), std::string::npos) << screen;
}

// The 16-colour pattern writes its lines through DOS: they reach the simulated screen only, never
// the terminal's own. At 80 columns the status line of 1280 x 1024 keeps the vertical polarity.
TEST_F(TmuxCentering, ThePlanarPatternLeavesNothingOnTheTerminalsScreen) {
    const std::string run = "env TERM=xterm-256color OGXMODE_MACHINE=" + quoted(machine_.string()) + " " +
                            quoted(binary("ogxmode")) + "; echo \"run ended: $?\"; sleep 60";
    tmux("new-session -d -x 80 -y 25 -s run " + quoted(run));
    open_centering_utility();
    if (HasFatalFailure()) return;
    keys("Up");   // the list wraps round to its last mode
    ASSERT_NE(wait_for("1280 x 1024 x 16 mode").find("1280 x 1024 x 16 mode"), std::string::npos) << pane();
    keys("Enter");
    ASSERT_NE(wait_for("SYNC POLARITY").find("SYNC POLARITY"), std::string::npos) << pane();
    keys("Enter");
    std::string screen = wait_for("1280 x 1024, 16 colours");
    const size_t status = screen.find("1280 x 1024, 16 colours | ");
    ASSERT_NE(status, std::string::npos) << screen;
    const std::string line = screen.substr(status, screen.find('\n', status) - status);
    EXPECT_NE(line.find(" | sync +/+"), std::string::npos) << line;
    EXPECT_EQ(line.back(), '+') << line;
    keys("Escape");
    ASSERT_NE(wait_for("SYNC POLARITY").find("SYNC POLARITY"), std::string::npos) << pane();
    keys("Escape");
    keys("Escape");
    keys("Escape");
    ASSERT_NE(wait_for("SAVE UPDATED CONFIGURATION").find("SAVE UPDATED CONFIGURATION"), std::string::npos)
        << pane();
    keys("Enter");
    screen = wait_for("run ended: 0");
    ASSERT_NE(screen.find("run ended: 0"), std::string::npos) << screen;
    const std::string history = tmux("capture-pane -p -S - -t run");
    EXPECT_EQ(history.find("Use arrow keys"), std::string::npos) << history;
    EXPECT_EQ(history.find("colours | "), std::string::npos) << history;
}

}  // namespace
