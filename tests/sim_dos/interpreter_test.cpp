// The command interpreter: the command lines the program runs (set, type, del, mem, more, the
// diagnostics program, the nested interpreter), redirections, and hostile command text.
#include <set>

#include "sim/dos/dos.h"
#include "tests/sim_dos/dos_support.h"

namespace fs = std::filesystem;
using dos_test::DosTest;
using dos_test::slurp;
using dos_test::spit;

namespace {

class InterpreterTest : public DosTest {
protected:
    void SetUp() override {
        DosTest::SetUp();
        attach_host();
    }
    // Runs the line; returns what it showed on the console.
    std::string run(const std::string& line, int expected_status = 0) {
        host.output.clear();
        EXPECT_EQ(machine.run_command(line), expected_status) << line;
        return host.output;
    }
    // Runs the line whatever its status; returns what it showed on the console.
    std::string shown(const std::string& line) {
        host.output.clear();
        machine.run_command(line);
        return host.output;
    }
};

TEST_F(InterpreterTest, ReportStepsAppendToTheFile) {
    spit(drive() / "REP.TXT", "head\r\n");
    spit(drive() / "PART.TXT", "part one\r\n\x1A" "after the end mark");
    EXPECT_EQ(run("set >> REP.TXT"), "");
    EXPECT_EQ(run("type PART.TXT >> rep.txt"), "");
    EXPECT_EQ(run("type C:\\autoexec.bat>>REP.TXT"), "");
    EXPECT_EQ(slurp(drive() / "REP.TXT"),
              "head\r\nPATH=C:\\;C:\\DOS\r\nCOMSPEC=C:\\COMMAND.COM\r\nPROMPT=$P$G\r\n"
              "part one\r\n" + slurp(drive() / "AUTOEXEC.BAT"));

    // An end-of-file mark closing the file is written over, as COMMAND.COM appends.
    spit(drive() / "Z.TXT", "one\x1A");
    run("echo two>>Z.TXT");
    EXPECT_EQ(slurp(drive() / "Z.TXT"), "onetwo\r\n");
    // '>' replaces.
    run("echo fresh > Z.TXT");
    EXPECT_EQ(slurp(drive() / "Z.TXT"), "fresh\r\n");
}

TEST_F(InterpreterTest, OutputGoesOntoTheScreenAndClsClearsIt) {
    machine.console_write("\r\nab\tc\r\n", 8, true);
    EXPECT_EQ(host.output, "\r\nab\tc\r\n");
    bool found = false;
    for (int row = 0; row < 25; ++row) found = found || row_text(row).rfind("ab      c ", 0) == 0;
    EXPECT_TRUE(found);
    run("cls");
    for (int row = 0; row < 25; ++row) EXPECT_EQ(row_text(row), std::string(80, ' ')) << row;
    EXPECT_EQ(machine.read16(0x0040, 0x0050), 0);   // cursor home
}

TEST_F(InterpreterTest, SetChangesTheEnvironment) {
    run("set Foo=bar baz");
    std::string value;
    ASSERT_TRUE(machine.get_env("FOO", value));
    EXPECT_EQ(value, "bar baz");
    EXPECT_NE(run("set").find("FOO=bar baz\r\n"), std::string::npos);
    run("set FOO=");
    EXPECT_FALSE(machine.get_env("FOO", value));
    EXPECT_EQ(run("set " + std::string(600, 'X') + "=1", 1), "Out of environment space\r\n");
    EXPECT_EQ(run("set JUSTANAME", 1), "Syntax error\r\n");
}

TEST_F(InterpreterTest, DelAndItsErrorsThroughTheRedirection) {
    spit(drive() / "INFO.LOG", "x");
    EXPECT_EQ(run("del INFO.LOG >nul"), "");
    EXPECT_FALSE(fs::exists(drive() / "INFO.LOG"));
    EXPECT_EQ(run("del INFO.LOG", 1), "File not found - INFO.LOG\r\n");
    EXPECT_EQ(run("del INFO.LOG >NUL", 1), "");   // the message went to NUL with the output
    EXPECT_FALSE(fs::exists(drive() / "NUL"));
    EXPECT_FALSE(fs::exists(drive() / "nul"));

    spit(drive() / "RO.TXT", "x");
    fs::permissions(drive() / "RO.TXT", fs::perms::owner_read);
    EXPECT_EQ(run("del RO.TXT", 1), "Access denied - RO.TXT\r\n");
    EXPECT_TRUE(fs::exists(drive() / "RO.TXT"));
    EXPECT_EQ(run("type", 1), "Required parameter missing\r\n");
}

TEST_F(InterpreterTest, MorePagesTheScreenAndWaitsForAKey) {
    std::string text;
    for (int i = 1; i <= 30; ++i) text += "line " + std::to_string(i) + "\r\n";
    spit(drive() / "INFO.LOG", text);
    host.batches = {"x"};
    std::string shown = run("type INFO.LOG|more");
    EXPECT_TRUE(machine.keys.empty());   // the key was taken
    size_t prompt = shown.find("-- More --");
    ASSERT_NE(prompt, std::string::npos);
    EXPECT_EQ(shown.substr(0, prompt), text.substr(0, text.find("line 25")));
    EXPECT_EQ(shown.find("-- More --", prompt + 1), std::string::npos);
    EXPECT_NE(shown.find("line 30\r\n"), std::string::npos);
    // The prompt was on the simulated screen too.
    bool on_screen = false;
    for (int row = 0; row < 25; ++row) on_screen = on_screen || row_text(row).rfind("-- More --  ", 0) == 0;
    EXPECT_TRUE(on_screen);

    // Scripted input that ends at the prompt ends the run.
    host.batches.clear();
    EXPECT_THROW(machine.run_command("more < INFO.LOG"), sim::KeySourceEnded);
    // Short text needs no key.
    spit(drive() / "SHORT.TXT", "a\r\nb\r\n");
    EXPECT_EQ(run("type SHORT.TXT | more"), "a\r\nb\r\n");
}

TEST_F(InterpreterTest, UnknownCommandsAndHostileTextTouchNothing) {
    auto before = [&] {
        std::set<std::string> out;
        for (auto& e : fs::recursive_directory_iterator(dir)) out.insert(e.path().string());
        return out;
    }();
    struct Case { const char* line; const char* shown; };
    const Case cases[] = {
        {"frobnicate", "Bad command or file name\r\n"},
        {"rm -rf ~", "Bad command or file name\r\n"},
        {"$(touch pwned)", "Bad command or file name\r\n"},
        {"`touch pwned`", "Bad command or file name\r\n"},
        {"sh -c 'touch pwned'", "Bad command or file name\r\n"},
        {"type a; rm -rf ~", "Too many parameters - rm\r\n"},
        {"type ..\\..\\etc\\passwd", "Path not found - ..\\..\\etc\\passwd\r\n"},
        {"type /etc/passwd", "Path not found - /etc/passwd\r\n"},
        {"type $(id)", "File not found - $(id)\r\n"},
        {"del ..\\*.*", "Path not found - ..\\*.*\r\n"},
        {"copy AUTOEXEC.BAT ..\\X.BAT", "Path not found - ..\\X.BAT\r\n        0 file(s) copied\r\n"},
        {"copy ..\\*.* X", "Path not found - ..\\*.*\r\n        0 file(s) copied\r\n"},
        {"ren AUTOEXEC.BAT ..\\X", "Invalid parameter - ..\\X\r\n"},
        {"md ..\\OUT", "Unable to create directory\r\n"},
        {"dir ..", "Path not found\r\n"},
        {"cd ..\\..", "Invalid directory\r\n"},
        {"set > ..\\ESCAPE.TXT", "File creation error\r\n"},
        {"echo x > /tmp/pwned", "File creation error\r\n"},
        {"type AUTOEXEC.BAT < ..\\x", "File not found\r\n"},
        {"echo x |", "Syntax error\r\n"},
        {"echo x >", "Syntax error\r\n"},
        {"D:", "Invalid drive\r\n"},
        {"AUTOEXEC", "Bad command or file name\r\n"},
        {"CONFIG.SYS", "Bad command or file name\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.line, 1), c.shown) << c.line;
    auto after = [&] {
        std::set<std::string> out;
        for (auto& e : fs::recursive_directory_iterator(dir)) out.insert(e.path().string());
        return out;
    }();
    EXPECT_EQ(after, before);
}

TEST_F(InterpreterTest, MemReportsTheArena) {
    std::string shown = run("mem");
    EXPECT_NE(shown.find("    655360 bytes total conventional memory\r\n"), std::string::npos);
    uint32_t largest = dos(0x4800, 0xFFFF).bx * 16u;
    char line[80];
    std::snprintf(line, sizeof line, "%10u largest executable program size\r\n", largest);
    EXPECT_NE(shown.find(line), std::string::npos) << shown;
    // A block the program takes is used memory.
    dos(0x4800, 0x1000);
    std::snprintf(line, sizeof line, "%10u largest executable program size\r\n", largest - 0x10010);
    EXPECT_NE(run("mem").find(line), std::string::npos);
}

// The diagnostics program is a program like any other: typed at the prompt or started by EXEC it
// runs on the CPU, shows each mode's test screen and moves on at a key (or after about a second).
TEST_F(InterpreterTest, DiagnosticsProgramRunsLikeAnyProgram) {
    auto keys = [this](int n) {
        for (int i = 0; i < n; ++i) machine.keys.push_back(' ');
    };
    keys(1);
    EXPECT_EQ(shown("OGXDIAG MONO >nul"), "");
    EXPECT_TRUE(machine.keys.empty()) << "the key moved the test on";
    EXPECT_EQ(machine.read8(0, 0x449), 0x07);
    EXPECT_EQ(row_text(0, 0xB000).substr(0, 21), "80x25 monochrome text") << "the test screen's title";
    EXPECT_EQ(row_text(2, 0xB000).substr(0, 4), std::string("\0 \x01 ", 4)) << "its character table";

    keys(15);
    const std::string colour = shown("ogxdiag.exe COLOR");
    EXPECT_NE(colour.find("Mode 013h  320x200 256 colours    passed\r\n"), std::string::npos) << colour;
    keys(15);
    host.output.clear();
    EXPECT_EQ(machine.exec_program("C:\\OGXDIAG.EXE", " color"), 0);
    EXPECT_EQ(host.output, colour) << "EXEC runs the same program";
    EXPECT_EQ(machine.read8(0, 0x449), 0x03);

    EXPECT_EQ(run("OGXDIAG BOGUS", 1), "Usage: OGXDIAG MONO | COLOR | EXT\r\n");
    fs::remove(drive() / "OGXDIAG.EXE");
    EXPECT_EQ(run("OGXDIAG MONO >nul", 1), "Bad command or file name\r\n");
}

TEST_F(InterpreterTest, CommandComRunsTheNestedInterpreter) {
    fs::create_directory(drive() / "Work");
    machine.run_command("cd work");
    // Without "/C" the nested interpreter prompts until EXIT; an EXIT of a "/C" line inside it
    // ends only that line.
    type("command /c exit\rcd\rexit\r");
    EXPECT_EQ(run("C:\\COMMAND.COM"), "\r\nDOS Version 6.22\r\n\r\nC:\\Work>command /c exit\r\n"
                                       "\r\nC:\\Work>cd\r\nC:\\Work\r\n\r\nC:\\Work>exit\r\n");
    EXPECT_TRUE(machine.keys.empty());
    // Found along PATH from any directory; "/C" runs one command line.
    EXPECT_EQ(run("command /c echo hi > HI.TXT"), "");
    EXPECT_EQ(slurp(drive() / "Work" / "HI.TXT"), "hi\r\n");
    // Interpreters inside interpreters end at a depth DOS's memory would not hold.
    EXPECT_EQ(run(std::string("command /c ") + "command /c command /c command /c command /c command /c "
                  "command /c command /c command /c echo deep", 1), "Out of memory\r\n");
}

}  // namespace
