// The real-mode address space of the simulated PC.
#include "sim/machine.h"

namespace sim {

// A segment:offset pair becomes segment times 16 plus offset, masked into the address space. For
// example, 1234:0010 gives 0x12340 + 0x10 = 0x12350.
static uint32_t linear(uint16_t segment, uint16_t offset) {
    return ((static_cast<uint32_t>(segment) << 4) + offset) & (ADDRESS_SPACE - 1);
}

uint8_t Machine::read8(uint16_t segment, uint16_t offset) const { return memory[linear(segment, offset)]; }
void Machine::write8(uint16_t segment, uint16_t offset, uint8_t value) {
    memory[linear(segment, offset)] = value;
}
// The word is little-endian. The second byte's offset wraps inside the segment, so offset FFFF
// takes its high byte from offset 0 of the same segment, not from the next paragraph.
uint16_t Machine::read16(uint16_t segment, uint16_t offset) const {
    return static_cast<uint16_t>(read8(segment, offset) |
                                 (read8(segment, static_cast<uint16_t>(offset + 1)) << 8));
}
void Machine::write16(uint16_t segment, uint16_t offset, uint16_t value) {
    write8(segment, offset, static_cast<uint8_t>(value));
    write8(segment, static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(value >> 8));
}
// Video accesses take a linear address and wrap it with the same mask as linear().
uint8_t Machine::video_read(uint32_t address) { return memory[address & (ADDRESS_SPACE - 1)]; }
void Machine::video_write(uint32_t address, uint8_t value) { memory[address & (ADDRESS_SPACE - 1)] = value; }

}  // namespace sim
