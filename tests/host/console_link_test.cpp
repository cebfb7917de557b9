// The console link with standard input on a pipe: scripted keys.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/host/host_link.h"
#include "sim/machine/machine.h"

namespace {

// Puts a pipe on standard input for the test, and the real one back afterwards.
class ScriptedInput : public ::testing::Test {
protected:
    // Keeps the real standard input in saved_, then makes the pipe's read end descriptor 0 and
    // closes the original read end so that only standard input holds it; the test writes through
    // pipe_[1].
    void SetUp() override {
        saved_ = dup(STDIN_FILENO);
        ASSERT_EQ(pipe(pipe_), 0);
        dup2(pipe_[0], STDIN_FILENO);
        close(pipe_[0]);
    }
    // Closes the write end unless end_input already did (it marks it -1), then puts the saved
    // standard input back.
    void TearDown() override {
        if (pipe_[1] >= 0) close(pipe_[1]);
        dup2(saved_, STDIN_FILENO);
        close(saved_);
    }
    void feed(const std::string& bytes) { ASSERT_EQ(write(pipe_[1], bytes.data(), bytes.size()), ssize_t(bytes.size())); }
    // With the write end closed, the reader sees end of file once the buffered bytes are gone.
    void end_input() {
        close(pipe_[1]);
        pipe_[1] = -1;
    }
    std::string queue() const { return std::string(machine_.keys.begin(), machine_.keys.end()); }

    int saved_ = -1;
    int pipe_[2] = {-1, -1};
    sim::Machine machine_;
};

TEST_F(ScriptedInput, TakesOnlyTheBytesTheProgramAsksFor) {
    host::ConsoleLink link(machine_);
    ASSERT_FALSE(link.interactive());
    // Three bytes go in: NUL, 48h and CR. Each pump with true is expected to queue one byte, while
    // a pump with false adds nothing as long as a key is still queued.
    feed(std::string("\x00\x48", 2) + "\r");
    EXPECT_TRUE(link.pump_keys(true));
    EXPECT_EQ(queue(), std::string("\0", 1));
    EXPECT_TRUE(link.pump_keys(false));
    EXPECT_EQ(queue(), std::string("\0", 1)) << "a waiting key is not joined by more input";
    machine_.keys.clear();
    EXPECT_TRUE(link.pump_keys(true));
    EXPECT_EQ(queue(), "\x48");
    machine_.keys.clear();

    // What the program has not asked for is still in the input.
    char rest = 0;
    ASSERT_EQ(read(STDIN_FILENO, &rest, 1), 1);
    EXPECT_EQ(rest, '\r');
}

TEST_F(ScriptedInput, EndOfInputEndsTheKeySource) {
    host::ConsoleLink link(machine_);
    feed("\x1b");
    end_input();
    // The Esc written before the close still arrives; only the calls after it report the end.
    EXPECT_TRUE(link.pump_keys(true));
    EXPECT_EQ(queue(), "\x1b");
    machine_.keys.clear();
    EXPECT_FALSE(link.pump_keys(true));
    EXPECT_FALSE(link.pump_keys(false));
    EXPECT_TRUE(machine_.keys.empty());
}

TEST(ConsoleText, CodePage437BytesBecomeUtf8) {
    // Byte FEh in code page 437 is U+25A0, written in UTF-8 as three bytes.
    EXPECT_EQ(host::console_text_utf8("\xFE OK\r\n", 6), "\xE2\x96\xA0 OK\r\n");
    EXPECT_EQ(host::console_text_utf8("\x07\x1b", 2), "\x07\x1b") << "control bytes pass as they stand";
}

}  // namespace
