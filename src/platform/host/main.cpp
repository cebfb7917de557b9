// ogxmode on the host: a run of the program on the simulated PC of the machine directory.
//
// As DOS would: load the machine, load the program file (its resident part becomes the program's
// memory), run the program with the command-line words, and at its end store the machine.
// A run that is broken off (end of scripted input, a signal) stores nothing.
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/host/host_link.h"
#include "platform/host/platform_host.h"
#include "platform/host/program_loader.h"
#include "platform/host/standard_streams.h"
#include "platform/host/version.h"
#include "report/report.h"
#include "shell/reports.h"
#include "shell/options.h"
#include "sim/machine/cpu.h"
#include "sim/dos/dos.h"
#include "sim/machine/machine.h"
#include "sim/store/store.h"
#include "term/signals.h"
#include "term/view.h"
#include "timing/tables.h"

namespace {

constexpr int EXIT_SETUP_FAILED = 2;       // the machine or the program file cannot be used
constexpr int EXIT_INPUT_ENDED = 3;        // scripted input ended while the program waited for a key
constexpr int EXIT_INTERNAL_ERROR = 4;

// Every command of ogxsim, for the help text.
constexpr const char* OGXSIM_COMMANDS =
    "init, show, regs, screen, view, run, int10, pattern,\n  config, modeline, floppy, reboot";

// A save that has begun is finished: the ending signals wait until the process is gone.
void hold_ending_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&set, sig);
    sigprocmask(SIG_BLOCK, &set, nullptr);
}

// The board's own mode words (the hexadecimal numbers from 49h up) by the mode each one sets.
std::string board_mode_words() {
    std::string text = "\nBoard modes: each word sets the BIOS mode of its number (as the VGA mode #):\n";
    int in_line = 0;
    for (int index = 0; index < SELECTABLE_MODE_COUNT; ++index) {
        std::string words;
        for (const OptionEntry* entry = option_table; entry->keyword; ++entry) {
            const std::string word = entry->keyword;
            if (word.size() != 2 || word < "49" || word > "7A" || word == "54" || word == "55") continue;
            if (mode_for_bios_number(static_cast<uint16_t>(std::stoi(word, nullptr, 16))) == index)
                words += (words.empty() ? "" : ", ") + word;
        }
        if (words.empty()) continue;
        const DisplayMode& d = display_modes[index];
        const std::string mode = std::to_string(d.width) + "x" + std::to_string(d.height) + "x" + d.colours;
        char cell[48];
        snprintf(cell, sizeof cell, in_line == 2 ? "  %-6s %s" : "  %-6s %-15s", words.c_str(), mode.c_str());
        text += cell;
        if (++in_line == 3) {
            text += "\n";
            in_line = 0;
        }
    }
    if (in_line) {
        text.erase(text.find_last_not_of(' ') + 1);
        text += "\n";
    }
    return text;
}

// --help and --version: the host's own words, which no DOS word of the program looks like.
void print_help() {
    std::string text = "usage: ogxmode [WORD...]     the program on the simulated PC (words as on DOS)\n"
                       "       ogxmode --help | --version";
    for (const char* const* line = usage_text(); *line; ++line) text += *line;
    printf("%s", host::console_text_utf8(text.data(), text.size()).c_str());
    printf("%s", board_mode_words().c_str());
    printf("\nOn this host:\n"
           "  Without a word, the full-screen menu runs in the terminal (at least 80 x 24).\n"
           "  Standard input that is not a terminal is read as PC console bytes (Enter 0Dh, Esc 1Bh).\n"
           "  Machine directory: $OGXMODE_MACHINE, else ogxmode/machine under $XDG_STATE_HOME\n"
           "  (~/.local/state); now %s. It is created on first use;\n"
           "  drive C: is its drive_c folder, where reports land.\n"
           "  ogxsim builds, inspects and drives the machine (ogxsim COMMAND --help says more):\n"
           "  %s.\n"
           "  Exit codes: 0 normal end; 1 the information report cannot create its file; 2 the\n"
           "  machine directory, C:\\OGXMODE.EXE or the terminal cannot be used, or another run holds\n"
           "  the machine; 3 scripted input ended while the program waited for a key; 4 any other\n"
           "  failure, standard output that cannot be written included.\n"
           "  More in ogxmode(1) and ogxsim(1).\n",
           sim::default_machine_dir().c_str(), OGXSIM_COMMANDS);
}

