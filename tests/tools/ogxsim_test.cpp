// ogxsim against a temporary machine directory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "sim/store/store.h"
#include "tests/support/sim_fixture.h"

namespace {

namespace fs = std::filesystem;
using testing_support::run_binary;
using testing_support::RunResult;

// Each test gets its own empty temporary machine directory; unlike the recovery fixture it runs no
// init, so tests that need a machine create it themselves and the rest see a directory without a
// state file.
class OgxsimTest : public ::testing::Test {
protected:
    void SetUp() override { machine_ = testing_support::make_temp_dir("ogxsim"); }
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(machine_, ec);
    }
    RunResult ogxsim(const std::vector<std::string>& args) { return run_binary("ogxsim", args, machine_); }
    // Every file of the machine directory with its bytes (the lock aside).
    std::map<std::string, std::string> contents() const {
        return testing_support::directory_contents(machine_);
    }

    fs::path machine_;
};

// Each of the fifteen command lines is a usage error: it must exit with 2, explain itself on
// stderr and print nothing on stdout.
TEST_F(OgxsimTest, BadArgumentsAreRefusedWithExitCode2) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"init", "--bus", "isa"},
        {"init", "--memory", "3"},
        {"init", "--dac", "6"},
        {"init", "--dac", "two"},
        {"init", "--display"},
        {"init", "--force=yes"},
        {"show", "--bogus"},
        {"show", "extra"},
        {"regs", "--machine"},
        {"int10"},
        {"int10", "12345"},
        {"int10", "zz"},
        {"int10", "1", "2", "3", "4", "5"},
    };
    for (const auto& args : cases) {
        RunResult r = ogxsim(args);
        std::string line;
        // The joined words, e.g. "init --memory 3 ", label the failing case in the test output.
        for (const auto& a : args) line += a + " ";
        EXPECT_EQ(r.exit_code, 2) << line;
        EXPECT_FALSE(r.err.empty()) << line;
        EXPECT_TRUE(r.out.empty()) << line;
    }
    // Checked once after the loop, so none of the cases may have left a state file behind.
    EXPECT_FALSE(fs::exists(machine_ / "state")) << "no bad command line builds a machine";
}

// The fixture's directory exists but was never initialised, so even without --machine the hint to
// run ogxsim init is expected.
TEST_F(OgxsimTest, CommandsOnAMissingMachineSayHowToMakeOne) {
    RunResult r = ogxsim({"show"});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find("ogxsim init"), std::string::npos) << r.err;
    // Looking changes nothing: no directory, no lock file.
    const fs::path missing = machine_ / "missing";
    for (const char* command : {"show", "regs", "screen"}) {
        // The path named by --machine does not exist, and the read-only commands must not create
        // it or a lock file there.
        r = ogxsim({command, "--machine", missing.string()});
        EXPECT_EQ(r.exit_code, 2) << command;
        EXPECT_FALSE(fs::exists(missing)) << command;
    }
}

TEST_F(OgxsimTest, DuringARunLookingReadsTheSavedStateAndChangingIsRefused) {
    ASSERT_EQ(ogxsim({"init"}).exit_code, 0);
    // While this object lives, the directory counts as held by this test process, so every ogxsim
    // and ogxmode started below sees a run in progress.
    sim::MachineDir run(machine_);   // this process plays the run in progress
    // Error messages name the holder by pid, and this text is matched against them.
    const std::string holder = "process " + std::to_string(getpid());
    for (const char* command : {"show", "regs", "screen"}) {
        RunResult r = ogxsim({command});
        EXPECT_EQ(r.exit_code, 0) << command << ": " << r.err;
        EXPECT_FALSE(r.out.empty()) << command;
        EXPECT_NE(r.err.find("a run is in progress"), std::string::npos) << command << ": " << r.err;
        EXPECT_NE(r.err.find(holder), std::string::npos) << command << ": " << r.err;
    }
    // Taken after the read-only commands, so the two refused changes below are checked to leave
    // every file as it was.
    const auto before = contents();
    RunResult r = ogxsim({"int10", "0013"});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find("in use by " + holder), std::string::npos) << r.err;
    r = run_binary("ogxmode", {"TELL"}, machine_, "\r");
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find("in use by " + holder), std::string::npos) << r.err;
    EXPECT_EQ(contents(), before);
}

