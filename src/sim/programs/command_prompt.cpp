// COMMAND.COM at its prompt: the prompt text that PROMPT describes, a command line read from the
// keys with DOS's editing keys, and the loop that runs the lines until EXIT.
//
// The line is edited on the simulated screen through the BIOS (cursor and teletype); the host
// link receives the prompt and each finished line, so that a scripted run's standard output reads
// as a transcript of the session rather than as the editing that produced it.
#include <sys/time.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "sim/machine/cpu.h"
#include "sim/dos/dos.h"
#include "sim/programs/interpreter.h"
#include "sim/machine/machine.h"

namespace sim::command {
namespace {

constexpr size_t MAX_LINE = 126;   // DOS's command line: 127 bytes with its CR

// Extended keys (the scan code after 00h).
constexpr uint8_t KEY_F1 = 0x3B, KEY_F3 = 0x3D, KEY_F6 = 0x40, KEY_HOME = 0x47, KEY_LEFT = 0x4B,
                  KEY_RIGHT = 0x4D, KEY_END = 0x4F, KEY_INS = 0x52, KEY_DEL = 0x53;

// The line being typed, drawn on the screen from where the cursor stood when it began.
class LineEditor {
public:
    LineEditor(Machine& m, const std::string& last, bool end_of_file, bool& after_cr)
        : m_(m), last_(last), eof_(end_of_file), after_cr_(after_cr) {
        int row, column;
        cursor(row, column);
        start_ = row * columns() + column;
    }

    // False when Ctrl-C cancelled the line.
    bool read(std::string& out) {
        for (;;) {
            uint8_t key = console_read_byte(m_);
            bool lf_after_cr = key == 0x0A && after_cr_;
            after_cr_ = key == 0x0D;
            if (lf_after_cr) continue;   // CR LF in a script is one Enter
            if (key == 0x0D || key == 0x0A) {
                finish("\r\n");
                out = line_;
                return true;
            }
            if (key == 0x03) {
                finish("^C\r\n");
                return false;
            }
            if (key == 0x00) {
                extended(console_read_byte(m_));
                continue;
            }
            switch (key) {
                case 0x08:
                case 0x7F:
                    if (pos_ > 0) erase(pos_ - 1);
                    break;
                case 0x1B: {   // Esc: the line is cleared
                    size_t old = line_.size();
                    line_.clear();
                    pos_ = 0;
                    draw(0, old);
                    break;
                }
                case 0x09:
                    type(' ');
                    break;
                case 0x1A:
                    if (eof_) type(0x1A);
                    break;
                default:
                    if (key >= 0x20) type(static_cast<char>(key));
                    break;
            }
        }
    }

private:
    int columns() const {
        int c = m_.read16(0x0040, 0x004A);
        return c > 0 ? c : 80;
    }
    uint8_t page() const { return m_.read8(0x0040, 0x0062); }
    void cursor(int& row, int& column) {
        Regs r;
        r.ax = 0x0300;
        r.bx = static_cast<uint16_t>(page() << 8);
        m_.int10(r);
        row = r.dh();
        column = r.dl();
    }
    // Puts the cursor on the character of the line at the index.
    void at(size_t index) {
        long linear = start_ + static_cast<long>(index);
        if (linear < 0) linear = 0;
        Regs r;
        r.ax = 0x0200;
        r.bx = static_cast<uint16_t>(page() << 8);
        r.dx = static_cast<uint16_t>(((linear / columns()) << 8) | (linear % columns()));
        m_.int10(r);
    }
    // Draws the line from the index on, blanks over what the line held before beyond its end,
    // and puts the cursor back in the line. The teletype scrolls the screen at its bottom: the
    // start of the line moves up with it.
    void draw(size_t from, size_t old_size) {
        std::string text = line_.substr(std::min(from, line_.size()));
        if (old_size > line_.size()) text.append(old_size - line_.size(), ' ');
        if (!text.empty()) {
            at(from);
            m_.screen_write(text.data(), text.size());
            long expected_row = (start_ + static_cast<long>(from + text.size())) / columns();
            int row, column;
            cursor(row, column);
            if (expected_row > row) start_ -= (expected_row - row) * columns();
        }
        at(pos_);
    }
    void type(char c) {
        if (insert_ || pos_ == line_.size()) {
            if (line_.size() >= MAX_LINE) {
                m_.screen_write("\a", 1);
                return;
            }
            line_.insert(pos_, 1, c);
        } else {
            line_[pos_] = c;
        }
        size_t from = pos_++;
        draw(from, line_.size());
    }
    void erase(size_t index) {
        size_t old = line_.size();
        line_.erase(index, 1);
        pos_ = index;
        draw(index, old);
    }
    void extended(uint8_t scan) {
        switch (scan) {
            case KEY_F1:       // one character of the last line
            case KEY_RIGHT:
                if (pos_ < line_.size()) {
                    ++pos_;
                    at(pos_);
                } else if (pos_ < last_.size()) {
                    type(last_[pos_]);
                }
                break;
            case KEY_F3:       // the rest of the last line
                if (last_.size() > line_.size()) {
                    size_t from = line_.size();
                    line_ += last_.substr(from, MAX_LINE - std::min(MAX_LINE, from));
                    pos_ = line_.size();
                    draw(from, line_.size());
                } else {
                    pos_ = line_.size();
                    at(pos_);
                }
                break;
            case KEY_F6:
                if (eof_) type(0x1A);
                break;
            case KEY_LEFT:
                if (pos_ > 0) at(--pos_);
                break;
            case KEY_HOME:
                pos_ = 0;
                at(pos_);
                break;
            case KEY_END:
                pos_ = line_.size();
                at(pos_);
                break;
            case KEY_DEL:
                if (pos_ < line_.size()) erase(pos_);
                break;
            case KEY_INS:
                insert_ = !insert_;
                break;
            default:
                break;
        }
    }
    // The line is done: the cursor goes behind it, and the host gets the line as typed.
    void finish(const char* ending) {
        at(line_.size());
        m_.screen_write(ending, std::char_traits<char>::length(ending));
        std::string transcript = line_ + ending;
        if (m_.host) m_.host->console_output(transcript.data(), transcript.size(), false);
    }