// The words of the command line that are no keyword, up to the first keyword (which ends the
// run before any later word is read): the program passes over them without a word.
void name_words_not_understood(int argc, char** argv) {
    std::string unknown;
    bool keyword = false;
    for (int i = 1; i < argc && !keyword; ++i) {
        std::string word = argv[i];
        for (char& c : word)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        for (const OptionEntry* entry = option_table; entry->keyword && !keyword; ++entry)
            keyword = word == entry->keyword;
        if (!keyword) unknown += std::string(unknown.empty() ? "" : ", ") + "'" + argv[i] + "'";
    }
    if (unknown.empty()) return;
    fprintf(stderr, "ogxmode: not understood, passed over: %s (ogxmode --help lists the words)%s\n", unknown.c_str(),
            keyword ? "" : "; the menu starts");
}

const char* dos_error_cause(uint16_t error) {
    switch (error) {
        case 2: return "file not found";
        case 3: return "no such directory";
        case 4: return "too many open files";
        case 5: return "access denied (a read-only file, or a directory of that name)";
        case 15: return "no such drive";
        default: return "DOS refused it";
    }
}

// After " OPEN OUTPUT File ERROR !": the file and the cause.
void say_why_no_report() {
    const ReportFailure& failure = report_failure();
    if (failure.why == ReportRefusal::None) return;
    const char* name = failure.name ? failure.name : "";
    switch (failure.why) {
        case ReportRefusal::Name:
            fprintf(stderr,
                    "ogxmode: cannot create the report %s: a report name has 1-159 characters and none of"
                    " space \" < > | , ; = & or a control character\n",
                    name);
            break;
        case ReportRefusal::ProgramFile:
            fprintf(stderr, "ogxmode: cannot create the report %s: that is the program's own file (it holds the"
                            " configuration)\n", name);
            break;
        case ReportRefusal::Create:
            fprintf(stderr, "ogxmode: cannot create the report %s: %s (DOS error %u)\n", name,
                    dos_error_cause(failure.dos_error), failure.dos_error);
            break;
        case ReportRefusal::None:
            break;
    }
}

// The machine of the run. It lives as long as the process: its memories go back to the system
// with the process, which costs less than unmapping them just before.
sim::Machine* g_machine = nullptr;

