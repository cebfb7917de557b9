// ogxmode on a real terminal: a detached 80 x 25 tmux session, keys sent to it, the pane read back.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <csignal>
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


class TmuxRun : public TmuxFixture {
protected:
    TmuxRun() : TmuxFixture("tmux") {}

    void start_session(const std::string& commands, int columns, int rows);
    std::string ogxmode();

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

// A shell command line run in a detached tmux session of the size given, then a pause that keeps
// the pane for reading.
void TmuxRun::start_session(const std::string& commands, int columns, int rows) {
    const std::string run = "export OGXMODE_MACHINE=" + quoted(machine_.string()) + "; " + commands + "; sleep 60";
    tmux("new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " -s run " +
         quoted(run));
}

std::string TmuxRun::ogxmode() { return quoted(binary("ogxmode")); }

// What a run leaves on the simulated screen stays in the terminal (rows up to the cursor), as DOS
// leaves it; what standard output already showed is not shown twice.
TEST_F(TmuxRun, TheFinalScreenStaysInTheTerminal) {
    start_session("printf '\\r' | " + ogxmode() + " TELL >/dev/null; " + ogxmode() + " TELL; " + ogxmode() +
                      " 132x43; echo \"run ended: $?\"; read pause; " + ogxmode() + "; echo \"menu ended: $?\"",
                  80, 25);
    std::string screen = wait_for("run ended:");
    ASSERT_NE(screen.find("run ended: 0"), std::string::npos) << screen;
    const size_t tell = screen.find("Current Video Mode");
    ASSERT_NE(tell, std::string::npos) << screen;
    EXPECT_EQ(screen.find("Current Video Mode", tell + 1), std::string::npos) << "shown once:\n" << screen;
    EXPECT_NE(screen.find("Quillon Orvanta GX PCI OGXMODE, Copyright"), std::string::npos)
        << "the banner of 132x43 stays:\n" << screen;
    tmux("send-keys -t run Enter");
    ASSERT_NE(wait_for("Exit Operation").find("Exit Operation"), std::string::npos);
    tmux("send-keys -t run Escape");
    screen = wait_for("menu ended: 0");
    ASSERT_NE(screen.find("menu ended: 0"), std::string::npos) << screen;
    const std::string after = screen.substr(screen.find("run ended: 0"));
    EXPECT_NE(after.find("Quillon Orvanta GX PCI OGXMODE, Copyright"), std::string::npos)
        << "the exit banner of the menu stays:\n" << screen;
    EXPECT_EQ(after.find("Exit Operation"), std::string::npos) << "the menu itself is gone:\n" << screen;
}

// 80 x 24: the menu shows (24 of its 25 rows) instead of a request for a larger terminal.
TEST_F(TmuxRun, AnEightyByTwentyFourTerminalShowsTheMenu) {
    start_session("printf '\\r' | " + ogxmode() + " TELL >/dev/null; " + ogxmode() + "; echo \"run ended: $?\"", 80,
                  24);
    std::string screen = wait_for("Exit Operation");
    EXPECT_NE(screen.find("Exit Operation"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("needs 80 x 24"), std::string::npos) << screen;
    tmux("send-keys -t run Escape");
    EXPECT_NE(wait_for("run ended: 0").find("run ended: 0"), std::string::npos);
}

// A terminal that cannot hold the view is refused with a message; scripted keys still work there.
TEST_F(TmuxRun, ADumbTerminalIsRefusedButScriptedKeysWork) {
    start_session("printf '\\r' | " + ogxmode() + " TELL >/dev/null; TERM=dumb " + ogxmode() +
                      "; echo \"refused: $?\"; printf '\\033' | TERM=dumb " + ogxmode() + "; echo \"scripted: $?\"",
                  80, 25);
    std::string screen = wait_for("scripted:");
    EXPECT_NE(screen.find("'dumb' cannot address the cursor"), std::string::npos) << screen;
    EXPECT_NE(screen.find("refused: 2"), std::string::npos) << screen;
    EXPECT_NE(screen.find("scripted: 0"), std::string::npos) << screen;
}

// A report on drive C: is named on standard error when that is a terminal (and only then).
TEST_F(TmuxRun, TheHostSaysWhereAReportLanded) {
    start_session("printf '\\r' | " + ogxmode() + " TELL >/dev/null; " + ogxmode() +
                      " VIP mine.txt; echo \"run ended: $?\"", 80, 25);
    std::string screen = wait_for("run ended:");
    EXPECT_NE(screen.find("wrote " + (machine_ / "drive_c" / "MINE.TXT").string().substr(0, 20)), std::string::npos)
        << screen;
    EXPECT_NE(screen.find("MINE.TXT"), std::string::npos) << screen;
    testing_support::RunResult piped = testing_support::run_binary("ogxmode", {"VIP", "other.txt"}, machine_);
    EXPECT_EQ(piped.exit_code, 0);
    EXPECT_EQ(piped.err.find("wrote"), std::string::npos) << piped.err;
}

// The DOS shell's banner keeps its attribute (1Fh: bright white on blue) on the host's terminal.
TEST_F(TmuxRun, TheShellBannerKeepsItsColours) {
    start_session("printf '\\r' | " + ogxmode() + " TELL >/dev/null; SHELL=/bin/sh " + ogxmode() +
                      "; echo \"run ended: $?\"", 80, 25);
    ASSERT_NE(wait_for("Exit Operation").find("Exit Operation"), std::string::npos);
    tmux("send-keys -t run C-d");
    std::string screen = wait_for("OGXMODE. ");
    std::string coloured = tmux("capture-pane -p -e -t run");
    const size_t at = coloured.find("OGXMODE. ");
    ASSERT_NE(at, std::string::npos) << coloured;
    const std::string line = coloured.substr(coloured.rfind('\n', at) + 1, at - coloured.rfind('\n', at));
    EXPECT_NE(line.find("44m"), std::string::npos) << "blue background: " << line;
    tmux("send-keys -t run exit Enter");
    tmux("send-keys -t run Escape");
    wait_for("run ended:");
}

// Ctrl-C at the DOS prompt of the shell (Ctrl-D) is DOS's: "^C" and a new prompt; a program run
// there is broken off through INT 23h and the prompt comes back. The run itself goes on.
TEST_F(TmuxRun, CtrlCAtTheDosPromptIsDosBreak) {
    start_session("printf '\\r' | " + ogxmode() + " TELL >/dev/null; " + ogxmode() + "; echo \"run ended: $?\"", 80, 25);
    ASSERT_NE(wait_for("Exit Operation").find("Exit Operation"), std::string::npos);
    tmux("send-keys -t run C-d");
    ASSERT_NE(wait_for("C:\\>").find("C:\\>"), std::string::npos) << pane();
    tmux("send-keys -t run dir C-c");
    std::string screen = wait_for("C:\\>dir^C\nC:\\>");
    EXPECT_NE(screen.find("C:\\>dir^C\nC:\\>"), std::string::npos) << screen;

    tmux("send-keys -t run OGXMODE Enter");
    ASSERT_NE(wait_for("Exit Operation").find("Exit Operation"), std::string::npos) << pane();
    tmux("send-keys -t run C-c");
    screen = "\n" + wait_for("C:\\>");   // the program's screen stays, with ^C and the prompt over it
    EXPECT_NE(screen.find("\n^C"), std::string::npos) << "the program run from the prompt is broken off:\n" << screen;
    EXPECT_NE(screen.find("\nC:\\>"), std::string::npos) << screen;

    tmux("send-keys -t run exit Enter");
    ASSERT_NE(wait_for("Exit Operation").find("Exit Operation"), std::string::npos) << pane();
    tmux("send-keys -t run Escape");
    screen = wait_for("run ended:");
    EXPECT_NE(screen.find("run ended: 0"), std::string::npos) << screen;
}

// A signal during a run (SIGINT, SIGTERM, SIGHUP) ends it with a message on standard error: the
// terminal is the shell's again (screen and modes), and nothing of the run is saved.
TEST_F(TmuxRun, AnEndingSignalGivesTheTerminalBackAndSavesNothing) {
    ASSERT_EQ(testing_support::run_binary("ogxmode", {"TELL"}, machine_, "\r").exit_code, 0);
    const fs::path pid_file = machine_.parent_path() / (machine_.filename().string() + ".pid");
    struct Case { int signal; const char* name; };
    const std::string server = socket_;
    for (const Case c : {Case{SIGINT, "INT"}, Case{SIGTERM, "TERM"}, Case{SIGHUP, "HUP"}}) {
        SCOPED_TRACE(c.name);
        socket_ = server + "-" + c.name;   // a server of its own: no race with the last one's ending
        const auto before = testing_support::directory_contents(machine_);
        // The shell's own modes for comparison, then ogxmode under the shell's process number.
        start_session("stty -g > " + quoted(pid_file.string() + ".stty") + "; sh -c 'echo $$ > " +
                          quoted(pid_file.string()) + "; exec " + ogxmode() + "'; echo \"run ended: $?\"; " +
                          "stty -g | cmp -s - " + quoted(pid_file.string() + ".stty") +
                          " && echo 'modes: same' || echo 'modes: changed'",
                      80, 25);
        ASSERT_NE(wait_for("Exit Operation").find("Exit Operation"), std::string::npos);
        // The MONITOR page, the second monitor chosen: the configuration changes in memory.
        tmux("send-keys -t run Right Down Enter");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::ifstream pid_in(pid_file);
        pid_t pid = 0;
        pid_in >> pid;
        ASSERT_GT(pid, 0);
        ASSERT_EQ(kill(pid, c.signal), 0);
        const std::string screen = wait_for("modes:");
        EXPECT_NE(screen.find("ogxmode: interrupted; the machine state is not saved"), std::string::npos) << screen;
        EXPECT_NE(screen.find("run ended: " + std::to_string(128 + c.signal)), std::string::npos) << screen;
        EXPECT_NE(screen.find("modes: same"), std::string::npos) << screen;
        EXPECT_EQ(screen.find("Exit Operation"), std::string::npos) << "the menu is gone:\n" << screen;
        EXPECT_TRUE(testing_support::directory_contents(machine_) == before) << "the machine is unchanged";
        tmux("kill-server");
        socket_ = server;
        fs::remove(pid_file);
        fs::remove(pid_file.string() + ".stty");
    }
}

}  // namespace
