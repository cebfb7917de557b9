// The host's side of a run: keys from standard input, the simulated screen on the terminal, and
// the program's output on standard output. The DOS shell is the simulated PC's own COMMAND.COM:
// nothing of the host's own shell is reachable from inside the run.
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "sim/machine/machine.h"

namespace term {
class TerminalView;
class MonitorFeed;
}

namespace host {

// Standard input is a terminal but the terminal cannot hold the full-screen view.
struct TerminalRefused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The bound on the CPU time of a run whose standard input is not a terminal (where no Ctrl-C can
// end a program that never stops): the text given (seconds, 0 for no bound), else
// $OGXMODE_CPU_LIMIT, else 60. False, with the reason, when the text is not such a number.
// (The text given is that of ogxsim run --cpu-limit.)
constexpr double DEFAULT_CPU_LIMIT = 60;
bool cpu_time_limit(const char* given, double& seconds, std::string& error);
// Puts that bound on the machine when standard input is not a terminal.
bool bound_unattended_run(sim::Machine& machine, const char* given, std::string& error);

class ConsoleLink : public sim::HostLink {
public:
    // With standard input on a terminal (and a terminal to draw on: standard output, else
    // /dev/tty), key waits show the simulated screen and keys are read through the terminal;
    // otherwise standard input is read as PC console bytes as they stand.
    explicit ConsoleLink(sim::Machine& machine);
    ~ConsoleLink() override;

    bool pump_keys(bool wait) override;
    void console_output(const char* text, size_t length, bool from_program) override;
    void file_created(const std::filesystem::path& host_path) override;

    // Says on standard error, when that is a terminal, where the files the program wrote on
    // drive C: (its reports) are on the host.
    void say_where_files_landed() const;

    // Gives the terminal back (end of the run); output after this goes to standard output.
    void finish();
    // At the normal end of a run with standard output on a terminal: leaves the simulated screen's
    // final text there (rows up to the cursor, with colours), as DOS leaves it - unless the screen
    // holds nothing that standard output has not already shown.
    void leave_final_screen();
    bool interactive() const { return interactive_; }

private:
    bool pump_stream(bool wait);
    bool pump_terminal(bool wait);
    void push_key(int code, bool function_key);
    bool screen_shown() const;
    void write_out(const char* text, size_t length);
    void release_held_output();

    sim::Machine& machine_;
    bool interactive_ = false;
    bool ended_ = false;
    bool display_is_stdout_ = true;
    bool pending_cr_ = false;       // a CR at the end of the last output, waiting for its LF
    FILE* display_ = nullptr;            // the terminal drawn on, when it is not standard output
    std::unique_ptr<term::TerminalView> view_;
    std::unique_ptr<term::MonitorFeed> feed_;
    std::vector<std::filesystem::path> created_;
    bool final_text_ = false;            // standard output is a terminal
    bool view_used_ = false;
    std::vector<uint16_t> expected_cells_;   // the screen as standard output has shown it
    std::string held_output_;            // the program's output after the view, for the final screen
};

// Milliseconds until the next second of the calendar clock begins (1-1000).
int ms_to_next_second();

// Standard output text: code page 437 bytes from 80h up as UTF-8, the others as they stand.
std::string console_text_utf8(const char* text, size_t length);

}  // namespace host
