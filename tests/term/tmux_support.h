// A detached tmux session on its own server and a fresh machine directory, for tests that run the
// binaries on a real terminal.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/sim_fixture.h"

namespace tmux_support {

namespace fs = std::filesystem;

inline std::string binary(const char* name) {
    const char* dir = std::getenv("OGX_BINARY_DIR");
    return (fs::path(dir ? dir : OGX_BINARY_DIR) / name).string();
}

// The text as one shell word.
inline std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Output of a shell command line.
inline std::string capture(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

// The session is named "run"; each fixture has its own tmux server (by tag and process).
class TmuxFixture : public ::testing::Test {
protected:
    explicit TmuxFixture(std::string tag) : tag_(std::move(tag)) {}
    void SetUp() override {
        if (system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
        machine_ = testing_support::make_temp_dir(tag_);
        socket_ = "ogx-" + tag_ + "-" + std::to_string(getpid());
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

    std::string tag_;
    fs::path machine_;
    std::string socket_;
};

}  // namespace tmux_support
