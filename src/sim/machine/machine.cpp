// The simulated PC: building a fresh machine (ROMs, vector table, BIOS data area, displays).
#include "sim/machine/machine.h"

#include <cstring>

#include "sim/machine/cpu.h"

namespace sim {

namespace {

// The system BIOS's default handler: an interrupt return.
constexpr uint16_t IRET_OFFSET = 0xFF53;

void set_vector(Machine& m, uint8_t number, uint16_t segment, uint16_t offset) {
    m.write16(0, static_cast<uint16_t>(number * 4), offset);
    m.write16(0, static_cast<uint16_t>(number * 4 + 2), segment);
}

void build_system_rom(Machine& m) {
    auto& mem = m.memory;
    const uint32_t base = 0xF0000;
    mem[base + IRET_OFFSET] = 0xCF;                 // IRET
    const uint8_t reset[5] = {0xEA, 0x5B, 0xE0, 0x00, 0xF0};
    std::memcpy(&mem[base + 0xFFF0], reset, sizeof reset);
    std::memcpy(&mem[base + 0xFFF5], "01/15/94", 8);
    mem[base + 0xFFFE] = 0xFC;                      // model: AT
}

}  // namespace

void Machine::reset(const BoardConfig& config) {
    board = config;
    if (board.memory_mb != 1 && board.memory_mb != 2 && board.memory_mb != 4) board.memory_mb = 2;
    memory = ZeroBuffer(ADDRESS_SPACE);
    vram = ZeroBuffer(static_cast<size_t>(board.memory_mb) << 20);
    vga = Vga{};
    keys.clear();
    interrupts_enabled = true;
    bell_count = 0;

    build_system_rom(*this);
    bios::build_video_rom(*this);
    for (unsigned v = 0; v < 256; ++v) set_vector(*this, static_cast<uint8_t>(v), 0xF000, IRET_OFFSET);
    install_rom_services(*this, true, false);   // INT 10h at F000:F065, the others
    set_vector(*this, 0x1F, 0xC000, static_cast<uint16_t>(bios::ROM_FONT_8X8 + 128 * 8));
    set_vector(*this, 0x43, 0xC000, bios::ROM_FONT_8X8);

    // BIOS data area: equipment (a coprocessor, the display), 640 KB, the video BIOS's bytes.
    bool colour = board.colour_display;
    write16(0, 0x410, static_cast<uint16_t>(0x0002 | (colour ? 0x20 : 0x30)));
    write16(0, 0x413, 640);
    write8(0, 0x487, static_cast<uint8_t>(0x60 | (colour ? 0 : 0x02)));
    write8(0, 0x488, colour ? 0x09 : 0x0B);
    write8(0, 0x489, colour ? 0x11 : 0x17);
    write8(0, 0x48A, colour ? 0x0B : 0x0D);
    bios::power_on_displays(*this);

    init_dos();
}

}  // namespace sim
