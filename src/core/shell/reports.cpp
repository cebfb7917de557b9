// The command-line reports: usage, start mode, BIOS version, memory clock and file identifier.
#include "shell/reports.h"

#include "config/config.h"
#include "ui/config_save.h"
#include "hw/clock.h"
#include "hw/platform.h"
#include "records/resident_data.h"
#include "records/banners.h"
#include "shell/finish.h"
#include "records/run_state.h"
#include "ui/text.h"

namespace {

// Each string starts with its own line feed, so printing the strings one after another puts every
// option on a new line. The null pointer at the end is the only thing that stops the loop in
// report_usage and any caller of usage_text.
const char* const usage_lines[] = {
    "\n",
    "\nUsage: OGXMODE < option >",
    "\n       option: ?  , h             ; Help (this screen)",
    "\n               0  , 1  , 2  , 3",
    "\n               4  , 5  , 6  , 7",
    "\n               D  , E  , F  , 10",
    "\n               11 , 12 , 13 , VGA ; VGA mode #",
    "\n               54 , 132X43        ; 132 x 43 enhanced text mode",
    "\n               55 , 132X25        ; 132 x 25 enhanced text mode",
    "\n               80X25 , 80X25m     ; 80 x 25 text mode",
    "\n               40X25              ; 40 x 25 text mode",
    "\n               TELL               ; Check the current mode #",
    "\n               VERSION            ; Check the current BIOS Version",
    "\n               INFO  , VIP [Log]  ; Technical information viewer",
    "\n               MONITOR / -u       ; Load/Unload MONITOR TSR (~1K space)",
    "\n               MONO  , COLOR      ; Set Screen color",
    "\n               FIXED , 4FG",
    "\n               CTX   , 5FG        ; Select monitor",
    "\n",
    nullptr,
};

// Through the formatter: standard output is a text stream, its line feeds go out as CR LF.
void print_text(const char* text) { print("%s", text); }

}  // namespace

// Returns the same array that report_usage prints. A caller has to walk it until the null pointer,
// because no count is given.
const char* const* usage_text() { return usage_lines; }

// Ignores the argument. It first deals with a pending configuration save, then prints the report
// banner and every usage line, and ends the program with status 0.
void report_usage(const char*) {
    check_pending_save();
    print_text(banner_text(BANNER_REPORT_HEAD));
    for (const char* const* line = usage_lines; *line; ++line) print_text(*line);
    program_exit(0);
}

void report_mode(const char*) {
    check_pending_save();
    print_text(banner_text(BANNER_REPORT_HEAD));
    // start_mode is the mode get_mode reported when initialise_run_state ran, not whatever mode is
    // set now. With %.2X it prints at least two uppercase hex digits, so mode 3 prints "03h".
    print("\nCurrent Video Mode = %.2Xh\n", static_cast<unsigned>(run_state.start_mode));
    program_exit(0);
}

void report_version(const char*) {
    check_pending_save();
    print_text(banner_text(BANNER_REPORT_HEAD));
    // Prints the version string that run_state holds. Like the other banner reports, it ends with
    // program_exit(0) after the pending save check.
    print("\nROM found at C0000h, Version %s\n", run_state.bios_version);
    program_exit(0);
}

// Unlike the three reports above, this one and report_file_id skip check_pending_save and the
// banner, and they end through finish_program rather than program_exit.
void report_clock(const char*) {
    print("\nMCLK = %d MHz\n", static_cast<int>(clock_speed()));
    finish_program();
}

void report_file_id(const char*) {
    // %-4.4X prints at least four uppercase hex digits with leading zeros. For example, an
    // identifier of 0x1A prints as "001A".
    print("\nFile ID (Check-Sum) = %-4.4X\n", static_cast<unsigned>(read_file_id()));
    finish_program();
}

void set_memory_clock(const char* argument) {
    // Only the low 8 bits of the number are the key, as the clock table compares bytes.
    long mhz = text_to_long(argument);
    // Only the low byte is looked up. For example, an argument of 266 becomes 266 & 0xFF = 10, so
    // the table is searched for 10. A negative or non-numeric argument is masked the same way.
    if (!find_clock_word(static_cast<uint16_t>(static_cast<unsigned long>(mhz) & 0xFF))) {
        print("\nE R R O R: Did not find a matched MCLK.\n");
    } else {
        // The flag is set before save_configuration so that the stored block records the chosen
        // clock. The clock is programmed only after the save. On both paths the function ends in
        // finish_program.
        config_block().config_flags |= CONFIG_MCLK_SET;
        save_configuration();
        program_memory_clock();
    }
    finish_program();
}