TEST_F(OgxsimTest, HelpIsAnAnswerNotAnError) {
    // Unlike the usage errors above, --help answers on stdout with exit code 0.
    RunResult r = ogxsim({"int10", "--help"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.out.find("usage: ogxsim int10 AX"), std::string::npos);
}

TEST_F(OgxsimTest, InitKeepsAnExistingMachineUnlessForced) {
    // Non-default memory and bus make the later comparison show that a plain init did not rewrite
    // the machine.
    ASSERT_EQ(ogxsim({"init", "--memory", "4", "--bus", "vlb"}).exit_code, 0);
    const auto before = contents();
    RunResult again = ogxsim({"init"});
    EXPECT_EQ(again.exit_code, 2);
    EXPECT_NE(again.err.find("--force"), std::string::npos);
    EXPECT_EQ(contents(), before);

    // With --force the machine is replaced, and show then reports the new size of 1 MB.
    RunResult forced = ogxsim({"init", "--force", "--memory", "1"});
    EXPECT_EQ(forced.exit_code, 0) << forced.err;
    EXPECT_NE(ogxsim({"show"}).out.find("1 MB"), std::string::npos);
}

TEST_F(OgxsimTest, TextModeThreeShowsAnEmptyScreen) {
    ASSERT_EQ(ogxsim({"init", "--force"}).exit_code, 0);
    RunResult set = ogxsim({"int10", "0003"});
    ASSERT_EQ(set.exit_code, 0) << set.err;
    RunResult screen = ogxsim({"screen"});
    ASSERT_EQ(screen.exit_code, 0) << screen.err;
    // Mode 03h after a fresh init must give 25 rows, each empty or made only of spaces.
    std::istringstream lines(screen.out);
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        ++count;
        EXPECT_EQ(line.find_first_not_of(' '), std::string::npos) << "row " << count << ": " << line;
    }
    EXPECT_EQ(count, 25);
}

// The 4FG monitor (timing class 3) puts refresh code 3 into CR5B; a 1024 x 768 mode set afterwards
// gets that code's timing, 56.5 kHz and 70 Hz.
TEST_F(OgxsimTest, ShowNamesTheModeAndTheTimingOfTheRefreshCode) {
    ASSERT_EQ(ogxsim({"init", "--force", "--memory", "2"}).exit_code, 0);
    // The two carriage returns are the keyboard input this ogxmode run reads.
    RunResult monitor = run_binary("ogxmode", {"4FG"}, machine_, "\r\r");
    ASSERT_EQ(monitor.exit_code, 0) << monitor.err;

    // VBE function 4F02h with BX=0105h; AX=004Fh in the output means the call succeeded.
    RunResult set = ogxsim({"int10", "4F02", "0105"});
    ASSERT_EQ(set.exit_code, 0) << set.err;
    EXPECT_NE(set.out.find("AX=004F"), std::string::npos) << set.out;

    // Snapshot after the mode set, so show, regs and screen are checked as pure readers.
    const auto before = contents();
    RunResult show = ogxsim({"show"});
    ASSERT_EQ(show.exit_code, 0) << show.err;
    EXPECT_NE(show.out.find("1024 x 768, 256 colours"), std::string::npos) << show.out;
    EXPECT_NE(show.out.find("Refresh code:     3h"), std::string::npos) << show.out;
    std::smatch m;
    // The two captured numbers are compared with a tolerance of 0.5 kHz and 1 Hz.
    ASSERT_TRUE(std::regex_search(show.out, m, std::regex(R"(([0-9.]+) kHz horizontal, ([0-9.]+) Hz refresh)")))
        << show.out;
    EXPECT_NEAR(std::stod(m[1]), 56.5, 0.5);
    EXPECT_NEAR(std::stod(m[2]), 70.0, 1.0);

    EXPECT_EQ(ogxsim({"regs"}).exit_code, 0);
    // Exit code 1 here is a refusal of the request, distinct from the usage errors that exit 2.
    EXPECT_EQ(ogxsim({"screen"}).exit_code, 1) << "a graphics mode has no text screen";
    EXPECT_EQ(contents(), before) << "show, regs and screen only read";
}

}  // namespace

