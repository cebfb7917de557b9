// I/O ports of the simulated PC.
#include "sim/machine.h"

namespace sim {

// Every port reads as 0xFF and every write is dropped.
uint8_t Machine::port_in(uint16_t) { return 0xFF; }
void Machine::port_out(uint16_t, uint8_t) {}
// Word accesses are two byte accesses: the low byte at port and the high byte at port+1.
uint16_t Machine::port_in_word(uint16_t port) {
    return static_cast<uint16_t>(port_in(port) | (port_in(static_cast<uint16_t>(port + 1)) << 8));
}
void Machine::port_out_word(uint16_t port, uint16_t value) {
    port_out(port, static_cast<uint8_t>(value));
    port_out(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}

}  // namespace sim
