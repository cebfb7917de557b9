// The console of the simulated PC: the characters go onto the screen through the BIOS teletype
// (through the INT 10h vector, as DOS's console driver puts them there) and to the host link;
// the keys come from the machine's key queue. The INT 21h console functions.
#include <algorithm>
#include <string>

#include "sim/dos/dos.h"
#include "sim/dos/int21_functions.h"
#include "sim/machine/cpu.h"
#include "sim/machine/machine.h"

namespace sim {

void Machine::console_write(const char* text, size_t length, bool from_program) {
    if (from_program && redirect_program_output) {
        redirect_program_output(text, length);
        return;
    }
    screen_write(text, length);
    if (host && length) host->console_output(text, length, from_program);
}

void Machine::screen_write(const char* text, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        uint8_t c = static_cast<uint8_t>(text[i]);
        int count = 1;
        if (c == '\t') {   // the console driver expands tabs to the next multiple of 8
            uint8_t column = read8(0x0040, 0x0050);   // page 0 cursor column
            count = 8 - column % 8;
            c = ' ';
        }
        for (int k = 0; k < count; ++k) {
            Regs r;
            r.ax = static_cast<uint16_t>(0x0E00 | c);
            r.bx = 0x0007;
            int10(r);
        }
    }
}

namespace {

// A program that polls for keys in a loop waits as a key wait of the native program does: after a
// run of empty polls the host link blocks until a key arrives or the next second begins, and when
// scripted input has ended the run ends as at a key wait (KeySourceEnded). A single look finds
// what is there.
constexpr unsigned POLLS_BEFORE_WAIT = 64;

}  // namespace

bool console_poll(Machine& m) {
    if (console_byte_ready(m)) {
        m.empty_polls = 0;
        return true;
    }
    if (++m.empty_polls < POLLS_BEFORE_WAIT) return false;
    m.empty_polls = 0;
    const bool more = m.host ? m.host->pump_keys(true) : false;
    if (!m.keys.empty()) return true;
    if (!more) throw KeySourceEnded{};
    return false;
}

namespace dosfn {
namespace {

// Whether a key is waiting, for the caller: the native program paces its own polls (it waits
// between them); code on the CPU is paced here.
bool key_waiting(Machine& m, DosCaller caller) {
    return caller == DosCaller::Emulated ? console_poll(m) : console_byte_ready(m);
}

void echo(Machine& m, uint8_t c) {
    const char ch = static_cast<char>(c);
    m.console_write(&ch, 1, true);
}

}  // namespace

void read_with_echo(Machine& m, Regs& r) {
    const uint8_t c = console_read_byte(m);
    echo(m, c);
    r.set_al(c);
}

void write_character(Machine& m, Regs& r) {
    echo(m, r.dl());
    r.set_al(r.dl());
}

void direct_console(Machine& m, Regs& r, DosCaller caller) {   // DL=FFh reads without waiting, else writes DL
    if (r.dl() != 0xFF) return write_character(m, r);
    if (key_waiting(m, caller)) {
        r.set_al(console_read_byte(m));
        r.flags &= static_cast<uint16_t>(~ZERO);
    } else {
        r.set_al(0);
        r.flags |= ZERO;
    }
}

void read_without_echo(Machine& m, Regs& r) { r.set_al(console_read_byte(m)); }

void write_text(Machine& m, Regs& r) {
    if (!r.data) return;
    const char* p = static_cast<const char*>(r.data);
    size_t n = 0;
    // A text without its '$' stops at the end of the C string rather than running on.
    while (n < 0xFFFF && p[n] != '$' && p[n] != 0) ++n;
    m.console_write(p, n, true);
    r.set_al('$');
}

void input_status(Machine& m, Regs& r, DosCaller caller) {
    r.set_al(key_waiting(m, caller) ? 0xFF : 0x00);
}

bool ctrl_c_waiting(Machine& m) { return console_byte_ready(m) && m.keys.front() == 0x03; }

void ctrl_c(Machine& m, const Regs& caller) {
    m.keys.pop_front();
    m.console_write("^C\r\n", 4, true);
    const uint16_t offset = m.read16(0, 0x23 * 4), segment = m.read16(0, 0x23 * 4 + 2);
    const int service = rom_service_at(segment, offset);
    Regs r = caller;
    r.data = nullptr;   // the handler sees the caller's registers, not the dispatcher's copy
    if (service >= 0 || (segment == 0 && offset == 0)) {
        r.ax = 0x4C00;
        m.int21(r);   // ends the program
        return;
    }
    m.cpu().interrupt(segment, offset, r);
}

// A line into the buffer (maximum, count, characters, CR), echoed, with Backspace.
void buffered_input(Machine& m, Regs& r) {
    if (!r.data) return;
    uint8_t* buffer = static_cast<uint8_t*>(r.data);
    const uint8_t room = buffer[0];
    if (room == 0) return;
    std::string line;
    for (;;) {
        uint8_t c = console_read_byte(m);
        if (c == 0x00) {   // an extended key has no place in a line
            console_read_byte(m);
            continue;
        }
        if (c == 0x0D) break;
        if (c == 0x03) {   // Ctrl-C: the line is dropped; when the program goes on, it starts again
            m.keys.push_front(c);
            ctrl_c(m, r);
            line.clear();
            continue;
        }
        if (c == 0x08) {
            if (!line.empty()) {
                line.pop_back();
                m.console_write("\b \b", 3, true);
            }
            continue;
        }
        if (line.size() + 1 >= room) {
            m.console_write("\a", 1, true);
            continue;
        }
        line.push_back(static_cast<char>(c));
        echo(m, c);
    }
    m.console_write("\r", 1, true);
    buffer[1] = static_cast<uint8_t>(line.size());
    line.push_back('\r');
    std::copy(line.begin(), line.end(), buffer + 2);
}

}  // namespace dosfn
}  // namespace sim