// ogxsim pattern: the mode by number as DOS users write it (set by that number), by size or by
// its #position; one the board cannot set changes nothing.
TEST_F(OgxsimTest, PatternSetsTheModeWithItsTestPattern) {
    // With 1 MB, the 1280x1024x256 mode later needs 1280*1024 = 1,310,720 bytes, more than the
    // 1,048,576 available.
    ASSERT_EQ(ogxsim({"init", "--force", "--memory", "1"}).exit_code, 0);
    // Pairs what the user types with the line show must print afterwards.
    struct Case { const char* word; const char* shown; };
    // The first three words name the same mode 101h; the rest show that a number is read as hex
    // with or without the h or 0x, so 4c becomes 4Ch.
    for (const Case& c : {Case{"#1", "VESA mode:        101h"}, Case{"640x480x256", "VESA mode:        101h"},
                          Case{"101h", "VESA mode:        101h"}, Case{"69h", "Video mode:       69h"},
                          Case{"4c", "Video mode:       4Ch"}, Case{"0x6A", "Video mode:       6Ah"}}) {
        RunResult r = ogxsim({"pattern", c.word});
        ASSERT_EQ(r.exit_code, 0) << c.word << ": " << r.err;
        const std::string shown = ogxsim({"show"}).out;
        EXPECT_NE(shown.find(c.shown), std::string::npos) << c.word << ":\n" << shown;
    }
    // 13 is mode 13h, which the pattern has no part in: the error lists the modes.
    RunResult vga = ogxsim({"pattern", "13"});
    EXPECT_EQ(vga.exit_code, 2);
    EXPECT_NE(vga.err.find("mode 13h is no graphics mode of the board"), std::string::npos) << vga.err;
    EXPECT_NE(vga.err.find("#13 1152x864x256  4Eh 207h"), std::string::npos) << vga.err;
    // The picture is written inside the machine directory, so it appears in the snapshot taken
    // below.
    const fs::path png = machine_ / "pattern.png";
    EXPECT_EQ(ogxsim({"screen", "--png", png.string()}).exit_code, 0);
    EXPECT_TRUE(fs::exists(png));

    const auto before = contents();
    // A refused mode exits 1 when the board cannot set it and 2 when the word itself is malformed
    // or missing.
    EXPECT_EQ(ogxsim({"pattern", "1280x1024x256"}).exit_code, 1) << "too big for 1 MB";
    EXPECT_EQ(ogxsim({"pattern", "#12"}).exit_code, 1) << "no set-mode call";
    EXPECT_EQ(ogxsim({"pattern", "800x600"}).exit_code, 2);
    EXPECT_EQ(ogxsim({"pattern"}).exit_code, 2);
    auto after = contents();
    after.erase("pattern.png");
    auto kept = before;
    kept.erase("pattern.png");
    EXPECT_TRUE(after == kept) << "a refused pattern changed the machine";
}

namespace {

// A function that fills a buffer at ES:DI gets a scratch one: the interrupt vectors stay, nothing
// is stored, and --dump prints what came back.
TEST_F(OgxsimTest, Int10BuffersGoToAScratchSegmentAndCanBePrinted) {
    ASSERT_EQ(ogxsim({"init"}).exit_code, 0);
    const auto before = contents();
    // 4F00 fills a buffer at ES:DI; --dump 20 prints bytes from that buffer, which lies in segment
    // 9000 rather than in stored memory.
    RunResult r = ogxsim({"int10", "4F00", "--dump", "20"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("AX=004F"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("ES=9000"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("9000:0000  56 45 53 41"), std::string::npos) << r.out;
    EXPECT_EQ(contents(), before) << "an inquiry stores nothing";
    // The exit code is not checked here; only that a second buffer-filling call also stores
    // nothing.
    r = ogxsim({"int10", "4F01", "0000", "0101"});
    EXPECT_EQ(contents(), before);
    // The video BIOS is still reached through an intact vector table.
    r = ogxsim({"int10", "0013"});
    EXPECT_EQ(r.exit_code, 0);
    r = ogxsim({"show"});
    EXPECT_NE(r.out.find("the video BIOS"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Video mode:       13h"), std::string::npos) << r.out;
}

}  // namespace
