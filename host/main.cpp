// ogxmode on the host: a run of the program on the simulated PC of the machine directory.
//
// As DOS would: load the machine, load the program file (its resident part becomes the program's
// memory), run the program with the command-line words, and at its end store the machine.
// A run that is broken off (end of scripted input, a signal) stores nothing.
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "host/host_link.h"
#include "host/platform_host.h"
#include "host/program_loader.h"
#include "host/standard_streams.h"
#include "host/version.h"
#include "shell/reports.h"
#include "shell/options.h"
#include "sim/cpu.h"
#include "sim/dos.h"
#include "sim/machine.h"
#include "sim/store.h"
#include "term/signals.h"
#include "term/view.h"

namespace {

constexpr int EXIT_SETUP_FAILED = 2;       // the machine or the program file cannot be used
constexpr int EXIT_INPUT_ENDED = 3;        // scripted input ended while the program waited for a key
constexpr int EXIT_INTERNAL_ERROR = 4;

// A save that has begun is finished: the ending signals wait until the process is gone.
void hold_ending_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&set, sig);
    sigprocmask(SIG_BLOCK, &set, nullptr);
}

// --help and --version: the host's own words, which no DOS word of the program looks like.
void print_help() {
    std::string text = "usage: ogxmode [WORD...]     the program on the simulated PC (words as on DOS)\n"
                       "       ogxmode --help | --version";
    for (const char* const* line = usage_text(); *line; ++line) text += *line;
    printf("%s", host::console_text_utf8(text.data(), text.size()).c_str());
    printf("\nOn this host:\n"
           "  Without a word, the full-screen menu runs in the terminal (at least 80 x 24).\n"
           "  Standard input that is not a terminal is read as PC console bytes (Enter 0Dh, Esc 1Bh).\n"
           "  Machine directory: $OGXMODE_MACHINE, else ogxmode/machine under $XDG_STATE_HOME\n"
           "  (~/.local/state); now %s. It is created on first use;\n"
           "  drive C: is its drive_c folder, where reports land.\n"
           "  ogxsim builds and inspects the machine: ogxsim init | show | regs | screen | int10.\n"
           "  Exit codes: 0 normal end; 1 the information report cannot create its file; 2 the\n"
           "  machine directory, C:\\OGXMODE.EXE or the terminal cannot be used, or another run holds\n"
           "  the machine; 3 scripted input ended while the program waited for a key; 4 any other\n"
           "  failure, standard output that cannot be written included.\n"
           "  More in ogxmode(1) and ogxsim(1).\n",
           sim::default_machine_dir().c_str());
}

int run(int argc, char** argv) {
    sim::MachineDir dir(sim::default_machine_dir());
    sim::Machine machine;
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
    } catch (const sim::KeySourceEnded&) {
        link.finish();
        fprintf(stderr, "ogxmode: end of input while waiting for a key; the machine state is not saved\n");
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
        else
            code = run(argc, argv);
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
