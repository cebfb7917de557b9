// The simulated PC: building a fresh machine (ROMs, vector table, BIOS data area, displays).
#include "sim/machine/machine.h"

#include <cstdio>
#include <cstring>

#include "sim/machine/cpu.h"
#include "sim/bios/font.h"

namespace sim {

namespace {

// The system BIOS's default handler: an interrupt return.
constexpr uint16_t IRET_OFFSET = 0xFF53;
constexpr char ROM_VERSION[] = "1.03.07";

void put_text(ZeroBuffer& mem, uint32_t at, const char* text) {
    std::memcpy(&mem[at], text, std::strlen(text) + 1);
}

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

namespace bios {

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
    // Fonts: 8x16 as generated, 8x14 without its top and bottom rows, 8x8 with each pair of rows
    // merged.
    std::memcpy(&mem[base + ROM_FONT_8X16], font8x16, sizeof font8x16);
    for (unsigned c = 0; c < 256; ++c) {
        for (unsigned i = 0; i < 14; ++i) mem[base + ROM_FONT_8X14 + c * 14 + i] = font8x16[c * 16 + 1 + i];
        for (unsigned i = 0; i < 8; ++i)
            mem[base + ROM_FONT_8X8 + c * 8 + i] =
                static_cast<uint8_t>(font8x16[c * 16 + 2 * i] | font8x16[c * 16 + 2 * i + 1]);
    }
    // Checksum: the 32 KB add up to zero.
    uint8_t sum = 0;
    for (uint32_t i = 0; i < 0x7FFF; ++i) sum = static_cast<uint8_t>(sum + mem[base + i]);
    mem[base + 0x7FFF] = static_cast<uint8_t>(-sum);
}

}  // namespace bios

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
