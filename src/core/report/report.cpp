// The information report: board, configured monitor and modes, DOS system. The program writes its
// own sections; DOS commands append the environment, the start-up files and the memory listing.
#include "report/report.h"

#include "records/config_block.h"
#include "hw/board.h"
#include "hw/dos.h"
#include "hw/modes.h"
#include "hw/platform.h"
#include "records/resident_data.h"
#include "ui/command_interpreter.h"
#include "records/run_state.h"
#include "timing/tables.h"
#include "ui/keyboard.h"
#include "ui/screen.h"
#include "ui/text.h"
#include "ui/window.h"

namespace {

constexpr const char* DEFAULT_NAME = "INFO.LOG";
constexpr uint16_t NAME_LIMIT = 159;

char report_file[NAME_LIMIT + 1];
uint16_t report_handle = 0;
bool report_open = false;

char line[256];                       // formatted lines and command lines
char out_chunk[128];                  // text with its line feeds turned into CR LF

enum class Outcome { Written, NoInterpreter, NotCreated };

ReportFailure failure;

void open_error(ReportRefusal why, const char* name, uint16_t dos_error = 0) {
    failure.why = why;
    failure.name = name;
    failure.dos_error = dos_error;
    print("\n OPEN OUTPUT File ERROR !\n");
}
void write_error() { print("\n WRITE File ERROR !\n"); }

// A report name also goes into the command lines that append to the file. Characters that the
// command interpreter would read as a separator or a redirection would make those commands name
// another file, so such names are refused like a name that cannot be created.
bool usable_name(const char* name) {
    uint16_t length = text_length(name);
    if (length == 0 || length > NAME_LIMIT) return false;
    for (uint16_t i = 0; i < length; ++i) {
        uint8_t c = static_cast<uint8_t>(name[i]);
        if (c < 0x20 || c == 0x7F) return false;
        switch (c) {
        case ' ': case '"': case '<': case '>': case '|': case ',': case ';': case '=': case '&':
            return false;
        default:
            break;
        }
    }
    return true;
}

// The report never replaces the program's own file (its configuration block is in there), under
// whatever spelling: both names are compared as DOS makes them.
bool names_the_program(const char* name) {
    static char report_name[128];
    static char program_name[128];
    if (dos_truename(name, report_name) != 0) return false;   // no such path: the create fails too
    if (dos_truename(run_state.program_path, program_name) != 0) return false;
    return text_equal(report_name, program_name);
}

void close_report() {
    if (report_open) dos_close(report_handle);
    report_open = false;
}

// Reopens the report file at its end. On failure the program's own lines of the next section are
// dropped (reported once); the DOS commands still append theirs.
void reopen_report() {
    close_report();
    uint16_t handle = 0;
    if (dos_open(report_file, DOS_READ_WRITE, &handle) != 0) {
        write_error();
        return;
    }
    uint32_t position = 0;
    if (dos_seek(handle, DOS_SEEK_END, 0, &position) != 0) {
        dos_close(handle);
        write_error();
        return;
    }
    report_handle = handle;
    report_open = true;
}

// Runs prefix + report file name; a command that would not fit the line is not run at all.
void run_on_report(const char* prefix) {
    if (size_t(text_length(prefix)) + text_length(report_file) >= sizeof line) return;
    format(line, sizeof line, "%s%s", prefix, report_file);
    run_command(line);
}

void write_lines(const char* const* texts) {
    for (; *texts; ++texts) report_write(*texts);
}

void write_configured_modes(uint8_t monitor) {
    uint8_t count = monitor <= REPORT_ALL_MONITOR ? monitor_report_count[monitor] : 0;
    if (count > SELECTABLE_MODE_COUNT) count = SELECTABLE_MODE_COUNT;
    for (uint8_t m = 0; m < count; ++m) {
        const char* prefix = report_prefix(m);
        if (!prefix) continue;
        const TimingEntry& entry = timing_entry(m);
        if (monitor != REPORT_ALL_MONITOR && !entry.listed()) continue;
        uint8_t choices = 0;
        const TimingChoice* list = timing_choices(m, &choices);
        // A damaged entry may name a choice its resolution does not have.
        const char* timing = (list && entry.choice() < choices) ? list[entry.choice()].report_name
                                                                 : " unknown timing ";
        format(line, sizeof line, "%s %s %s", prefix, timing, polarity_report_text[entry.polarity()]);
        report_write(line);
    }
}

Outcome produce_report(const char* name) {
    if (require_command_interpreter() != 0) return Outcome::NoInterpreter;

    uint16_t handle = 0;
    bool have_autoexec = dos_open("C:\\AUTOEXEC.BAT", DOS_READ_WRITE, &handle) == 0;
    if (have_autoexec) dos_close(handle);
    bool have_config_sys = dos_open("C:\\CONFIG.SYS", DOS_READ_WRITE, &handle) == 0;
    if (have_config_sys) dos_close(handle);

    bool default_name = !name || name[0] == 0;
    if (default_name) name = DEFAULT_NAME;
    failure = ReportFailure{};
    if (!usable_name(name)) {
        open_error(ReportRefusal::Name, name);
        return Outcome::NotCreated;
    }
    text_copy(report_file, sizeof report_file, name);
    close_report();
    if (names_the_program(report_file)) {
        open_error(ReportRefusal::ProgramFile, report_file);
        return Outcome::NotCreated;
    }
    if (uint16_t error = dos_create(report_file, &report_handle)) {
        open_error(ReportRefusal::Create, report_file, error);
        return Outcome::NotCreated;
    }
    report_open = true;

    const ConfigBlock& block = config_block();
    report_write("Video Information Program Version 1.03  (C) 1994 Quillon Technology Inc.");
    static const char* const vga_head[] = {"\n+---------------------+", "\n|  VGA Configuration  |",
                                           "\n+---------------------+", nullptr};
    write_lines(vga_head);
    format(line, sizeof line, "\nQuillon %s", board_name(run_state.bus));
    report_write(line);
    format(line, sizeof line, "\nWith %s Video Display Memory installed", memory_name(run_state.memory_mb));
    report_write(line);
    format(line, sizeof line, "\nROM found at C0000h, Version %s", run_state.bios_version);
    report_write(line);
    format(line, sizeof line, "\n%s DAC on board", dac_name(run_state.dac_type));
    report_write(line);
    report_write("\n");
    report_write("\n");

    static const char* const power_up_head[] = {"\n+-----------------------------------------+",
                                                "\n|  Video Power-up Configuration           |",
                                                "\n+-----------------------------------------+", nullptr};
    write_lines(power_up_head);
    report_write("\nConfigured Monitor: ");
    report_write(block.monitor_index <= REPORT_ALL_MONITOR ? monitor_report_name[block.monitor_index]
                                                           : "Unknown Monitor");
    report_write("\nConfigured video modes:");
    write_configured_modes(block.monitor_index);
    format(line, sizeof line, "\n%s Bus operation", "32-Bit");
    report_write(line);
    format(line, sizeof line, "\nSystem Bus is %s", bus_name(run_state.bus));
    report_write(line);
    report_write("\n");
    report_write("\n");

    static const char* const system_head[] = {"\n+----------------------+", "\n|  System Information  |",
                                              "\n+----------------------+", nullptr};
    write_lines(system_head);
    uint16_t version = dos_version();
    format(line, sizeof line, "\nDOS Version: %d.%d", version & 0xFF, version >> 8);
    report_write(line);
    report_write("\nType of Computer: IBM PC AT or Compatible");
    report_write("\n");
    report_write("\n");
    static const char* const environment_head[] = {"\n+-----------------------------+",
                                                   "\n|  Environment Variables      |",
                                                   "\n+-----------------------------+", "\n", nullptr};
    write_lines(environment_head);

    close_report();
    run_on_report("set >> ");
    reopen_report();

    static const char* const autoexec_head[] = {"\n", "\n+-----------------------------+",
                                                "\n|  Contents of AUTOEXEC.BAT:  |",
                                                "\n+-----------------------------+", "\n", nullptr};
    write_lines(autoexec_head);
    if (have_autoexec) {
        close_report();
        run_on_report("type C:\\autoexec.bat >> ");
    } else {
        report_write("\n        N / A");
        close_report();
    }
    reopen_report();

    static const char* const config_sys_head[] = {"\n+---------------------------+",
                                                  "\n|  Contents of CONFIG.SYS:  |",
                                                  "\n+---------------------------+", "\n", nullptr};
    write_lines(config_sys_head);
    if (have_config_sys) {
        close_report();
        run_on_report("type C:\\config.sys >> ");
    } else {
        report_write("\n        N / A");
        close_report();
    }
    reopen_report();

    static const char* const memory_head[] = {"\n", "\n+-----------------------------+",
                                              "\n|  Conventional Memory        |",
                                              "\n+-----------------------------+", nullptr};
    write_lines(memory_head);
    close_report();
    run_on_report("mem >> ");

    if (default_name) {
        run_command("type INFO.LOG|more");
        run_command("del INFO.LOG >nul");
    }
    return Outcome::Written;
}

}  // namespace

