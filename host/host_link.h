// The host's side of a run: keys from standard input, the simulated screen on the terminal, and
// the program's output on standard output. The DOS shell is the simulated PC's own COMMAND.COM:
// nothing of the host's own shell is reachable from inside the run.
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "sim/machine.h"

namespace term {
class TerminalView;
class MonitorFeed;
}

namespace host {

class ConsoleLink : public sim::HostLink {
public:
    // With standard input on a terminal (and a terminal to draw on: standard output, else
    // /dev/tty), key waits show the simulated screen and keys are read through the terminal;
    // otherwise standard input is read as PC console bytes as they stand.
    explicit ConsoleLink(sim::Machine& machine);
    ~ConsoleLink() override;

    bool pump_keys(bool wait) override;
    void console_output(const char* text, size_t length, bool from_program) override;

    // Gives the terminal back (end of the run); output after this goes to standard output.
    void finish();
    bool interactive() const { return interactive_; }

private:
    bool pump_stream(bool wait);
    bool pump_terminal(bool wait);
    void push_key(int code, bool function_key);
    bool screen_shown() const;
    void write_out(const char* text, size_t length);

    sim::Machine& machine_;
    bool interactive_ = false;
    bool ended_ = false;
    bool display_is_stdout_ = true;
    bool pending_cr_ = false;       // a CR at the end of the last output, waiting for its LF
    FILE* display_ = nullptr;            // the terminal drawn on, when it is not standard output
    std::unique_ptr<term::TerminalView> view_;
    std::unique_ptr<term::MonitorFeed> feed_;
};

// Milliseconds until the next second of the calendar clock begins (1-1000).
int ms_to_next_second();

// Standard output text: code page 437 bytes from 80h up as UTF-8, the others as they stand.
std::string console_text_utf8(const char* text, size_t length);

}  // namespace host
