// Keys and the primary screen as a user meets them in tmux: whole key sequences under each
// terminal type, the resident text once at the end, a graphics view of 7-bit bytes in the C locale.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "records/config_block.h"
#include "tests/support/sim_fixture.h"
#include "tests/term/tmux_support.h"
#include "timing/tables.h"

namespace {

namespace fs = std::filesystem;
using namespace tmux_support;

class TmuxKeys : public TmuxFixture {
protected:
    TmuxKeys() : TmuxFixture("tmuxkeys") {}
    // The first run of a new machine asks to save the configuration: Enter answers it.
    void answer_first_save() {
        ASSERT_EQ(testing_support::run_binary("ogxmode", {"TELL"}, machine_, "\r").exit_code, 0);
    }
    // The commands in the session's pane (a new session, else the pane started again).
    void start(const std::string& commands, int columns = 80, int rows = 25) {
        const std::string run = "export OGXMODE_MACHINE=" + quoted(machine_.string()) + "; " + commands + "; sleep 60";
        if (started_) {
            tmux("respawn-pane -k -t run " + quoted(run));
            return;
        }
        tmux("new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " -s run " +
             quoted(run));
        started_ = true;
    }
    bool started_ = false;
    void keys(const std::string& names) { tmux("send-keys -t run " + names); }
    // Waits (up to five seconds) for the text to leave the pane; returns the pane.
    std::string wait_without(const std::string& text) {
        std::string screen;
        for (int i = 0; i < 100; ++i) {
            screen = pane();
            if (screen.find(text) == std::string::npos) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return screen;
    }
    // The pane a moment after the keys: long enough for a lone Esc to have counted.
    std::string after_a_moment() {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        return pane();
    }
};

// Home, End, Alt+x and F12 are keys, never Esc plus letters: the menu stays, nothing is left for
// the shell; F1 opens the help under every terminal type.
TEST_F(TmuxKeys, EveryTerminalTypesKeysLeaveTheMenuRunning) {
    answer_first_save();
    for (const char* type : {"xterm-256color", "xterm", "screen", "linux", "vt100"}) {
        SCOPED_TRACE(type);
        start(std::string("clear; TERM=") + type + " " + quoted(binary("ogxmode")) + "; echo \"run ended: $?\"; bash -c " +
              quoted("read -t 1 rest; echo \"left over: [$rest]\""));
        ASSERT_NE(wait_for("Exit Operation").find("Exit Operation"), std::string::npos) << pane();
        keys("Home End M-x F12 M-h");
        std::string screen = after_a_moment();
        EXPECT_EQ(screen.find("run ended"), std::string::npos) << screen;
        EXPECT_EQ(screen.find("SAVE UPDATED CONFIGURATION"), std::string::npos) << screen;
        keys("F1");
        screen = wait_for("H  E  L  P");
        EXPECT_NE(screen.find("H  E  L  P"), std::string::npos) << screen;
        keys("Escape");
        screen = wait_without("H  E  L  P");
        ASSERT_EQ(screen.find("H  E  L  P"), std::string::npos) << "Esc alone closes the help:\n" << screen;
        keys("Escape");
        screen = wait_for("left over:");
        EXPECT_NE(screen.find("run ended: 0"), std::string::npos) << screen;
        EXPECT_NE(screen.find("left over: []"), std::string::npos) << "nothing reaches the shell:\n" << screen;
    }
}

// A copy of the resident module installed at the start is put back at the interactive exit; its
// message stands once on the terminal, below the exit banner, as on the PC's screen.
TEST_F(TmuxKeys, TheResidentTextShowsOnceAtTheExit) {
    // The custom monitor configured.
    ASSERT_TRUE(testing_support::edit_config_block(machine_, [](ConfigBlock& b) { b.monitor_index = CUSTOM_MONITOR; }));
    ASSERT_EQ(testing_support::run_binary("ogxmode", {"MONITOR"}, machine_).exit_code, 0);
    start("clear; " + quoted(binary("ogxmode")) + "; echo \"run ended: $?\"");
    ASSERT_NE(wait_for("Exit Operation").find("Exit Operation"), std::string::npos) << pane();
    keys("Escape");
    const std::string screen = wait_for("run ended:");
    ASSERT_NE(screen.find("run ended: 0"), std::string::npos) << screen;
    const size_t banner = screen.find("Quillon Orvanta GX PCI OGXMODE");
    const size_t installed = screen.find("CUSTOM MONITOR is installed.");
    ASSERT_NE(installed, std::string::npos) << screen;
    EXPECT_EQ(screen.find("CUSTOM MONITOR is installed.", installed + 1), std::string::npos) << "once:\n" << screen;
    EXPECT_LT(banner, installed) << "below the exit banner:\n" << screen;
}

// With LC_ALL=C the graphics view writes 7-bit bytes only: the picture in ASCII symbols.
TEST_F(TmuxKeys, TheGraphicsViewInTheCLocaleIsSevenBit) {
    ASSERT_EQ(testing_support::run_binary("ogxsim", {"pattern", "12h"}, machine_).exit_code, 0);
    const fs::path bytes = machine_.parent_path() / "pane-bytes";
    start("sleep 1; LC_ALL=C TERM=xterm-256color " + quoted(binary("ogxsim")) + " view; echo \"view ended: $?\"");
    tmux("pipe-pane -o -t run " + quoted("cat > " + quoted(bytes.string())));
    ASSERT_NE(wait_for("640 x 480, 16 colours").find("640 x 480, 16 colours"), std::string::npos) << pane();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    keys("q");
    ASSERT_NE(wait_for("view ended: 0").find("view ended: 0"), std::string::npos) << pane();
    std::ifstream in(bytes, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(written.size(), 2000u) << "the picture was written";
    size_t eight_bit = 0;
    for (unsigned char c : written) eight_bit += c >= 0x80;
    EXPECT_EQ(eight_bit, 0u);
    size_t marks = 0;
    for (char c : {'#', '%', '@', '*', '+', '=', '-', '|', '/', '\\', '(', ')', '[', ']', '<', '>', '^', 'o', 'O'})
        marks += written.find(c) != std::string::npos;
    EXPECT_GE(marks, 3u) << "a picture of ASCII symbols";
}

}  // namespace
