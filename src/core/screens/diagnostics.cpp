// The diagnostics launcher (F9) and the DOS shell (Ctrl-D).
#include "screens/diagnostics.h"

#include "records/config_block.h"
#include "hw/dos.h"
#include "hw/modes.h"
#include "hw/platform.h"
#include "records/resident_data.h"
#include "records/run_state.h"
#include "ui/keyboard.h"
#include "ui/screen.h"
#include "ui/command_interpreter.h"
#include "ui/text.h"
#include "ui/window.h"

namespace {

void test_mono() { run_diagnostics("MONO"); }
void test_colour() { run_diagnostics("COLOR"); }
void test_extended() { run_diagnostics("EXT"); }

const char* const info_mono[] = {"VGA Monochrome test", nullptr};
const char* const info_colour[] = {"VGA Color test", nullptr};
const char* const info_extended[] = {"Extended VGA modes test", nullptr};

constexpr const char* LABEL_MONO = " .Test VGA Monochrome Modes ";
constexpr const char* LABEL_COLOUR = " .Test VGA Color Modes      ";
constexpr const char* LABEL_EXTENDED = " .Test Extended VGA Modes   ";
constexpr const char* HELP_MONO = " This option enables diagnostics for VGA Monochrome Modes";
constexpr const char* HELP_COLOUR = " This option enables diagnostics for VGA Color Modes";
constexpr const char* HELP_EXTENDED = " This option enables diagnostics for Extended VGA Modes";

}  // namespace

MenuItem diagnostics_three[4] = {
    {13, 12, 2, 1, 2, 1, LABEL_MONO, 0, HELP_MONO, info_mono, test_mono, &popup_list},
    {14, 12, 0, 2, 0, 2, LABEL_COLOUR, 0, HELP_COLOUR, info_colour, test_colour, &popup_list},
    {15, 12, 1, 0, 1, 0, LABEL_EXTENDED, 0, HELP_EXTENDED, info_extended, test_extended, &popup_list},
    {-1, 0, 0, 0, 0, 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr},
};

MenuItem diagnostics_two[3] = {
    {13, 12, 1, 1, 1, 1, LABEL_COLOUR, 0, HELP_COLOUR, info_colour, test_colour, &popup_list},
    {14, 12, 0, 0, 0, 0, LABEL_EXTENDED, 0, HELP_EXTENDED, info_extended, test_extended, &popup_list},
    {-1, 0, 0, 0, 0, 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr},
};

void diagnostics_menu() {
    // The start-up chooses the list; before it has, the list without the monochrome test is used.
    MenuItem* list = run_state.diagnostics_list ? run_state.diagnostics_list : diagnostics_two;
    diagnostics_open = true;
    int16_t selected = 0;
    if (open_window(9, 10, 36, 8, 14, 1, 2, 1, "Video Adapter Diagnostics") < 0) {
        // Without its window the menu is not shown; no window of another owner is closed.
        diagnostics_open = false;
        return;
    }
    draw_menu(list);
    uint16_t key;
    do {
        key = menu_select(list, &selected);
        if (key == KEY_ENTER && list[selected].action) list[selected].action();
    } while (key != KEY_ESC);
    close_window(1);
    diagnostics_open = false;
}

void run_diagnostics(const char* test) {
    // The program must be there and writable; it is only looked for in the current directory.
    uint16_t handle = 0;
    if (dos_open("OGXDIAG.EXE", DOS_READ_WRITE, &handle) != 0) {
        error_box("!  E R R O R  !", "Can't open file 'OGXDIAG.EXE'. Aborting");
        return;
    }
    dos_close(handle);

    char command[80];
    const char* prefix = "OGXDIAG ";
    const char* suffix = " >nul";
    if (!test || size_t(text_length(prefix)) + text_length(test) + text_length(suffix) >= sizeof command)
        return;
    format(command, sizeof command, "%s%s%s", prefix, test, suffix);

    // Nothing could bring the menu back without the saved screen, so the program is not run then.
    if (save_screen() != 0) {
        beep();
        return;
    }
    run_command(command);
    set_text_mode(config_block().config_flags);
    restore_screen();
}

void dos_shell() {
    if (require_command_interpreter() != 0) return;
    // The screen is held elsewhere or no memory is left: the shell could not bring it back.
    if (save_screen() != 0) {
        beep();
        return;
    }

    uint8_t row = 0, column = 0;
    get_cursor(&row, &column);
    CursorState cursor{};
    get_cursor_state(&cursor);

    // The current drive and its directory as a full path ("C:\DIR").
    uint8_t drive = dos_get_drive();
    char directory[81];
    char sub[64] = {};
    bool have_directory = dos_get_directory(static_cast<uint8_t>(drive + 1), sub) == 0;
    sub[sizeof sub - 1] = 0;
    format(directory, sizeof directory, "%c:\\%s", 'A' + drive, sub);

    run_command("cls");
    set_line_cursor();
    show_banner_centred(0, " \xFE Type EXIT and press ENTER to quit this DOS Shell and return to OGXMODE. \xFE ");
    run_command(shell_path);

    dos_set_drive(drive);
    if (have_directory) dos_change_directory(directory);
    // The text mode is set before the cursor is put back: a mode set resets the cursor.
    set_text_mode(config_block().config_flags);
    restore_screen();
    set_cursor_shape_word(static_cast<uint16_t>(cursor.first_line * 256 + cursor.last_line));
    set_cursor(row, column);
}
