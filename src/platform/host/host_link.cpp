// The host link of a run: key pump and console output.
#include "platform/host/host_link.h"
#include "platform/host/program_loader.h"

#include <langinfo.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/host/standard_streams.h"
#include "sim/display/cp437.h"
#include "term/keymap.h"
#include "term/monitor_feed.h"
#include "term/text_screen.h"
#include "term/view.h"

namespace host {

int ms_to_next_second() {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<int>(1000 - now.tv_nsec / 1000000);
}

std::string console_text_utf8(const char* text, size_t length) {
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        const uint8_t byte = static_cast<uint8_t>(text[i]);
        if (byte < 0x80)
            out.push_back(static_cast<char>(byte));
        else
            out += sim::cp437_utf8(byte);
    }
    return out;
}

ConsoleLink::ConsoleLink(sim::Machine& machine) : machine_(machine) {
    final_text_ = isatty(STDOUT_FILENO);
    if (final_text_) expected_cells_ = term::read_text_screen(machine_).cells;
    if (!isatty(STDIN_FILENO)) return;
    if (isatty(STDOUT_FILENO)) {
        interactive_ = true;
    } else if ((display_ = fopen("/dev/tty", "w")) != nullptr) {
        interactive_ = true;
        display_is_stdout_ = false;
    }
}

ConsoleLink::~ConsoleLink() {
    finish();
    release_held_output();
    if (display_) fclose(display_);
}

bool cpu_time_limit(const char* given, double& seconds, std::string& error) {
    const char* text = given;
    const char* source = "--cpu-limit";
    if (!text) {
        text = std::getenv("OGXMODE_CPU_LIMIT");
        source = "OGXMODE_CPU_LIMIT";
    }
    seconds = DEFAULT_CPU_LIMIT;
    if (!text) return true;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text, &end);
    if (!*text || *end || errno != 0 || !(v >= 0) || v > 1e9) {
        error = std::string(source) + " takes seconds (0 for none), not '" + text + "'";
        return false;
    }
    seconds = v;
    return true;
}

bool bound_unattended_run(sim::Machine& machine, const char* given, std::string& error) {
    double seconds = 0;
    if (!cpu_time_limit(given, seconds, error)) return false;
    machine.cpu_time_limit = ::isatty(STDIN_FILENO) ? 0 : seconds;
    return true;
}

void ConsoleLink::finish() {
    view_.reset();
    fflush(stdout);
}

bool ConsoleLink::screen_shown() const { return view_ && view_->shown(); }

// The DOS console ends lines with CR LF; the host's standard output ends them with LF alone.
void ConsoleLink::write_out(const char* text, size_t length) {
    std::string bytes;
    bytes.reserve(length + 1);
    if (pending_cr_ && !(length > 0 && text[0] == '\n')) bytes.push_back('\r');
    pending_cr_ = false;
    for (size_t i = 0; i < length; ++i) {
        if (text[i] == '\r') {
            if (i + 1 == length) {
                pending_cr_ = true;
                continue;
            }
            if (text[i + 1] == '\n') continue;
        }
        bytes.push_back(text[i]);
    }
    const std::string utf8 = console_text_utf8(bytes.data(), bytes.size());
    if (fwrite(utf8.data(), 1, utf8.size(), stdout) != utf8.size() || fflush(stdout) != 0)
        note_output_error(errno);
}

bool ConsoleLink::pump_keys(bool wait) {
    return interactive_ ? pump_terminal(wait) : pump_stream(wait);
}

