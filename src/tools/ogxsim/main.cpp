// ogxsim: builds, inspects and pokes the simulated PC that ogxmode runs on. This file reads the
// command line and dispatches; each command has a file of its own (init.cpp, show.cpp, ...).
//
// Every command takes --machine DIR and --help. Bad arguments: a message on standard error, exit 2.
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/platform_host.h"
#include "platform/host/standard_streams.h"
#include "platform/host/version.h"
#include "sim/machine/cpu.h"
#include "sim/store/store.h"
#include "tools/ogxsim/commands.h"

namespace {

using namespace tools;

// One row of the command table: parse checks the arguments against it, and dispatch calls run with
// the result.
struct Command {
    const char* name;
    const char* synopsis;
    const char* help;
    // Options that take a value, and those that do not (besides --machine and --help).
    std::vector<std::string> valued;
    std::vector<std::string> flags;
    // Checked only after every argument has been read, so an option may come before or after the
    // words.
    size_t min_words, max_words;
    // Everything after the first word is a word (a program's command line), options included.
    bool rest_are_words;
    // Receives the parsed arguments and returns the process's exit code.
    int (*run)(const Parsed&);
};

// The order of the rows sets the order of the usage listing; run finds a command by exact name.
// floppy allows zero words, so the missing-IMAGE message comes from cmd_floppy itself, and run
// allows up to 1000 words for a program's command line.
const Command COMMANDS[] = {
    {"init", "[--bus vlb|pci] [--memory 1|2|4] [--dac 0-5] [--display colour|mono] [--no-board-name]\n"
     "       [--second-adapter none|mono|colour] [--force] [--machine DIR]",
     "Builds a new machine (default: PCI, 2 MB, DAC type 2, colour display, board name in the\n"
     "video ROM, no second adapter) with a fresh drive C:. An existing machine is kept unless\n"
     "--force is given.\n",
     {"--bus", "--memory", "--dac", "--display", "--second-adapter"}, {"--no-board-name", "--force"}, 0, 0, false, cmd_init},
    {"show", "[--machine DIR]",
     "Prints the board, the current video mode, the INT 10h vector and the chain of handlers\n"
     "behind it (a resident OGXMODE with its PSP, down to the video BIOS), the refresh code in CR5B,\n"
     "the programmed memory clock and the timing that the live CRT controller values and the\n"
     "pixel clock give, with the sync positions and porches in dots and lines.\n",
     {}, {}, 0, 0, false, cmd_show},
    {"regs", "[--machine DIR]",
     "Prints the register files as they stand: CRT controller 00h-18h and 30h-6Fh,\n"
     "Miscellaneous Output, sequencer, graphics controller.\n",
     {}, {}, 0, 0, false, cmd_regs},
    {"screen", "[--png FILE|- [--monitor]] [--machine DIR]",
     "Prints the text screen as UTF-8, one line a row; with --png, writes the picture (- for\n"
     "standard output). --monitor writes it as the configured monitor shows it: the whole\n"
     "raster between two sync pulses, the picture placed by the sync positions, the blanking\n"
     "black, or a blank screen with an out-of-range notice.\n",
     {"--png"}, {"--monitor"}, 0, 0, false, cmd_screen},
    {"int10", "AX [BX [CX [DX]]] [--es SEG] [--di OFF] [--ds SEG] [--si OFF] [--bp OFF] [--dump N]\n"
     "       [--machine DIR]",
     "Issues INT 10h through the interrupt vector with the registers given (hexadecimal; the\n"
     "others 0), prints the registers it returns and stores the machine. DS and ES point at a\n"
     "scratch segment (9000h) whose bytes are put back after the call, so a buffer the function\n"
     "fills at ES:DI changes nothing stored; --es/--ds point them elsewhere (and writes there\n"
     "stay). --dump N prints the first N bytes at ES:DI (as given) after the call.\n",
     {"--es", "--di", "--ds", "--si", "--bp", "--dump"}, {}, 1, 4, false, cmd_int10},
    {"run", "PROGRAM [WORDS...] [--machine DIR]",
     "Loads a .COM or .EXE program from drive C: as DOS does and runs it on the simulated PC's\n"
     "CPU with the words as its command tail. The terminal is its console as for ogxmode;\n"
     "standard input that is not a terminal gives PC console bytes. Ends with the program's exit\n"
     "code (the machine stored), or without storing anything: 2 when the program cannot be\n"
     "loaded, 3 when scripted input ends during a key wait, 4 when the CPU stops the program.\n"
     "C:\\COMMAND.COM /C runs one command line.\n",
     {"--cpu-limit"}, {}, 1, 1000, true, cmd_run},
    {"view", "[--machine DIR]",
     "Shows the display on the terminal as ogxmode does (a graphics mode as the monitor shows\n"
     "it, with a status line) until Esc or q. The machine is not changed.\n",
     {}, {}, 0, 0, false, cmd_view},
    {"pattern", "MODE [--machine DIR]",
     "Sets a graphics mode through the interrupt vector and draws the program's centering test\n"
     "pattern into it; the machine is stored in that mode. MODE is a mode number in hexadecimal\n"
     "as DOS users write it (101h, 69h, 4D: set by that number), WIDTHxHEIGHTxCOLOURS such as\n"
     "640x480x256, or #N, the position 0-18 in the board's mode list.\n",
     {}, {}, 1, 1, false, cmd_pattern},
    {"reboot", "[--machine DIR]",
     "Restarts the simulated PC as its reset button would: memory, the interrupt vectors, the\n"
     "BIOS data area, resident programs and the video state start afresh as at power-on. The\n"
     "board as built and drive C: (C:\\OGXMODE.EXE with its configuration) are kept.\n",
     {}, {}, 0, 0, false, cmd_reboot},
    {"config",
     "[FILE] [--json] [--modelines] [--monitors]\n"
     "       [--monitor N|NAME] [--colour|--mono] [--entry MODE [--choice K] [--polarity P] [--clear-custom]]...\n"
     "       [--range HMIN-HMAX,VMIN-VMAX | --from-edid EDID] [--dry-run] [--repair]\n"
     "       [--memory 1|2|4] [--dac 0-5] [--machine DIR]",
     "Decodes the configuration block of an OGXMODE.EXE (default: the machine's C:\\OGXMODE.EXE):\n"
     "monitor, memory size, colour or mono, start-up flags, backup, and the timing entries with the\n"
     "timing that custom CRT controller values really give. --json prints the same as JSON;\n"
     "--modelines prints an X11 modeline for each entry; --monitors lists the monitors.\n"
     "Edits, done with the program's own routines: --monitor applies a monitor's timing class as\n"
     "the MONITOR page does; --colour/--mono; --entry MODE (an index 0-18, 640x480x256 or a mode\n"
     "number) with --choice K (a timing of the mode's list, as the centering utility's timing\n"
     "screen picks it; makes the custom monitor the configured one), --polarity +/+|-/+|+/-|-/-,\n"
     "--clear-custom. --range or --from-edid (an EDID file such as /sys/class/drm/*/edid) give\n"
     "each mode the timing with the highest refresh inside the monitor's limits. --dry-run shows\n"
     "what would be written. Each edit keeps the checksum valid and the memory size the board's\n"
     "(the machine's, or --memory/--dac), saves the previous file as OGXMODE.BAK next to it and\n"
     "replaces the file whole. A file that is not an OGXMODE.EXE is refused; a damaged block is\n"
     "refused too unless --repair, which repairs it as the program does at its start.\n",
     {"--monitor", "--range", "--from-edid", "--memory", "--dac", "--entry", "--choice", "--polarity"},
     {"--json", "--modelines", "--monitors", "--colour", "--color", "--mono", "--repair", "--dry-run", "--clear-custom"},
     0, 1, false, cmd_config},
    {"modeline",
     "[MODE] [--fbset] [--machine DIR]",
     "Prints the machine's live mode as an X11 modeline: the clock, display, sync start and end,\n"
     "totals and polarities that `ogxsim show` reports (DoubleScan where the board shows every line\n"
     "twice). With MODE (an index 0-18, 640x480x256 or a mode number), the mode as an INT 10h call\n"
     "would set it now (through a resident OGXMODE if one is installed); the machine is not\n"
     "changed. --fbset prints an fb.modes entry instead.\n",
     {},
     {"--fbset"},
     0, 1, false, cmd_modeline},
    {"floppy",
     "IMAGE [--program FILE] [--force] [--machine DIR]",
     "Writes a 1.44 MB FAT12 floppy image holding OGXMODE.EXE from the machine's drive C: (or the\n"
     "program file given), for a floppy emulator, a real drive or another PC emulator. Uses mtools;\n"
     "the copy is read back and compared before the image takes its name. An existing IMAGE is\n"
     "kept unless --force.\n",
     {"--program"},
     {"--force"},
     0, 1, false, cmd_floppy},
};

// A linear search, used to look up option names in a command's short lists.
bool contains(const std::vector<std::string>& list, const std::string& s) {
    for (const std::string& e : list)
        if (e == s) return true;
    return false;
}

// Parses the words after the command name; std::nullopt when --help was asked for (and printed).
std::optional<Parsed> parse(const Command& cmd, int argc, char** argv) {
    // The default machine directory applies unless --machine replaces it; --machine itself is
    // never added to the options.
    Parsed p;
    p.machine = sim::default_machine_dir();
    // argv[0] is the program and argv[1] the command name, so parsing starts at index 2.
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        // After the first word of such a command, everything is taken literally: in "ogxsim run
        // PROG --help", --help goes to the program. Options before the first word are still
        // parsed.
        if (cmd.rest_are_words && !p.words.empty()) {
            p.words.push_back(a);
            continue;
        }
        // Help is printed as soon as it is met, so an unknown option earlier on the line still
        // throws first.
        if (a == "--help" || a == "-h") {
            printf("usage: ogxsim %s %s\n%s", cmd.name, cmd.synopsis, cmd.help);
            printf("  --machine DIR   the machine directory (default: %s)\n", sim::default_machine_dir().c_str());
            return std::nullopt;
        }
        // Anything not starting with "--" is a word, and so is a bare "--"; a single-dash argument
        // other than -h is also a word.
        if (a.rfind("--", 0) != 0 || a == "--") {
            p.words.push_back(a);
            continue;
        }
        std::string value;
        bool inline_value = false;
        // The split is at the first '=': "--png=a=b" gives option --png with value "a=b".
        if (const size_t eq = a.find('='); eq != std::string::npos) {
            value = a.substr(eq + 1);
            a = a.substr(0, eq);
            inline_value = true;
        }
        // A valued option without '=' takes the next argument even if it begins with "--": "--png
        // --monitor" names a file called --monitor.
        if (a == "--machine" || contains(cmd.valued, a)) {
            if (!inline_value) {
                if (i + 1 >= argc) throw UsageError("option " + a + " needs a value");
                value = argv[++i];
            }
            if (a == "--machine") {
                if (value.empty()) throw UsageError("option --machine needs a directory");
                p.machine = value;
                continue;
            }
        } else if (contains(cmd.flags, a)) {
            // A flag written with '=' is refused, even when the value is empty.
            if (inline_value) throw UsageError("option " + a + " takes no value");
        } else {
            throw UsageError("unknown option '" + a + "'");
        }
        // A repeated option keeps only its last value in options, while in_order records each
        // occurrence with its position; flags are stored with an empty value.
        p.options[a] = value;
        p.in_order.emplace_back(a, value);
    }
    if (p.words.size() < cmd.min_words) throw UsageError("too few arguments");
    // Reports the first word beyond the allowed count.
    if (p.words.size() > cmd.max_words) throw UsageError("unexpected argument '" + p.words[cmd.max_words] + "'");
    return p;
}

