// COMMAND.COM at its prompt: the line editing keys, the prompt that PROMPT describes, the screen
// it leaves, the transcript the host receives, EXIT and the end of scripted input.
#include <regex>

#include "tests/sim_dos/dos_support.h"

namespace fs = std::filesystem;
using dos_test::DosTest;

namespace {

std::string ext(uint8_t scan) { return std::string(1, '\0') + static_cast<char>(scan); }
const std::string F1 = ext(0x3B), F3 = ext(0x3D), F6 = ext(0x40), LEFT = ext(0x4B), RIGHT = ext(0x4D),
                  HOME = ext(0x47), END = ext(0x4F), INS = ext(0x52), DEL = ext(0x53), ESC = "\x1B",
                  BS = "\b";

class CommandPromptTest : public DosTest {
protected:
    void SetUp() override {
        DosTest::SetUp();
        attach_host();
    }
    // Runs the prompt with the keys (EXIT appended); returns the transcript after the start text.
    std::string session(const std::string& keys) {
        host.output.clear();
        type(keys + "exit\r");
        EXPECT_EQ(machine.interactive_shell(), 0);
        EXPECT_TRUE(machine.keys.empty());
        const std::string start = "\r\nDOS Version 6.22\r\n\r\n";
        EXPECT_EQ(host.output.substr(0, start.size()), start);
        return host.output.substr(std::min(start.size(), host.output.size()));
    }
    // The screen's rows that hold text, trailing blanks cut.
    std::vector<std::string> screen() const {
        std::vector<std::string> rows;
        for (int r = 0; r < 25; ++r) {
            std::string row = row_text(r);
            row.erase(row.find_last_not_of(' ') + 1);
            rows.push_back(row);
        }
        while (!rows.empty() && rows.back().empty()) rows.pop_back();
        return rows;
    }
};

TEST_F(CommandPromptTest, EditingKeysMakeTheLineThatRuns) {
    struct Case { std::string keys; std::string line; };
    const Case cases[] = {
        {"echo abcX" + BS + "\r", "echo abc"},
        {"echo junk" + ESC + "echo ok\r", "echo ok"},
        {"echo ac" + LEFT + "b\r", "echo abc"},
        {"xecho hi" + HOME + DEL + "\r", "echo hi"},
        {"echo hi" + HOME + RIGHT + RIGHT + RIGHT + RIGHT + RIGHT + INS + "HI" + END + "!\r", "echo HI!"},
        {"echo hi" + LEFT + LEFT + BS + BS + BS + BS + BS + BS + BS + "\r", "hi"},
        {std::string("echo a\tb") + "\x7F" + "c\r", "echo a c"},
        {"\x01" "echo\x04 odd\r", "echo odd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(session(c.keys).substr(0, 4 + c.line.size() + 2), "C:\\>" + c.line + "\r\n");
    }
    // The screen shows what ran, with nothing of the edited-away text.
    machine.run_command("cls");
    session("echo abcdefgh" + LEFT + LEFT + LEFT + BS + BS + "\r");
    EXPECT_EQ(screen(), (std::vector<std::string>{"", "DOS Version 6.22", "", "C:\\>echo abcfgh", "abcfgh", "",
                                                  "C:\\>exit"}));
}

TEST_F(CommandPromptTest, TheLastLineIsTheTemplateOfTheNext) {
    std::string shown = session("echo hello\r" + F3 + "\r" + "ec" + F3 + BS + "p\r" + F1 + F1 + RIGHT + RIGHT + "\r");
    EXPECT_EQ(shown,
              "C:\\>echo hello\r\nhello\r\n\r\n"
              "C:\\>echo hello\r\nhello\r\n\r\n"
              "C:\\>echo hellp\r\nhellp\r\n\r\n"
              "C:\\>echo\r\nECHO is on\r\n\r\n"
              "C:\\>exit\r\n");
}

TEST_F(CommandPromptTest, ControlKeysAndScriptLineEnds) {
    // Ctrl-C drops the line; CR LF in a script is one Enter; an empty line gives a new prompt at once.
    EXPECT_EQ(session("echo no\x03" "echo a\r\necho b\n\r"),
              "C:\\>echo no^C\r\n"
              "C:\\>echo a\r\na\r\n\r\n"
              "C:\\>echo b\r\nb\r\n\r\n"
              "C:\\>\r\n"
              "C:\\>exit\r\n");
    // A line holds 126 characters: the rest rings the bell.
    unsigned bells = machine.bell_count;
    std::string shown = session("rem " + std::string(130, 'x') + "\r");
    EXPECT_EQ(shown, "C:\\>rem " + std::string(122, 'x') + "\r\n\r\nC:\\>exit\r\n");
    EXPECT_EQ(machine.bell_count - bells, 8u);
}

TEST_F(CommandPromptTest, PromptFollowsThePromptVariable) {
    fs::create_directories(drive() / "DOS" / "Sub");
    machine.run_command("cd dos\\sub");
    struct Case { const char* prompt; const char* shown; };
    const Case cases[] = {
        {"$P$G", "C:\\DOS\\Sub>"},
        {"$p$g", "C:\\DOS\\Sub>"},
        {"$N$G", "C>"},
        {"[$P]$_$$ $Q$L$B", "[C:\\DOS\\Sub]\r\n$ =<|"},
        {"$V$G", "DOS Version 6.22>"},
        {"x$Ay$", "xy"},
        {"ab$H$G", "ab\b \b>"},
        {"$e[0m$g", "\x1B[0m>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prompt);
        machine.run_command(std::string("prompt ") + c.prompt);
        std::string shown = session("");
        EXPECT_EQ(shown, std::string(c.shown) + "exit\r\n");
    }
    machine.run_command("prompt $T $D$G");
    EXPECT_TRUE(std::regex_match(session(""), std::regex("[ 12][0-9]:[0-5][0-9]:[0-5][0-9]\\.[0-9][0-9] "
                                                         "(Sun|Mon|Tue|Wed|Thu|Fri|Sat) [01][0-9]-[0-3][0-9]-"
                                                         "20[0-9][0-9]>exit\r\n")));
    // Without PROMPT the prompt is the directory and '>'; PROMPT typed at the prompt takes effect.
    machine.run_command("prompt");
    EXPECT_EQ(session("prompt $n$g\r"), "C:\\DOS\\Sub>prompt $n$g\r\n\r\nC>exit\r\n");
}

TEST_F(CommandPromptTest, ScreenKeepsItsOrderWhenTheLineScrollsIt) {
    machine.run_command("cls");
    // At the bottom row a long line scrolls the screen; editing it afterwards still finds it.
    std::string keys(30, '\r');
    keys += "echo " + std::string(90, 'y') + ESC + "echo " + std::string(100, 'z') + HOME + DEL + DEL + DEL + DEL +
            "ECHO" + "\r";
    session(keys);
    std::vector<std::string> rows = screen();
    // The Enter after EXIT on the bottom row has scrolled once more.
    ASSERT_EQ(rows.size(), 24u);
    EXPECT_EQ(rows[17], "C:\\>");
    EXPECT_EQ(rows[18], "C:\\>ECHO " + std::string(71, 'z'));
    EXPECT_EQ(rows[19], std::string(29, 'z'));
    EXPECT_EQ(rows[20], std::string(80, 'z'));
    EXPECT_EQ(rows[21], std::string(20, 'z'));
    EXPECT_EQ(rows[22], "");
    EXPECT_EQ(rows[23], "C:\\>exit");
    for (const std::string& row : rows) EXPECT_EQ(row.find('y'), std::string::npos) << row;
}

TEST_F(CommandPromptTest, CommandsRunAtThePromptAsOnACommandLine) {
    machine.run_command("cls");
    std::string shown = session("VER\rEcHo off\rcd dos\rset X=1 > NUL\rECHO\recho on\rcls\rcd\r");
    EXPECT_EQ(shown,
              "C:\\>VER\r\n\r\nDOS Version 6.22\r\n\r\n"
              "C:\\>EcHo off\r\n"
              "cd dos\r\n"
              "set X=1 > NUL\r\n"
              "ECHO\r\nECHO is off\r\n"
              "echo on\r\n\r\n"
              "C:\\DOS>cls\r\n"
              "C:\\DOS>cd\r\nC:\\DOS\r\n\r\n"
              "C:\\DOS>exit\r\n");
    // After CLS the prompt stands on the top row.
    EXPECT_EQ(screen(), (std::vector<std::string>{"C:\\DOS>cd", "C:\\DOS", "", "C:\\DOS>exit"}));
    std::string value;
    EXPECT_TRUE(machine.get_env("X", value));
    // COPY CON: lines typed until Ctrl-Z (or F6) become the file; COPY asks before it overwrites.
    machine.run_command("cd \\");
    shown = session("copy con NEW.TXT\rfirst\rsecond" + F6 + "\rcopy AUTOEXEC.BAT NEW.TXT\rx" + "n" +
                    "copy AUTOEXEC.BAT NEW.TXT /y\r");
    EXPECT_EQ(dos_test::slurp(drive() / "AUTOEXEC.BAT"), dos_test::slurp(drive() / "NEW.TXT"));
    EXPECT_NE(shown.find("C:\\>copy con NEW.TXT\r\nfirst\r\nsecond\x1A\r\n        1 file(s) copied\r\n"),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find("Overwrite NEW.TXT (Yes/No/All)?N\r\n        0 file(s) copied\r\n"), std::string::npos);
}

TEST_F(CommandPromptTest, CopyConKeepsItsLinesUntilTheEndMark) {
    session("copy con C:\\KEYS.TXT\rone\rtwo\x1A\r");
    EXPECT_EQ(dos_test::slurp(drive() / "KEYS.TXT"), "one\r\ntwo\x1A");
}

TEST_F(CommandPromptTest, EndOfScriptedInputEndsThePrompt) {
    type("echo never ends");
    EXPECT_THROW(machine.interactive_shell(), sim::KeySourceEnded);
    // Keys after EXIT stay for whoever reads next.
    type("exit\rafter");
    EXPECT_EQ(machine.interactive_shell(), 0);
    EXPECT_EQ(std::string(machine.keys.begin(), machine.keys.end()), "after");
}

}  // namespace
