// ogxmode on a real terminal: a detached 80 x 25 tmux session, keys sent to it, the pane read back.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/sim_fixture.h"

namespace {

namespace fs = std::filesystem;

std::string binary(const char* name) {
    const char* dir = std::getenv("OGX_BINARY_DIR");
    return (fs::path(dir ? dir : OGX_BINARY_DIR) / name).string();
}

std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Output of a shell command line.
std::string capture(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

class TmuxRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
        machine_ = testing_support::make_temp_dir("tmux");
        socket_ = "ogx-test-" + std::to_string(getpid());
        ASSERT_EQ(testing_support::run_binary("ogxsim", {"init"}, machine_).exit_code, 0);
    }
    void TearDown() override {
        if (!socket_.empty()) (void)system(("tmux -L " + socket_ + " kill-server 2>/dev/null").c_str());
        std::error_code ec;
        if (!machine_.empty()) fs::remove_all(machine_, ec);
    }
    std::string tmux(const std::string& args) { return capture("tmux -L " + socket_ + " " + args + " 2>&1"); }
    std::string pane() { return tmux("capture-pane -p -t run"); }
    // Waits (up to ten seconds) for the text to appear in the pane; returns the pane.
    std::string wait_for(const std::string& text) {
        std::string screen;
        for (int i = 0; i < 200; ++i) {
            screen = pane();
            if (screen.find(text) != std::string::npos) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return screen;
    }

    fs::path machine_;
    std::string socket_;
};

TEST_F(TmuxRun, ShowsTheScreenTakesKeysAndGivesTheTerminalBack) {
    const std::string run = "env OGXMODE_MACHINE=" + quoted(machine_.string()) + " " + quoted(binary("ogxmode")) +
                            "; echo \"run ended: $?\"; sleep 60";
    tmux("new-session -d -x 80 -y 25 -s run " + quoted(run));

    std::string screen = wait_for("OGXMODE, Rev. 1.03");
    ASSERT_NE(screen.find("OGXMODE, Rev. 1.03"), std::string::npos) << screen;
    EXPECT_NE(screen.find("\xE2\x95"), std::string::npos) << "frames drawn with box characters:\n" << screen;

    tmux("send-keys -t run Escape");
    screen = wait_for("SAVE UPDATED CONFIGURATION");
    ASSERT_NE(screen.find("SAVE UPDATED CONFIGURATION"), std::string::npos) << screen;
    tmux("send-keys -t run Enter");

    screen = wait_for("run ended: 0");
    EXPECT_NE(screen.find("run ended: 0"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("SAVE UPDATED CONFIGURATION"), std::string::npos) << "the shell's screen is back";
}

}  // namespace