// Pads each name to seven columns, so "modeline", at eight letters, pushes its synopsis one column
// further.
void general_usage(FILE* out) {
    fprintf(out, "usage: ogxsim COMMAND [options]\n\ncommands:\n");
    for (const Command& c : COMMANDS) fprintf(out, "  %-7s %s\n", c.name, c.synopsis);
    fprintf(out, "\n'ogxsim COMMAND --help' says more; 'ogxsim --version' gives the version.\n");
}

// The command's exit code; a command that fails with an exception leaves the platform unbound.
int dispatch(const Command& command, int argc, char** argv) {
    // The name is taken before the try so that every handler can print it.
    const char* name = command.name;
    try {
        const std::optional<Parsed> parsed = parse(command, argc, argv);
        // No Parsed means help was printed, and that counts as success.
        if (!parsed) return 0;
        return command.run(*parsed);
    } catch (const UsageError& e) {
        // Each handler unbinds the platform so that a machine bound by the failed command (as
        // int10 binds one) does not stay bound. The specific exception types are caught before
        // std::exception, which would otherwise catch those that derive from it.
        host::bind(nullptr);
        fprintf(stderr, "ogxsim %s: %s (see ogxsim %s --help)\n", name, e.what(), name);
        return EXIT_USAGE;
    } catch (const sim::StoreError& e) {
        host::bind(nullptr);
        fprintf(stderr, "ogxsim %s: %s\n", name, e.what());
        // A StoreError exits with the usage code, as bad arguments do.
        return EXIT_USAGE;
    } catch (const sim::CpuFault& e) {
        host::bind(nullptr);
        fprintf(stderr, "ogxsim %s: %s; nothing stored. %s\n", name, e.what(), REBOOT_HINT);
        // A CPU fault exits with the failure code and adds the reboot hint.
        return EXIT_FAILED;
    } catch (const std::exception& e) {
        host::bind(nullptr);
        fprintf(stderr, "ogxsim %s: %s\n", name, e.what());
        return EXIT_FAILED;
    }
}