    Machine& m_;
    const std::string& last_;
    bool eof_;
    bool& after_cr_;   // the last key was CR (kept from line to line)
    std::string line_;
    size_t pos_ = 0;
    bool insert_ = true;
    long start_ = 0;   // screen position of the line's first character, row x columns + column
};

}  // namespace

bool Interpreter::read_line(std::string& line, bool end_of_file) {
    LineEditor editor(m_, template_, end_of_file, after_cr_);
    line.clear();
    if (!editor.read(line)) return false;
    if (!line.empty()) template_ = line;
    return true;
}

std::string Interpreter::expand_prompt(const std::string& text) {
    struct timeval now{};
    gettimeofday(&now, nullptr);
    std::tm tm{};
    std::time_t seconds = now.tv_sec;
    localtime_r(&seconds, &tm);
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '$') {
            out += text[i];
            continue;
        }
        if (++i == text.size()) break;
        char buffer[40];
        switch (upper(std::string(1, text[i]))[0]) {
            case 'P': out += "C:\\" + m_.dos.cwd; break;
            case 'N': out += 'C'; break;
            case 'G': out += '>'; break;
            case 'L': out += '<'; break;
            case 'B': out += '|'; break;
            case 'Q': out += '='; break;
            case '$': out += '$'; break;
            case '_': out += "\r\n"; break;
            case 'E': out += '\x1B'; break;
            case 'H': out += "\b \b"; break;
            case 'V': out += "DOS Version 6.22"; break;
            case 'T':
                std::snprintf(buffer, sizeof buffer, "%2d:%02d:%02d.%02d", tm.tm_hour, tm.tm_min, tm.tm_sec,
                              static_cast<int>(now.tv_usec / 10000));
                out += buffer;
                break;
            case 'D':
                std::snprintf(buffer, sizeof buffer, "%s %02d-%02d-%04d", days[tm.tm_wday], tm.tm_mon + 1,
                              tm.tm_mday, tm.tm_year + 1900);
                out += buffer;
                break;
            default: break;   // an unknown code shows nothing
        }
    }
    return out;
}

int Interpreter::prompt_loop() {
    const CtrlCAsKey ctrl_c_is_a_key;   // ^C and a new prompt, or INT 23h in a program run here
    interactive_ = true;
    exit_requested_ = false;
    console("\r\nDOS Version 6.22\r\n");
    bool blank = true;   // a blank line before the next prompt (after a command, not after CLS)
    for (;;) {
        if (echo_on_) {
            Regs r;
            r.ax = 0x0300;
            r.bx = static_cast<uint16_t>(m_.read8(0x0040, 0x0062) << 8);
            m_.int10(r);
            if (r.dl() != 0) console("\r\n");
            if (blank && (r.dh() != 0 || r.dl() != 0)) console("\r\n");
            std::string text;
            if (!m_.get_env("PROMPT", text)) text = "$P$G";
            console(expand_prompt(text));
        }
        std::string line;
        if (!read_line(line)) {
            blank = false;
            continue;
        }
        bool empty = trim(line).empty();
        if (!empty) run_line(line);
        if (exit_requested_) return 0;
        blank = !empty;
    }
}

}  // namespace sim::command

namespace sim {

int Machine::interactive_shell() {
    command::Interpreter shell(*this);
    return shell.prompt_loop();
}

}  // namespace sim
