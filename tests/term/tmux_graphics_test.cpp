// A graphics mode on a real terminal: mode 12h set through INT 10h, then `ogxsim view` in a
// detached 80 x 25 tmux session: the monitor's picture in symbols with the status line below it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/sim_fixture.h"
#include "tests/term/tmux_support.h"

namespace {

namespace fs = std::filesystem;
using namespace tmux_support;


class TmuxGraphics : public TmuxFixture {
protected:
    TmuxGraphics() : TmuxFixture("tmuxgfx") {}
    void int10(const std::vector<std::string>& regs) {
        std::vector<std::string> args{"int10"};
        args.insert(args.end(), regs.begin(), regs.end());
        ASSERT_EQ(testing_support::run_binary("ogxsim", args, machine_).exit_code, 0);
    }

};

TEST_F(TmuxGraphics, Mode12hAppearsAsTheMonitorShowsIt) {
    int10({"0012"});
    int10({"0600", "0E00", "0000", "1D4F"});   // the whole screen yellow (colour 14)
    const std::string run = "env TERM=tmux-256color " + quoted(binary("ogxsim")) + " view --machine " +
                            quoted(machine_.string()) + "; echo \"view ended: $?\"; sleep 60";
    tmux("new-session -d -x 80 -y 25 -s run " + quoted(run));

    std::string screen = wait_for("640 x 480, 16 colours");
    // The status line on the last row, the live timing in it.
    ASSERT_NE(screen.find("640 x 480, 16 colours | 31.450 MHz | 37.8 kHz | 72.0 Hz | sync -/-"),
              std::string::npos)
        << screen;
    // The picture: 24 rows of a 4:3 screen (64 columns, centred), yellow (255, 255, 85: colour 227 of the cube) inside a black border.
    const std::string coloured = tmux("capture-pane -p -e -t run");
    EXPECT_NE(coloured.find("48;5;227m"), std::string::npos) << "a yellow picture";
    EXPECT_NE(coloured.find("5;16m"), std::string::npos) << "a black border";

    tmux("send-keys -t run q");
    screen = wait_for("view ended: 0");
    EXPECT_NE(screen.find("view ended: 0"), std::string::npos) << screen;
}

}  // namespace

namespace {

TEST_F(TmuxGraphics, ModeSetByAnOgxmodeKeywordIsShownWithItsTiming) {
    // The first run of a new machine asks to save the configuration: Enter answers it.
    ASSERT_EQ(testing_support::run_binary("ogxmode", {"69"}, machine_, "\r").exit_code, 0);
    const std::string run = "env TERM=tmux-256color " + quoted(binary("ogxsim")) + " view --machine " +
                            quoted(machine_.string()) + "; echo \"view ended: $?\"; sleep 60";
    tmux("new-session -d -x 100 -y 40 -s run " + quoted(run));
    const std::string screen = wait_for("640 x 480, 256 colours");
    ASSERT_NE(screen.find("640 x 480, 256 colours | "), std::string::npos) << screen;
    EXPECT_NE(screen.find("| sync "), std::string::npos) << screen;
    // The status line is the terminal's last row, below the picture.
    std::vector<std::string> rows;
    size_t start = 0;
    for (size_t nl; (nl = screen.find('\n', start)) != std::string::npos; start = nl + 1)
        rows.push_back(screen.substr(start, nl - start));
    ASSERT_GE(rows.size(), 40u);
    EXPECT_EQ(rows[39].rfind("640 x 480, 256 colours", 0), 0u);
    tmux("send-keys -t run Escape");
    EXPECT_NE(wait_for("view ended: 0").find("view ended: 0"), std::string::npos);
}

// The status line of 1280 x 1024 x 256 fits 80 columns with both sync polarities.
TEST_F(TmuxGraphics, TheStatusLineFitsEightyColumns) {
    ASSERT_EQ(testing_support::run_binary("ogxsim", {"pattern", "6Fh"}, machine_).exit_code, 0);
    const std::string run = "env TERM=xterm " + quoted(binary("ogxsim")) + " view --machine " +
                            quoted(machine_.string()) + "; echo \"view ended: $?\"; sleep 60";
    tmux("new-session -d -x 80 -y 24 -s run " + quoted(run));
    const std::string screen = wait_for("1280 x 1024, 256 colours");
    const size_t status = screen.find("1280 x 1024, 256 colours | ");
    ASSERT_NE(status, std::string::npos) << screen;
    const std::string line = screen.substr(status, screen.find('\n', status) - status);
    EXPECT_TRUE(line.size() > 10 && line.compare(line.size() - 9, 5, " sync") == 0 && line[line.size() - 2] == '/')
        << line;
    tmux("send-keys -t run q");
    EXPECT_NE(wait_for("view ended: 0").find("view ended: 0"), std::string::npos);
}

// Without the picture library, the place of the picture says why, and the status line stays.
TEST_F(TmuxGraphics, WithoutThePictureLibraryTheScreenSaysWhy) {
    int10({"0012"});
    const fs::path libraries = testing_support::make_temp_dir("tmuxgfx-libraries");
    std::ofstream(libraries / OGX_CHAFA_SONAME).flush();   // an empty file: the loader refuses it
    const std::string run = "env TERM=tmux-256color LD_LIBRARY_PATH=" + quoted(libraries.string()) + " " +
                            quoted(binary("ogxsim")) + " view --machine " + quoted(machine_.string()) +
                            "; echo \"view ended: $?\"; sleep 60";
    tmux("new-session -d -x 80 -y 25 -s run " + quoted(run));
    const std::string screen = wait_for("which cannot be loaded:");
    EXPECT_NE(screen.find("Graphics modes are drawn by libchafa,"), std::string::npos) << screen;
    EXPECT_NE(screen.find(OGX_CHAFA_SONAME), std::string::npos) << screen;
    EXPECT_NE(screen.find("640 x 480, 16 colours | 31.450 MHz"), std::string::npos) << screen;
    tmux("send-keys -t run q");
    EXPECT_NE(wait_for("view ended: 0").find("view ended: 0"), std::string::npos);
    std::error_code ec;
    fs::remove_all(libraries, ec);
}

}  // namespace
