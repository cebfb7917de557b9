// The video BIOS's fonts: the three ROM fonts and the font information service (AH=11h).
#include <cstring>

#include "sim/bios/font.h"
#include "sim/bios/video_bios.h"

namespace sim::bios {

void write_rom_fonts(Machine& m) {
    auto& mem = m.memory;
    const uint32_t base = 0xC0000;
    // 8x16 as generated, 8x14 without its top and bottom rows, 8x8 with each pair of rows merged.
    std::memcpy(&mem[base + ROM_FONT_8X16], font8x16, sizeof font8x16);
    for (unsigned c = 0; c < 256; ++c) {
        for (unsigned i = 0; i < 14; ++i) mem[base + ROM_FONT_8X14 + c * 14 + i] = font8x16[c * 16 + 1 + i];
        for (unsigned i = 0; i < 8; ++i)
            mem[base + ROM_FONT_8X8 + c * 8 + i] =
                static_cast<uint8_t>(font8x16[c * 16 + 2 * i] | font8x16[c * 16 + 2 * i + 1]);
    }
}

uint16_t font_for_height(uint8_t height) {
    if (height >= 16) return ROM_FONT_8X16;
    if (height >= 14) return ROM_FONT_8X14;
    return ROM_FONT_8X8;
}

void font_service(Machine& m, Regs& r) {
    if (r.al() != 0x30) return;   // loading fonts is not offered
    uint16_t segment = 0xC000, offset = 0;
    switch (r.bh()) {
        case 0x00: offset = m.read16(0, 0x1F * 4); segment = m.read16(0, 0x1F * 4 + 2); break;
        case 0x01: offset = m.read16(0, 0x43 * 4); segment = m.read16(0, 0x43 * 4 + 2); break;
        case 0x02: case 0x05: offset = ROM_FONT_8X14; break;
        case 0x03: offset = ROM_FONT_8X8; break;
        case 0x04: offset = static_cast<uint16_t>(ROM_FONT_8X8 + 128 * 8); break;
        case 0x06: case 0x07: offset = ROM_FONT_8X16; break;
        default: return;
    }
    r.es = segment;
    r.bp = offset;
    r.cx = m.read8(0, 0x485);
    r.dx = static_cast<uint16_t>((r.dx & 0xFF00) | m.read8(0, 0x484));
}

}  // namespace sim::bios
