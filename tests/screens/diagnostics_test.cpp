// The diagnostics menu (F9), the DOS shell (Ctrl-D) and the search for the command interpreter.
#include "tests/screens/screens_fixture.h"

#include "hw/dos.h"

namespace screens_test {
namespace {

using DiagnosticsTest = ScreensTest;

int diagnostics_runs = 0;
void counted_diagnostics_menu() {
    ++diagnostics_runs;
    diagnostics_menu();
}

TEST_F(DiagnosticsTest, F9InsideTheMenuDoesNothingAndWorksAgainAfterEsc) {
    diagnostics_runs = 0;
    diagnostics_plug = counted_diagnostics_menu;
    paint_screen();
    Screen before = snapshot();
    int16_t selected = 0;
    // F9 opens the menu, F9 inside it is ignored, Esc closes it; the same again; Esc leaves the page.
    type(F9 + F9 + ESC + F9 + ESC + ESC);
    EXPECT_EQ(menu_select(text_items, &selected), KEY_ESC);
    EXPECT_EQ(diagnostics_runs, 2);
    EXPECT_FALSE(diagnostics_open);
    EXPECT_EQ(window_depth(), 0);
    Screen after = snapshot();
    // Only the focused item's help line on row 19 and its label differ from the painted screen.
    for (int r = 0; r < 25; ++r)
        if (r != 19 && r != 7) {
            for (int c = 0; c < 80; ++c) EXPECT_EQ(after[r * 80 + c], before[r * 80 + c]) << r << "," << c;
        }
}

TEST_F(DiagnosticsTest, MenuShowsTheListChosenAtStart) {
    struct Case { MenuItem* list; std::string rows[3]; } cases[] = {
        {diagnostics_three,
         {" .Test VGA Monochrome Modes ", " .Test VGA Color Modes      ", " .Test Extended VGA Modes   "}},
        {diagnostics_two, {" .Test VGA Color Modes      ", " .Test Extended VGA Modes   ", ""}},
    };
    for (Case& c : cases) {
        run_state.diagnostics_list = c.list;
        type(UP);   // from the first item, Up wraps round to the last
        ASSERT_TRUE(stops_waiting([] { diagnostics_menu(); }));
        EXPECT_TRUE(diagnostics_open);
        EXPECT_NE(row_text(11).find("Video Adapter Diagnostics"), std::string::npos);
        for (int i = 0; i < 3; ++i) {
            if (c.rows[i].empty()) continue;
            EXPECT_EQ(row_text(13 + i).substr(12, c.rows[i].size()), c.rows[i]);
        }
        int last = c.list == diagnostics_three ? 15 : 14;
        EXPECT_EQ(cell(12, last) >> 8, ATTR_HIGHLIGHT);
        while (close_window(1) == 0) {}
        diagnostics_open = false;
    }
}

TEST_F(DiagnosticsTest, RunningATestComesBackToTheSameScreenInTextMode) {
    paint_screen();
    Screen before = snapshot();
    type(repeat(" ", 15));   // a key moves each of the 15 test screens on
    run_diagnostics("COLOR");
    EXPECT_EQ(machine.read8(0, 0x449), 3);
    EXPECT_TRUE(same_screen(snapshot(), before));
}

TEST_F(DiagnosticsTest, MissingOrReadOnlyProgramShowsTheErrorBox) {
    for (bool read_only : {true, false}) {
        if (read_only) make_read_only("OGXDIAG.EXE");
        else fs::remove(drive() / "OGXDIAG.EXE");
        ASSERT_TRUE(stops_waiting([] { run_diagnostics("EXT"); }));
        EXPECT_NE(row_text(11).find("!  E R R O R  !"), std::string::npos);
        EXPECT_NE(row_text(13).find("Can't open file 'OGXDIAG.EXE'. Aborting"), std::string::npos);
        close_window(1);
    }
}

TEST_F(DiagnosticsTest, InterpreterSearchFollowsPathAndRemembersTheFind) {
    fs::remove(drive() / "COMMAND.COM");
    write_file("UTIL/COMMAND.COM", "interpreter");
    set_env("PATH", "C:\\DOS;C:\\UTIL\\");

    EXPECT_EQ(find_command_interpreter(), 0);
    EXPECT_STREQ(shell_path, "C:\\UTIL\\COMMAND.COM");

    set_env("PATH", "C:\\DOS");   // the remembered file is tried first
    EXPECT_EQ(find_command_interpreter(), 0);
    EXPECT_STREQ(shell_path, "C:\\UTIL\\COMMAND.COM");
}

TEST_F(DiagnosticsTest, InterpreterSearchFallsBackToTheCurrentDirectory) {
    fs::remove(drive() / "COMMAND.COM");
    write_file("UTIL/COMMAND.COM", "interpreter");
    set_env("PATH", ";C:\\DOS;;C:\\NOWHERE\\");
    ASSERT_EQ(dos_change_directory("C:\\UTIL"), 0);
    EXPECT_EQ(find_command_interpreter(), 0);
    EXPECT_STREQ(shell_path, "COMMAND.COM");
}

TEST_F(DiagnosticsTest, NoInterpreterDisablesTheShell) {
    fs::remove(drive() / "COMMAND.COM");
    set_env("PATH", "C:\\DOS");
    EXPECT_EQ(find_command_interpreter(), -1);
    EXPECT_STREQ(shell_path, "C:\\COMMAND.COM");

    type(ENTER);
    EXPECT_EQ(require_command_interpreter(), -1);
    ASSERT_TRUE(stops_waiting([] { dos_shell(); }));
    EXPECT_NE(row_text(11).find("F U N C T I O N   D I S A B L E D"), std::string::npos);
    EXPECT_NE(row_text(13).find("Error setting in system PATH or COMSPEC."), std::string::npos);
}

TEST_F(DiagnosticsTest, LongPathElementsAreNeverShortened) {
    fs::remove(drive() / "COMMAND.COM");
    write_file("A/COMMAND.COM", "interpreter");
    // An element too long for the name buffer, then "C:\AB" cut by the PATH buffer (512 bytes)
    // so that it would name C:\A.
    std::string path = "C:\\" + std::string(300, 'X') + ";" + std::string(203, ';') + "C:\\AB";
    ASSERT_EQ(path.size(), 512u);
    set_env("PATH", path);
    EXPECT_EQ(find_command_interpreter(), -1);
    set_env("PATH", std::string(300, ';') + "C:\\A");
    EXPECT_EQ(find_command_interpreter(), 0);
    EXPECT_STREQ(shell_path, "C:\\A\\COMMAND.COM");
}

// The keys typed at the DOS shell's prompt, and the screen as the first key wait shows it.
struct ShellKeys : sim::HostLink {
    std::string keys;
    std::string first_screen;   // 25 rows of 80 characters
    std::string output;
    sim::Machine* machine = nullptr;
    bool pump_keys(bool) override {
        if (keys.empty()) return false;
        if (first_screen.empty())
            for (int i = 0; i < 80 * 25; ++i)
                first_screen.push_back(static_cast<char>(machine->read16(0xB800, static_cast<uint16_t>(i * 2)) & 0xFF));
        for (char c : keys) machine->keys.push_back(static_cast<uint8_t>(c));
        keys.clear();
        return true;
    }
    void console_output(const char* text, size_t length, bool) override { output.append(text, length); }
};

TEST_F(DiagnosticsTest, DosShellComesBackToTheSameScreenCursorAndDirectory) {
    ShellKeys user;
    user.machine = &machine;
    user.keys = "cd \\\rogxdiag ext >nul\r" + std::string(6, ' ') + "echo done\rEXIT\r";   // a key for each test screen
    machine.host = &user;
    ASSERT_EQ(dos_change_directory("C:\\DOS"), 0);
    paint_screen();
    set_cursor(12, 34);
    set_cursor_shape(2, 5);
    Screen before = snapshot();

    dos_shell();

    // The banner on the top row, then the simulated COMMAND.COM's prompt in the directory of the
    // program; EXIT came back here.
    ASSERT_EQ(user.first_screen.size(), 80u * 25);
    EXPECT_NE(user.first_screen.substr(0, 80).find(
                  "\xFE Type EXIT and press ENTER to quit this DOS Shell and return to OGXMODE. \xFE"),
              std::string::npos);
    EXPECT_EQ(user.first_screen.substr(3 * 80, 10), "C:\\DOS>   ");
    EXPECT_NE(user.output.find("C:\\>echo done\r\ndone\r\n\r\nC:\\>EXIT\r\n"), std::string::npos) << user.output;
    EXPECT_TRUE(machine.keys.empty());
    char directory[64] = {};
    ASSERT_EQ(dos_get_directory(0, directory), 0);
    EXPECT_STREQ(directory, "DOS");
    EXPECT_EQ(machine.read8(0, 0x449), 3);
    EXPECT_TRUE(same_screen(snapshot(), before));
    CursorState cursor{};
    get_cursor_state(&cursor);
    EXPECT_EQ(cursor.row, 12);
    EXPECT_EQ(cursor.column, 34);
    EXPECT_EQ(cursor.first_line, 2);
    EXPECT_EQ(cursor.last_line, 5);
}

TEST_F(DiagnosticsTest, CtrlDOpensTheShellWhereverAKeyIsAwaited) {
    ShellKeys user;
    user.machine = &machine;
    user.keys = CTRL_D + "exit\ry";
    machine.host = &user;
    EXPECT_EQ(read_key(), 'y');
    EXPECT_NE(user.output.find("C:\\>exit\r\n"), std::string::npos) << user.output;
}

TEST_F(DiagnosticsTest, EndOfInputAtTheShellPromptEndsTheRun) {
    ShellKeys user;
    user.machine = &machine;
    user.keys = CTRL_D + "ver\r";
    machine.host = &user;
    EXPECT_THROW(read_key(), sim::KeySourceEnded);
}

}  // namespace
}  // namespace screens_test