// Returns an exit code instead of exiting, so that main can still check standard output
// afterwards.
int run(int argc, char** argv) {
    if (argc < 2) {
        // With no command at all, the usage goes to standard error and the exit code is the usage
        // code.
        general_usage(stderr);
        return EXIT_USAGE;
    }
    const std::string name = argv[1];
    // An explicit request for help prints to standard output and exits with 0.
    if (name == "--help" || name == "-h" || name == "help") {
        general_usage(stdout);
        return 0;
    }
    if (name == "--version") {
        printf("ogxsim %s\n", host::VERSION);
        return 0;
    }
    for (const Command& c : COMMANDS)
        if (name == c.name) return dispatch(c, argc, argv);
    fprintf(stderr, "ogxsim: unknown command '%s'\n", name.c_str());
    general_usage(stderr);
    return EXIT_USAGE;
}

}  // namespace

int main(int argc, char** argv) {
    // Called before run, so it happens before any command produces output.
    host::keep_standard_descriptors();
    ::signal(SIGXFSZ, SIG_IGN);   // a write past the file size limit fails and is reported instead

    const int code = run(argc, argv);
    // If writing to standard output failed, a successful run becomes EXIT_FAILED, while a nonzero
    // code from the command is kept.
    if (!host::standard_output_ok()) {
        fprintf(stderr, "ogxsim: cannot write standard output: %s\n", strerror(errno));
        return code ? code : EXIT_FAILED;
    }
    return code;
}