// Standard input as console bytes, one byte per read: the run never takes more of the input than
// the program has asked for.
bool ConsoleLink::pump_stream(bool wait) {
    if (ended_) return false;
    if (!machine_.keys.empty()) return true;
    struct pollfd in = {STDIN_FILENO, POLLIN, 0};
    if (poll(&in, 1, wait ? ms_to_next_second() : 0) <= 0) return true;   // nothing yet (or a signal)
    uint8_t byte = 0;
    const ssize_t n = read(STDIN_FILENO, &byte, 1);
    if (n == 1) {
        machine_.keys.push_back(byte);
        return true;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    ended_ = true;
    return false;
}

void ConsoleLink::push_key(int code, bool function_key) {
    uint8_t bytes[2];
    const int n = term::console_bytes(code, function_key, bytes);
    for (int i = 0; i < n; ++i) machine_.keys.push_back(bytes[i]);
}

bool ConsoleLink::pump_terminal(bool wait) {
    int code = 0;
    bool function_key = false;
    if (!wait) {
        // Keys typed while the screen is not shown are read at the next key wait.
        if (screen_shown())
            while (view_->read_key(0, code, function_key)) push_key(code, function_key);
        return true;
    }
    if (!view_) {
        fflush(stdout);
        try {
            view_ = std::make_unique<term::TerminalView>(display_ ? display_ : stdout, stdin);
        } catch (const term::TerminalError& e) {
            // Reading the terminal's raw bytes as PC keys would turn an arrow key into Esc and
            // leave the rest of it to the user's shell: refuse instead.
            interactive_ = false;
            throw TerminalRefused(std::string(e.what()) +
                                  ": no full-screen view here (use a terminal such as xterm, or keys on"
                                  " standard input)");
        }
        view_used_ = true;
    }
    if (!feed_) {
        feed_ = std::make_unique<term::MonitorFeed>();
        feed_->follow_program_file(host::program_file(machine_.drive_c), [drive_c = machine_.drive_c](uint8_t& monitor) {
        std::string error;
        return host::configured_monitor(drive_c, monitor, error);
    });
    }
    for (;;) {
        // A changed picture held back by the frame rate is drawn when its time comes, unless a key
        // comes first.
        const int due = feed_->show(machine_, *view_, term::MonitorFeed::Clock::now());
        int timeout = machine_.keys.empty() ? ms_to_next_second() : 0;
        const bool frame_pending = due >= 0 && due < timeout;
        if (frame_pending) timeout = due;
        if (view_->read_key(timeout, code, function_key)) {
            push_key(code, function_key);
            while (view_->read_key(0, code, function_key)) push_key(code, function_key);
            return true;
        }
        if (!frame_pending) return true;
    }
}

void ConsoleLink::console_output(const char* text, size_t length, bool from_program) {
    if (from_program && view_used_ && display_is_stdout_ && final_text_) {
        // Once the full-screen view has been used, the simulated screen shows the program's
        // output (the centering pattern's lines included) and its final text goes to the terminal
        // at the end: the output is held for the end instead, so that nothing else reaches the
        // terminal's own screen and nothing is shown twice.
        held_output_.append(text, length);
        expected_cells_ = term::read_text_screen(machine_).cells;
        return;
    }
    if (from_program) {
        // The program's standard output stays readable after the run: leave the screen first.
        if (screen_shown() && display_is_stdout_) view_->leave();
    } else if (screen_shown()) {
        return;   // a child's output: the simulated screen shows it
    }
    write_out(text, length);
    if (final_text_ && from_program) expected_cells_ = term::read_text_screen(machine_).cells;
}

void ConsoleLink::release_held_output() {
    if (held_output_.empty()) return;
    const std::string held = std::move(held_output_);
    held_output_.clear();
    write_out(held.data(), held.size());
}

void ConsoleLink::leave_final_screen() {
    if (!final_text_) return;
    const term::TextScreen screen = term::read_text_screen(machine_);
    if (!screen.text) {
        release_held_output();
        return;
    }
    held_output_.clear();   // the final screen shows it
    if (!view_used_ && screen.cells == expected_cells_) return;
    term::prepare_locale();
    const char* type = getenv("TERM");
    const bool colours = type && *type && strcmp(type, "dumb") != 0;
    const bool utf8 = strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    const std::string text = term::screen_for_terminal(screen, colours, utf8);
    if (fwrite(text.data(), 1, text.size(), stdout) != text.size() || fflush(stdout) != 0) note_output_error(errno);
}

void ConsoleLink::file_created(const std::filesystem::path& host_path) {
    for (const auto& p : created_)
        if (p == host_path) return;
    created_.push_back(host_path);
}

void ConsoleLink::say_where_files_landed() const {
    if (!isatty(STDERR_FILENO)) return;
    for (const auto& p : created_) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(p, ec)) fprintf(stderr, "ogxmode: wrote %s\n", p.c_str());
    }
}

}  // namespace host
