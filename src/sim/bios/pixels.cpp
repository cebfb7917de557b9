// Pixels of the board's graphics modes, and the BIOS's pixel services (AH=0Ch, 0Dh).
#include "sim/bios/video_bios.h"

namespace sim::bios {

void put_pixel(Machine& m, int x, int y, uint32_t colour, bool xor_mode) {
    const DisplayMode& d = m.vga.mode;
    // Pixels outside the mode's width or height are ignored without error.
    if (x < 0 || y < 0 || x >= d.width || y >= d.height) return;
    auto& vram = m.vram;
    switch (d.kind) {
        case ModeKind::Planar: {
            // Each row is pitch bytes, each byte holds 8 pixels, and plane_byte finds that byte in
            // plane p.
            uint32_t pa = static_cast<uint32_t>(y) * d.pitch + static_cast<uint32_t>(x) / 8;
            // Only plane 3's byte is checked against the size of vram.
            if (board::plane_byte(pa, 3) >= vram.size()) return;
            // The most significant bit is the leftmost pixel, so x=3 gives 0x10.
            uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
            for (unsigned p = 0; p < 4; ++p) {
                uint8_t& b = vram[board::plane_byte(pa, p)];
                // Colour bit p goes to plane p, and colour bits above 3 are ignored. In XOR mode
                // only the set bits toggle their plane.
                bool on = (colour >> p) & 1;
                if (xor_mode) {
                    if (on) b ^= bit;
                } else {
                    b = static_cast<uint8_t>(on ? (b | bit) : (b & ~bit));
                }
            }
            return;
        }
        case ModeKind::Cga4:
        case ModeKind::Cga2: {
            bool four = d.kind == ModeKind::Cga4;
            // Even rows start at 0 and odd rows at 0x2000, with 80 bytes per row. For Cga4 with
            // x=5, y=3 the byte is 0x2000+80+1 = 0x2051, the shift is 4 and the mask is 0x30.
            uint32_t at = (y & 1) * 0x2000u + (static_cast<uint32_t>(y) >> 1) * 80u +
                          static_cast<uint32_t>(x) / (four ? 4u : 8u);
            if (at >= vram.size()) return;
            unsigned shift = four ? (3 - (x & 3)) * 2 : 7 - (x & 7);
            uint8_t mask = static_cast<uint8_t>((four ? 3 : 1) << shift);
            // Colour bits that fall outside the pixel's field are dropped by the mask.
            uint8_t value = static_cast<uint8_t>((colour << shift) & mask);
            vram[at] = xor_mode ? static_cast<uint8_t>(vram[at] ^ value)
                                : static_cast<uint8_t>((vram[at] & ~mask) | value);
            return;
        }
        case ModeKind::Text:
            return;
        default: {
            unsigned bpp = d.bytes_per_pixel;
            // Packed modes store bpp bytes per pixel, lowest byte first.
            uint32_t at = static_cast<uint32_t>(y) * d.pitch + static_cast<uint32_t>(x) * bpp;
            if (at + bpp > vram.size()) return;
            for (unsigned i = 0; i < bpp; ++i) {
                uint8_t byte = static_cast<uint8_t>(colour >> (8 * i));
                vram[at + i] = xor_mode ? static_cast<uint8_t>(vram[at + i] ^ byte) : byte;
            }
            return;
        }
    }
}

uint32_t get_pixel(const Machine& m, int x, int y) {
    const DisplayMode& d = m.vga.mode;
    // Off-screen pixels, bytes beyond vram and text modes all return 0, which cannot be told apart
    // from colour 0.
    if (x < 0 || y < 0 || x >= d.width || y >= d.height) return 0;
    const auto& vram = m.vram;
    switch (d.kind) {
        case ModeKind::Planar: {
            uint32_t pa = static_cast<uint32_t>(y) * d.pitch + static_cast<uint32_t>(x) / 8;
            if (board::plane_byte(pa, 3) >= vram.size()) return 0;
            unsigned shift = 7 - (x & 7);
            uint32_t c = 0;
            // This reassembles the colour with plane p as bit p, mirroring put_pixel.
            for (unsigned p = 0; p < 4; ++p) c |= ((vram[board::plane_byte(pa, p)] >> shift) & 1u) << p;
            return c;
        }
        case ModeKind::Cga4:
        case ModeKind::Cga2: {
            bool four = d.kind == ModeKind::Cga4;
            uint32_t at = (y & 1) * 0x2000u + (static_cast<uint32_t>(y) >> 1) * 80u +
                          static_cast<uint32_t>(x) / (four ? 4u : 8u);
            if (at >= vram.size()) return 0;
            unsigned shift = four ? (3 - (x & 3)) * 2 : 7 - (x & 7);
            return (vram[at] >> shift) & (four ? 3u : 1u);
        }
        case ModeKind::Text:
            return 0;
        default: {
            unsigned bpp = d.bytes_per_pixel;
            uint32_t at = static_cast<uint32_t>(y) * d.pitch + static_cast<uint32_t>(x) * bpp;
            if (at + bpp > vram.size()) return 0;
            uint32_t c = 0;
            for (unsigned i = 0; i < bpp; ++i) c |= static_cast<uint32_t>(vram[at + i]) << (8 * i);
            return c;
        }
    }
}

void write_pixel(Machine& m, Regs& r) {
    // The call does nothing unless screen(m) reports a graphics mode.
    if (!screen(m).graphics) return;
    // CX is the column and DX is the row. AL bits 0–6 give the colour and bit 7 selects XOR, so a
    // colour at or above 0x80 cannot be written directly.
    put_pixel(m, r.cx, r.dx, r.al() & 0x7F, (r.al() & 0x80) != 0);
}

void read_pixel(Machine& m, Regs& r) {
    if (!screen(m).graphics) return;
    // Only AL is set, so packed modes wider than a byte return just the colour's low byte.
    r.set_al(static_cast<uint8_t>(get_pixel(m, r.cx, r.dx)));
}

}  // namespace sim::bios
