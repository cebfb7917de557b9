// The board's video ROM at C000h: the option ROM header, the board's identification text, the
// VESA mode list and the fonts.
#include <cstdio>
#include <cstring>

#include "sim/bios/video_bios.h"

namespace sim::bios {

namespace {

constexpr char ROM_VERSION[] = "1.03.07";

void put_text(ZeroBuffer& mem, uint32_t at, const char* text) {
    std::memcpy(&mem[at], text, std::strlen(text) + 1);
}

}  // namespace

void build_video_rom(Machine& m) {
    auto& mem = m.memory;
    const uint32_t base = 0xC0000;
    std::memset(&mem[base], 0, 0x8000);
    mem[base + 0] = 0x55;
    mem[base + 1] = 0xAA;
    mem[base + 2] = 0x40;                           // 32 KB
    mem[base + 3] = 0xEB;                           // JMP SHORT to the initialisation
    mem[base + 4] = 0x7B;
    std::memcpy(&mem[base + 0x1E], "IBM", 3);       // what VGA BIOSes carry for old programs
    // The board's text for the identification query. Its fifth blank-separated word is the
    // ROM version. A ROM without the board's name carries a maker's OEM wording instead.
    const char* bus = m.board.bus == Bus::Pci ? "PCI" : "VLB";
    char text[96];
    if (m.board.board_name_in_rom)
        std::snprintf(text, sizeof text, "Quillon Orvanta GX %s %s BIOS", bus, ROM_VERSION);
    else
        std::snprintf(text, sizeof text, "Quillon OEM-GX VGA %s %s BIOS", bus, ROM_VERSION);
    put_text(mem, base + ROM_QUERY_TEXT, text);
    // The VESA mode list.
    uint16_t list[64];
    unsigned n = vesa_mode_list(m, list, 63);
    list[n++] = 0xFFFF;
    for (unsigned i = 0; i < n; ++i) {
        mem[base + ROM_VBE_DATA + i * 2] = static_cast<uint8_t>(list[i]);
        mem[base + ROM_VBE_DATA + i * 2 + 1] = static_cast<uint8_t>(list[i] >> 8);
    }
    write_rom_fonts(m);
    // Checksum: the 32 KB add up to zero.
    uint8_t sum = 0;
    for (uint32_t i = 0; i < 0x7FFF; ++i) sum = static_cast<uint8_t>(sum + mem[base + i]);
    mem[base + 0x7FFF] = static_cast<uint8_t>(-sum);
}

}  // namespace sim::bios
