// What ogxsim's commands share: the checks of option values, loading a machine, the board's summary.
#include "tools/ogxsim/commands.h"

#include <signal.h>

#include <cstdio>
#include <cstdlib>

#include "hw/board.h"
#include "sim/machine/machine.h"
#include "sim/store/store.h"

namespace tools {

// Parses the whole of text as a base-10 number and checks it against [low, high], e.g.
// decimal_in("--choice", "9", 0, 7) throws "--choice takes a number from 0 to 7, not '9'".
int decimal_in(const std::string& option, const std::string& text, int low, int high) {
    char* end = nullptr;
    // Empty text never reaches strtol: end stays null, and the test below checks text.empty()
    // first, so *end is not read.
    const long v = text.empty() ? -1 : std::strtol(text.c_str(), &end, 10);
    // A non-zero *end means characters are left after the digits, as in "12x"; strtol itself still
    // accepts leading blanks and a sign, so " +3" passes as 3.
    if (text.empty() || *end || v < low || v > high)
        throw UsageError(option + " takes a number from " + std::to_string(low) + " to " + std::to_string(high) +
                         ", not '" + text + "'");
    return static_cast<int>(v);
}

uint16_t hex16(const std::string& text) {
    std::string t = text;
    // Only one form is stripped, and only when a digit could follow, so "0x" and "h" alone keep
    // their letters and fail the digit check below; "0x3C4" and "3C4h" both become "3C4".
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) t = t.substr(2);
    else if (t.size() > 1 && (t.back() == 'h' || t.back() == 'H')) t.pop_back();
    // One to four hex digits at most, so the value strtoul returns always fits in 16 bits before
    // the cast.
    if (t.empty() || t.size() > 4 || t.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        throw UsageError("'" + text + "' is not a 16-bit hexadecimal value");
    return static_cast<uint16_t>(std::strtoul(t.c_str(), nullptr, 16));
}

// Exact, case-sensitive comparison; the value is returned unchanged when it matches any entry of
// allowed.
std::string choice_of(const std::string& option, const std::string& value, const std::vector<std::string>& allowed) {
    for (const std::string& a : allowed)
        if (a == value) return value;
    std::string list;
    // Joins the allowed values with ", " for the message, e.g. {"a", "b"} gives "a, b".
    for (const std::string& a : allowed) list += (list.empty() ? "" : ", ") + a;
    throw UsageError(option + " takes one of " + list + ", not '" + value + "'");
}

std::string board_summary(const sim::BoardConfig& b) {
    // snprintf truncates a summary longer than 255 characters rather than overrunning the buffer.
    char line[256];
    const char* second = b.second_adapter == sim::SecondAdapter::Mono     ? "monochrome"
                         : b.second_adapter == sim::SecondAdapter::Colour ? "colour"
                                                                          : "none";
    // The DAC names are the program's own (its board report shows them).
    const char* dac = dac_name(b.dac_type);
    // dac_name is called for every type, but its text is printed only for types 0 to 5; any other
    // type shows as "unknown".
    snprintf(line, sizeof line, "Orvanta GX %s, %u MB, DAC type %u (%s), %s display, %s, second adapter: %s",
             b.bus == sim::Bus::Vlb ? "VLB" : "PCI", b.memory_mb, b.dac_type, b.dac_type < 6 ? dac : "unknown",
             b.colour_display ? "colour" : "monochrome",
             b.board_name_in_rom ? "board name in the video ROM" : "no board name in the video ROM", second);
    return line;
}

// Always throws; it never returns to its caller.
void no_machine(const std::filesystem::path& dir, const std::string& what_helps) {
    throw sim::StoreError("no machine in " + dir.string() + " (" + what_helps + ")");
}

// Existence is checked first so a missing machine gives the hint about ogxsim init rather than the
// load's own error.
void load_existing(sim::MachineDir& dir, sim::Machine& machine) {
    if (!dir.exists()) no_machine(dir.path(), "create one with: ogxsim init --machine " + dir.path().string());
    dir.load(machine);
    // A non-zero busy_pid still loads the machine; the warning goes to stderr so standard output
    // stays the command's own.
    if (dir.busy_pid() != 0)
        fprintf(stderr, "ogxsim: a run is in progress on this machine (%s); this is the state last saved\n",
                sim::MachineDir::describe_process(dir.busy_pid()).c_str());
}

// Nothing here unblocks them again: a SIGINT, SIGTERM, SIGHUP or SIGQUIT arriving afterwards stays
// pending rather than ending the process.
void hold_ending_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&set, sig);
    sigprocmask(SIG_BLOCK, &set, nullptr);
}

}  // namespace tools