int run(int argc, char** argv) {
    sim::MachineDir dir(sim::default_machine_dir());
    g_machine = new sim::Machine;
    sim::Machine& machine = *g_machine;
    if (dir.exists())
        dir.load(machine);
    else
        dir.create(sim::BoardConfig{}, machine);
    if (machine.drive_c.empty()) machine.drive_c = dir.drive_c();

    std::string error, notice;
    if (!host::bound_unattended_run(machine, nullptr, error)) {
        fprintf(stderr, "ogxmode: %s\n", error.c_str());
        return EXIT_SETUP_FAILED;
    }
    if (!host::load_program(host::program_file(machine.drive_c), error, &notice)) {
        fprintf(stderr, "ogxmode: cannot load C:\\OGXMODE.EXE: %s; `ogxsim init --force` gives the machine a "
                        "fresh one (and drive C: its standard files)\n",
                error.c_str());
        return EXIT_SETUP_FAILED;
    }
    if (!notice.empty()) fprintf(stderr, "ogxmode: %s\n", notice.c_str());

    const std::string program_stamp = host::program_file_stamp(machine.drive_c);
    host::ConsoleLink link(machine);
    machine.host = &link;
    host::bind(&machine);

    std::vector<std::string> words{"C:\\OGXMODE.EXE"};
    for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
    std::vector<char*> args;
    for (std::string& w : words) args.push_back(w.data());
    args.push_back(nullptr);

    int code = 0;
    try {
        program_main(static_cast<int>(words.size()), args.data());
    } catch (const sim::ProgramTerminated& end) {
        link.finish();
        link.leave_final_screen();
        hold_ending_signals();
        machine.host = nullptr;
        try {
            dir.save(machine);
        } catch (const sim::StoreError& e) {
            // The configuration the program saved is in its file whatever became of the state.
            if (host::program_file_stamp(machine.drive_c) == program_stamp) throw;
            throw sim::StoreError(std::string(e.what()) +
                                  "; the program file C:\\OGXMODE.EXE was saved, the machine state was not");
        }
        code = end.code;
        link.say_where_files_landed();
        if (code == 1) say_why_no_report();
    } catch (const sim::KeySourceEnded&) {
        link.finish();
        if (const char* keep = std::getenv("OGXMODE_KEEP_SCREEN"); keep && *keep) {
            // For pictures of a screen that waits for a key (scripts/make_pictures.sh): the machine
            // is stored as it stands, mid-run; a machine kept for that alone.
            hold_ending_signals();
            machine.host = nullptr;
            dir.save(machine);
            fprintf(stderr, "ogxmode: end of input while waiting for a key; the machine is stored as it stands "
                            "(OGXMODE_KEEP_SCREEN)\n");
        } else {
            fprintf(stderr, "ogxmode: end of input while waiting for a key; the machine state is not saved\n");
        }
        code = EXIT_INPUT_ENDED;
    } catch (...) {
        link.finish();
        machine.host = nullptr;
        host::bind(nullptr);
        throw;
    }
    machine.host = nullptr;
    host::bind(nullptr);
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    host::keep_standard_descriptors();
    // Past a file size limit (ulimit -f) a write fails and is reported; the signal would end the
    // run with nothing said and a temporary file left.
    ::signal(SIGXFSZ, SIG_IGN);
    term::install_signal_handlers("ogxmode");
    try {
        int code = 0;
        if (argc == 2 && std::string(argv[1]) == "--help")
            print_help();
        else if (argc == 2 && std::string(argv[1]) == "--version")
            printf("ogxmode %s (Orvanta GX OGXMODE Utility Rev. %s, on a simulated PC)\n", host::VERSION, host::VERSION);
        else {
            name_words_not_understood(argc, argv);
            code = run(argc, argv);
        }
        // A report that did not reach its reader is no success.
        if (!host::standard_output_ok()) {
            fprintf(stderr, "ogxmode: cannot write standard output: %s\n", strerror(errno));
            return EXIT_INTERNAL_ERROR;
        }
        return code;
    } catch (const sim::StoreError& e) {
        fprintf(stderr, "ogxmode: %s\n", e.what());
        return EXIT_SETUP_FAILED;
    } catch (const sim::CpuTimeUp& e) {
        fprintf(stderr, "ogxmode: %s; nothing saved\n", e.what());
        return EXIT_INTERNAL_ERROR;
    } catch (const sim::CpuFault& e) {
        // Code in the machine's memory (a handler another program left) failed; as on a PC, a
        // reboot clears the memory and keeps the disk.
        fprintf(stderr, "ogxmode: %s; nothing saved. `ogxsim reboot` starts the machine afresh, drive C: kept\n",
                e.what());
        return EXIT_INTERNAL_ERROR;
    } catch (const host::TerminalRefused& e) {
        fprintf(stderr, "ogxmode: %s; nothing saved\n", e.what());
        return EXIT_SETUP_FAILED;
    } catch (const std::filesystem::filesystem_error& e) {
        fprintf(stderr, "ogxmode: the machine directory cannot be used: %s\n", e.what());
        return EXIT_SETUP_FAILED;
    } catch (const std::exception& e) {
        fprintf(stderr, "ogxmode: %s; nothing saved\n", e.what());
        return EXIT_INTERNAL_ERROR;
    } catch (...) {
        fprintf(stderr, "ogxmode: internal error; nothing saved\n");
        return EXIT_INTERNAL_ERROR;
    }
}
