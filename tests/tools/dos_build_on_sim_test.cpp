// The two builds of the program agree: the same words on two new machines, one run by the host build
// (ogxmode) and one by OGXMODE.EXE on the simulated PC's processor (ogxsim run), give the same
// output, exit codes, program file, registers and screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/sim_fixture.h"

namespace {

namespace fs = std::filesystem;
using testing_support::run_binary;
using testing_support::RunResult;

class DosBuildOnSim : public ::testing::Test {
protected:
    void SetUp() override {
        host_ = testing_support::make_temp_dir("host-build");
        dos_ = testing_support::make_temp_dir("dos-build");
        for (const fs::path& m : {host_, dos_}) ASSERT_EQ(run_binary("ogxsim", {"init", "--force"}, m).exit_code, 0);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(host_, ec);
        fs::remove_all(dos_, ec);
    }
    static std::string file_of(const fs::path& machine) {
        return testing_support::directory_contents(machine)["drive_c/OGXMODE.EXE"];
    }

    fs::path host_, dos_;
};

TEST_F(DosBuildOnSim, SameWordsGiveTheSameResults) {
    struct Step {
        std::vector<std::string> words;
        std::string keys;
    };
    const Step steps[] = {
        {{"TELL"}, "\x1b"},            // first run: the save prompt, refused
        {{"/?"}, "\r"},                // first run again, saved this time
        {{"CHKSUM"}, ""},
        {{"MCLK", "40"}, ""},
        {{"CLOCK"}, ""},
        {{"132x43"}, ""},
        {{"TELL"}, ""},
        {{"VERSION"}, ""},
    };
    for (const Step& s : steps) {
        std::string what;
        for (const std::string& w : s.words) what += w + " ";
        std::vector<std::string> run_args = {"run", "C:\\OGXMODE.EXE"};
        run_args.insert(run_args.end(), s.words.begin(), s.words.end());
        RunResult native = run_binary("ogxmode", s.words, host_, s.keys);
        RunResult exe = run_binary("ogxsim", run_args, dos_, s.keys);
        EXPECT_EQ(native.exit_code, 0) << what << native.err;
        EXPECT_EQ(exe.exit_code, native.exit_code) << what << exe.err;
        EXPECT_EQ(exe.out, native.out) << what;
        EXPECT_EQ(file_of(dos_), file_of(host_)) << what;
    }
    for (const char* view : {"regs", "screen"})
        EXPECT_EQ(run_binary("ogxsim", {view}, dos_).out, run_binary("ogxsim", {view}, host_).out) << view;
}

}  // namespace
