// Console and keyboard input of the simulated PC: the key queue as DOS and the BIOS read it.
// The queue holds PC console bytes: a character as it stands, 00h and a scan code for an
// extended key.
#include "sim/machine/cpu.h"
#include "sim/dos/dos.h"
#include "sim/machine/machine.h"

namespace sim {
namespace {

// Scan code of an ASCII character on a US keyboard (0 for none).
uint8_t scan_code(uint8_t c) {
    static const char* const rows[] = {
        // scan code 02h-0Dh, 10h-1Bh, 1Eh-29h, 2Bh-35h, unshifted and shifted
        "1234567890-=", "!@#$%^&*()_+", "qwertyuiop[]", "QWERTYUIOP{}",
        "asdfghjkl;'`", "ASDFGHJKL:\"~", "\\zxcvbnm,./", "|ZXCVBNM<>?"};
    static const uint8_t first[] = {0x02, 0x02, 0x10, 0x10, 0x1E, 0x1E, 0x2B, 0x2B};
    switch (c) {
        case 0x1B: return 0x01;   // Esc
        case 0x08: return 0x0E;   // Backspace
        case 0x7F: return 0x0E;   // Ctrl-Backspace
        case 0x09: return 0x0F;   // Tab
        case 0x0D: return 0x1C;   // Enter
        case 0x0A: return 0x1C;   // Ctrl-Enter
        case 0x20: return 0x39;
        case 0x1C: return 0x2B;   // Ctrl-backslash
        case 0x1D: return 0x1B;   // Ctrl-]
        case 0x1E: return 0x07;   // Ctrl-^
        case 0x1F: return 0x0C;   // Ctrl-_
        default: break;
    }
    if (c >= 0x01 && c <= 0x1A) return scan_code(static_cast<uint8_t>('a' + c - 1));   // Ctrl-letter
    for (int row = 0; row < 8; ++row)
        for (int i = 0; rows[row][i]; ++i)
            if (static_cast<uint8_t>(rows[row][i]) == c) return static_cast<uint8_t>(first[row] + i);
    return 0;
}

}  // namespace

bool console_byte_ready(Machine& m) {
    if (take_ctrl_c_key()) m.keys.push_back(0x03);
    if (m.keys.empty() && m.host) m.host->pump_keys(false);
    return !m.keys.empty();
}

uint8_t console_read_byte(Machine& m) {
    if (take_ctrl_c_key()) m.keys.push_back(0x03);
    while (m.keys.empty()) {
        bool more = m.host ? m.host->pump_keys(true) : false;
        if (take_ctrl_c_key()) m.keys.push_back(0x03);
        if (!m.keys.empty()) break;
        if (!more) throw KeySourceEnded{};
    }
    uint8_t b = m.keys.front();
    m.keys.pop_front();
    return b;
}

bool Machine::int16_read(uint16_t& key) {
    try {
        uint8_t b = console_read_byte(*this);
        if (b == 0x00) {   // extended key: AH scan code, AL 0
            key = static_cast<uint16_t>(console_read_byte(*this) << 8);
            return true;
        }
        key = static_cast<uint16_t>((scan_code(b) << 8) | b);
        return true;
    } catch (const KeySourceEnded&) {
        return false;
    }
}

bool Machine::int16_peek(uint16_t& key) {
    if (!console_byte_ready(*this)) return false;
    const uint8_t b = keys.front();
    if (b == 0x00) {
        if (keys.size() < 2 && host) host->pump_keys(false);
        key = keys.size() >= 2 ? static_cast<uint16_t>(keys[1] << 8) : 0;
        return true;
    }
    key = static_cast<uint16_t>((scan_code(b) << 8) | b);
    return true;
}

}  // namespace sim