void report_write(const char* text) {
    if (!text || !report_open) return;
    bool failed = false;
    uint16_t used = 0;
    auto flush = [&]() {
        if (used == 0) return;
        uint16_t done = 0;
        if (dos_write(report_handle, out_chunk, used, &done) != 0 || done != used) failed = true;
        used = 0;
    };
    for (const char* p = text; *p; ++p) {
        if (size_t(used) + 2 > sizeof out_chunk) flush();
        if (*p == '\n') out_chunk[used++] = '\r';
        out_chunk[used++] = *p;
    }
    flush();
    if (failed) write_error();
}

const ReportFailure& report_failure() { return failure; }

void write_report(const char* name) {
    if (produce_report(name) == Outcome::NotCreated) program_exit(1);
}

void show_information() {
    // Without the saved screen nothing could bring the menu back, so nothing is done then.
    if (save_screen() != 0) {
        beep();
        return;
    }
    set_text_mode(config_block().config_flags);
    // From the menu a report file that cannot be created ends nothing: the error line stays on the
    // screen and the menu comes back, with the configuration changes still pending.
    produce_report("");
    show_banner_centred(24, " \xFE Press any key to return to OGXMODE... \xFE ");
    // One key; an extended key's second byte is taken too, so that it does not reach the menu.
    if (read_console_byte() == 0) read_console_byte();
    restore_screen();
}
