// ogxsim's commands and what they share: the parsed command line, the checks of option values,
// loading a machine, the names of the board's parts. main.cpp parses and dispatches; each command
// lives in a file of its own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace sim {
class Machine;
class MachineDir;
struct BoardConfig;
}  // namespace sim

namespace tools {

constexpr int EXIT_FAILED = 1;   // the command could not do what was asked; nothing changed
constexpr int EXIT_USAGE = 2;    // a bad command line, or no usable machine

// What helps when code in the machine's memory keeps failing.
constexpr const char* REBOOT_HINT = "`ogxsim reboot` starts the machine afresh, drive C: kept";

// A bad command line: main prints it with a pointer to the command's --help and exits with 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The words after the command name.
struct Parsed {
    std::filesystem::path machine;
    std::map<std::string, std::string> options;                  // option -> value ("" for flags); the last given
    std::vector<std::pair<std::string, std::string>> in_order;   // every option as given, for options that group
    std::vector<std::string> words;
    bool has(const std::string& option) const { return options.count(option) != 0; }
    std::string value(const std::string& option) const {
        const auto it = options.find(option);
        return it == options.end() ? "" : it->second;
    }
};

// A decimal number within [low, high]; a UsageError naming the option otherwise.
int decimal_in(const std::string& option, const std::string& text, int low, int high);
// A 16-bit hexadecimal value: 1-4 digits, with or without 0x or a trailing h.
uint16_t hex16(const std::string& text);
// The value when it is one of `allowed`; a UsageError listing them otherwise.
std::string choice_of(const std::string& option, const std::string& value, const std::vector<std::string>& allowed);

// "Orvanta GX PCI, 2 MB, DAC type 2 (Quillon), colour display, ..."
std::string board_summary(const sim::BoardConfig& board);

// Loads the machine of the directory; a directory without one is an error, not a new machine.
// A directory opened to look at may belong to a run in progress: its state is the one last saved.
void load_existing(sim::MachineDir& dir, sim::Machine& machine);
// The error of a directory without a machine, `what_helps` saying what to do instead.
[[noreturn]] void no_machine(const std::filesystem::path& dir, const std::string& what_helps);

// A save that has begun is finished: the ending signals wait until the process is gone.
void hold_ending_signals();

// The commands, as main's table calls them; each returns the exit code.
int cmd_init(const Parsed& p);
int cmd_show(const Parsed& p);
int cmd_regs(const Parsed& p);
int cmd_screen(const Parsed& p);
int cmd_int10(const Parsed& p);
int cmd_run(const Parsed& p);
int cmd_view(const Parsed& p);
int cmd_pattern(const Parsed& p);
int cmd_reboot(const Parsed& p);
int cmd_config(const Parsed& p);
int cmd_modeline(const Parsed& p);
int cmd_floppy(const Parsed& p);

}  // namespace tools
