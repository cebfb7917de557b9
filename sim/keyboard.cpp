// Console and keyboard input of the simulated PC: the key queue as DOS and the BIOS read it.
#include "sim/dos.h"
#include "sim/machine.h"

namespace sim {

bool console_byte_ready(Machine& m) {
    if (m.keys.empty() && m.host) m.host->pump_keys(false);
    return !m.keys.empty();
}

uint8_t console_read_byte(Machine& m) {
    while (m.keys.empty()) {
        bool more = m.host ? m.host->pump_keys(true) : false;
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
        key = b;
        return true;
    } catch (const KeySourceEnded&) {
        return false;
    }
}

}  // namespace sim
