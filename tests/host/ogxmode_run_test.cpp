// Whole runs of ogxmode against a temporary machine directory, standard input scripted.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>

#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "tests/support/sim_fixture.h"

namespace {

namespace fs = std::filesystem;
using testing_support::run_binary;
using testing_support::RunResult;

class OgxmodeRun : public ::testing::Test {
protected:
    void SetUp() override {
        machine_ = testing_support::make_temp_dir("ogxmode");
        ASSERT_EQ(run_binary("ogxsim", {"init"}, machine_).exit_code, 0);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(machine_, ec);
    }
    RunResult ogxmode(const std::vector<std::string>& args, const std::string& input) {
        return run_binary("ogxmode", args, machine_, input);
    }
    std::map<std::string, std::string> contents() const {
        return testing_support::directory_contents(machine_);
    }
    // The file that holds the stored machine (everything but the drive and the lock).
    fs::path state_file() const {
        for (const auto& e : fs::directory_iterator(machine_))
            if (e.is_regular_file() && e.path().filename() != "lock") return e.path();
        return {};
    }

    fs::path machine_;
};

TEST_F(OgxmodeRun, EndOfScriptedInputStopsTheRunWithoutSaving) {
    const auto before = contents();
    RunResult r = ogxmode({}, "");   // the interactive menu waits for a key
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_NE(r.err.find("end of input"), std::string::npos) << r.err;
    EXPECT_EQ(contents(), before);
}

// The program passes over words it does not know, and a report file it cannot create is only
// " OPEN OUTPUT File ERROR !": standard error says which words, which file and why.
TEST_F(OgxmodeRun, StandardErrorSaysWhatWasNotUnderstoodAndWhyNoReport) {
    struct Case {
        std::vector<std::string> words;
        int code;
        const char* err;   // empty: nothing on standard error
    };
    const Case cases[] = {
        {{"132x44", "101"}, 3, "ogxmode: not understood, passed over: '132x44', '101' (ogxmode --help lists the words); the menu starts"},
        {{"nonsense", "tell", "more"}, 0, "ogxmode: not understood, passed over: 'nonsense' (ogxmode --help"},
        {{"tell", "nonsense"}, 0, ""},
        {{"vip", "C:\\NODIR\\X.TXT"}, 1, "ogxmode: cannot create the report C:\\NODIR\\X.TXT: no such directory (DOS error 3)"},
        {{"VIP", "OGXMODE.EXE"}, 1, "ogxmode: cannot create the report OGXMODE.EXE: that is the program's own file"},
        {{"INFO", "a;b.txt"}, 1, "ogxmode: cannot create the report a;b.txt: a report name has 1-159 characters and none"},
    };
    for (const Case& c : cases) {
        RunResult r = ogxmode(c.words, "\r");
        const std::string what = c.words[0] + " " + c.words[1];
        EXPECT_EQ(r.exit_code, c.code) << what << ": " << r.err;
        if (*c.err) {
            EXPECT_NE(r.err.find(c.err), std::string::npos) << what << ": " << r.err;
        } else {
            EXPECT_EQ(r.err, "") << what;
        }
        if (c.code == 1) {
            EXPECT_NE(r.out.find(" OPEN OUTPUT File ERROR !"), std::string::npos) << what << r.out;
        }
    }
}

TEST_F(OgxmodeRun, AReportGoesToStandardOutputAndTheMachineIsStored) {
    // The first run asks to save the configuration (Enter answers); the second has nothing to ask.
    RunResult first = ogxmode({"tell"}, "\r");
    EXPECT_EQ(first.exit_code, 0) << first.err;
    EXPECT_NE(first.out.find("Current Video Mode"), std::string::npos) << first.out;
    RunResult second = ogxmode({"TELL"}, "");
    EXPECT_EQ(second.exit_code, 0) << second.err;
    EXPECT_NE(second.out.find("Current Video Mode"), std::string::npos) << second.out;
}

TEST_F(OgxmodeRun, AnUnusableMachineOrProgramFileIsRefused) {
    struct Case {
        const char* what;
        std::function<void()> damage;
        const char* message;
    };
    const fs::path program = machine_ / "drive_c" / "OGXMODE.EXE";
    const Case cases[] = {
        {"state file truncated", [&] { std::ofstream(state_file(), std::ios::binary) << "not a machine"; },
         "is truncated; reset the machine with: ogxsim init --force"},
        {"state file of another kind", [&] { std::ofstream(state_file(), std::ios::binary) << std::string(4096, 'x'); },
         "is not a machine state file"},
        {"program file missing", [&] { fs::remove(program); }, "OGXMODE.EXE"},
        {"program file truncated", [&] { fs::resize_file(program, 700); }, "truncated"},
        {"program file not MZ", [&] { std::ofstream(program, std::ios::binary) << std::string(2000, 'x'); },
         "not an MZ executable"},
        // Special files are refused without being opened for reading (which would wait for ever).
        {"program file a FIFO", [&] { fs::remove(program); mkfifo(program.c_str(), 0644); }, "not a regular file"},
        {"state file a FIFO", [&] { const fs::path s = state_file(); fs::remove(s); mkfifo(s.c_str(), 0644); },
         "not a regular file"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(run_binary("ogxsim", {"init", "--force"}, machine_).exit_code, 0);
        c.damage();
        const auto before = contents();
        RunResult r = ogxmode({"TELL"}, "\r");
        EXPECT_EQ(r.exit_code, 2) << c.what;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
        EXPECT_NE(r.err.find("ogxmode: "), std::string::npos) << c.what;
        EXPECT_TRUE(r.out.empty()) << c.what;
        EXPECT_EQ(contents(), before) << c.what;
    }
}

}  // namespace

namespace {

TEST_F(OgxmodeRun, CtrlDOpensTheSimulatedDosShellAndExitComesBackToTheMenu) {
    // Ctrl-D at the menu; OGXMODE.EXE itself and commands at the simulated PC's prompt (a host
    // shell would expand $HOME); EXIT back to the menu, where Esc and Enter save and end the run.
    // (The Enter after TELL answers its save question on a new machine, or is an empty line.)
    RunResult r = ogxmode({}, std::string("\x04") + "ogxmode tell\r\r" + "echo $HOME\r" + "cd dos\r" + "EXIT\r" +
                                  "\x1B" + "\r");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("C:\\>ogxmode tell\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Current Video Mode = 03h\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("C:\\>echo $HOME\n$HOME\n\nC:\\>cd dos\n\nC:\\DOS>EXIT\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");

    // Scripted input that ends at the prompt ends the run as at any key wait.
    const auto before = contents();
    r = ogxmode({}, std::string("\x04") + "ver\r");
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_NE(r.out.find("C:\\>ver\n\nDOS Version 6.22\n"), std::string::npos) << r.out;
    EXPECT_EQ(contents(), before);
}

// Exit status and standard error of a command line run by the shell with the machine set.
std::pair<int, std::string> shell_run(const fs::path& machine, const std::string& command) {
    const fs::path err = machine / "stderr.txt";
    const std::string line = "OGXMODE_MACHINE='" + machine.string() + "' " + command + " 2>'" + err.string() + "'";
    const int status = std::system(line.c_str());
    std::ifstream in(err);
    std::stringstream text;
    text << in.rdbuf();
    fs::remove(err);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text.str()};
}

std::string binary(const char* name) {
    const char* dir = std::getenv("OGX_BINARY_DIR");
    return "'" + (fs::path(dir ? dir : OGX_BINARY_DIR) / name).string() + "'";
}

// Output that cannot be written is an error, not a success.
TEST_F(OgxmodeRun, AFullOrClosedStandardOutputIsAnError) {
    ASSERT_EQ(ogxmode({"TELL"}, "\r").exit_code, 0);   // the first run's save question answered
    struct Case { std::string command; int code; const char* reason; };
    const Case cases[] = {
        {binary("ogxmode") + " TELL </dev/null >/dev/full", 4, "No space left on device"},
        {binary("ogxmode") + " VERSION </dev/null >&-", 4, "Bad file descriptor"},
        {binary("ogxsim") + " show >/dev/full", 1, "No space left on device"},
        {binary("ogxsim") + " regs >&-", 1, "Bad file descriptor"},
    };
    for (const Case& c : cases) {
        const auto [code, err] = shell_run(machine_, c.command);
        EXPECT_EQ(code, c.code) << c.command << ": " << err;
        EXPECT_NE(err.find("cannot write standard output"), std::string::npos) << c.command << ": " << err;
        EXPECT_NE(err.find(c.reason), std::string::npos) << c.command << ": " << err;
    }
    // Nothing the program opened took the closed standard output's place.
    EXPECT_EQ(ogxmode({"TELL"}, "").exit_code, 0);
}

}  // namespace

namespace {

// --help and --version are the host's: they answer without a machine and create nothing.
TEST(OgxmodeHostWords, HelpAndVersionAnswerWithoutAMachine) {
    const fs::path base = testing_support::make_temp_dir("ogxmode-help");
    const fs::path missing = base / "machine";
    RunResult help = run_binary("ogxmode", {"--help"}, missing);
    EXPECT_EQ(help.exit_code, 0) << help.err;
    for (const char* text : {"Usage: OGXMODE < option >", "CTX   , 5FG        ; Select monitor", "Exit codes",
                             "ogxsim", "drive_c"})
        EXPECT_NE(help.out.find(text), std::string::npos) << text << "\n" << help.out;
    EXPECT_NE(help.out.find(missing.string()), std::string::npos) << "names the machine directory in use";
    // The board's mode words, each with its mode; every command of ogxsim.
    for (const char* text : {"49, 69 640x480x256", "4D, 6D 1024x768x256", "4E     1152x864x256", "60, 61 1152x864x65K",
                             "6F     1280x1024x256", "79, 7A 1280x1024x65K"})
        EXPECT_NE(help.out.find(text), std::string::npos) << text << "\n" << help.out;
    const std::string commands = run_binary("ogxsim", {"--help"}, missing).out;
    std::istringstream lines(commands.substr(commands.find("commands:")));
    std::string line;
    int named = 0;
    while (std::getline(lines, line)) {
        if (line.size() < 3 || line.rfind("  ", 0) != 0 || line[2] == ' ') continue;
        const std::string command = line.substr(2, line.find(' ', 2) - 2);
        EXPECT_TRUE(help.out.find(" " + command + ",") != std::string::npos ||
                    help.out.find(" " + command + ".") != std::string::npos)
            << command << " in\n" << help.out;
        ++named;
    }
    EXPECT_GE(named, 8) << commands;
    EXPECT_EQ(help.out.find('\r'), std::string::npos);
    RunResult version = run_binary("ogxmode", {"--version"}, missing);
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_EQ(version.out.rfind("ogxmode 1.03", 0), 0u) << version.out;
    RunResult sim_version = run_binary("ogxsim", {"--version"}, missing);
    EXPECT_EQ(sim_version.exit_code, 0);
    EXPECT_EQ(sim_version.out.rfind("ogxsim 1.03", 0), 0u) << sim_version.out;
    EXPECT_FALSE(fs::exists(missing));
    fs::remove_all(base);
}

}  // namespace
