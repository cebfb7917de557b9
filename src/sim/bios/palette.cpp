// The video BIOS's palette services (AH=10h): the attribute controller's palette, the DAC, and
// the default palette a mode set loads.
#include "sim/bios/video_bios.h"

namespace sim::bios {

namespace {

// Indices from 0x15 upward are dropped without effect; the only caller here passes BL masked to 4
// bits, so it writes registers 0–15.
void attr_write(Vga& v, uint8_t index, uint8_t value) {
    if (index < 0x15) v.attr[index] = value;
}

}  // namespace

void palette_service(Machine& m, Regs& r) {
    Vga& v = m.vga;
    switch (r.al()) {
        // AL=00 loads one palette register with BH, and masking BL keeps the index within 0–15.
        case 0x00: attr_write(v, r.bl() & 0x0F, r.bh()); break;
        // AL=01 sets the overscan (border) register, 0x11, from BH.
        case 0x01: v.attr[0x11] = r.bh(); break;
        case 0x02:
            // AL=02 reads a 17-byte table at ES:DX: bytes 0–15 become the palette registers and
            // byte 16 becomes the border.
            for (unsigned i = 0; i < 16; ++i) v.attr[i] = caller_read(m, r, r.es, r.dx, i);
            v.attr[0x11] = caller_read(m, r, r.es, r.dx, 16);
            break;
        case 0x03:
            // AL=03 copies BL bit 0 into bit 3 of the mode control register (0x10) and keeps its
            // other bits.
            v.attr[0x10] = static_cast<uint8_t>((v.attr[0x10] & ~0x08) | ((r.bl() & 1) << 3));
            break;
        // AL=07 returns the register in BH and keeps BL; the two masks together keep only the low
        // 4 bits, so BL selects one of registers 0–15.
        case 0x07: r.bx = static_cast<uint16_t>((r.bx & 0x00FF) | (v.attr[r.bl() & 0x1F & 0x0F] << 8)); break;
        case 0x08: r.bx = static_cast<uint16_t>((r.bx & 0x00FF) | (v.attr[0x11] << 8)); break;
        case 0x09:
            for (unsigned i = 0; i < 16; ++i) caller_write(m, r, r.es, r.dx, i, v.attr[i]);
            // AL=09 stores the same 17-byte layout that AL=02 reads: 16 palette registers, then
            // the border at offset 16.
            caller_write(m, r, r.es, r.dx, 16, v.attr[0x11]);
            break;
        case 0x10: {
            // AL=10 sets one DAC entry from DH (red), CH (green) and CL (blue); an 8-bit index
            // cannot exceed the 256 entries.
            uint8_t i = r.bl();
            v.dac[i][0] = r.dh();
            v.dac[i][1] = r.ch();
            v.dac[i][2] = r.cl();
            break;
        }
        case 0x12:
            // AL=12 loads CX entries of 3 bytes each, starting at entry BX. The entry index wraps
            // at 256 but the buffer offset does not, so BX=0xFE, CX=3 fills entries 254, 255 and
            // 0, and CX=0 writes nothing.
            for (unsigned n = 0; n < r.cx; ++n) {
                unsigned i = (r.bx + n) & 0xFF;
                for (unsigned c = 0; c < 3; ++c) v.dac[i][c] = caller_read(m, r, r.es, r.dx, n * 3 + c);
            }
            break;
        case 0x13:
            // AL=13 with BL=0 copies BH bit 0 into bit 7 of the mode control register; any other
            // BL stores BH in the colour select register (0x14).
            if (r.bl() == 0) v.attr[0x10] = static_cast<uint8_t>((v.attr[0x10] & ~0x80) | ((r.bh() & 1) << 7));
            else v.attr[0x14] = r.bh();
            break;
        case 0x15: {
            uint8_t i = r.bl();
            // AL=15 returns red in DH while keeping DL, and green and blue in CH and CL.
            r.dx = static_cast<uint16_t>((r.dx & 0x00FF) | (v.dac[i][0] << 8));
            r.cx = static_cast<uint16_t>((v.dac[i][1] << 8) | v.dac[i][2]);
            break;
        }
        case 0x17:
            for (unsigned n = 0; n < r.cx; ++n) {
                unsigned i = (r.bx + n) & 0xFF;
                for (unsigned c = 0; c < 3; ++c) caller_write(m, r, r.es, r.dx, n * 3 + c, v.dac[i][c]);
            }
            break;
        // AL=18 and AL=19 set and read the pixel mask in BL; AL=19 keeps BH.
        case 0x18: v.pel_mask = r.bl(); break;
        case 0x19: r.bx = static_cast<uint16_t>((r.bx & 0xFF00) | v.pel_mask); break;
        case 0x1A:
            // AL=1A replaces all of BX: BL gets mode control bit 7 and BH gets the low 4 bits of
            // colour select.
            r.bx = static_cast<uint16_t>(((v.attr[0x14] & 0x0F) << 8) | ((v.attr[0x10] >> 7) & 1));
            break;
        case 0x1B:
            for (unsigned n = 0; n < r.cx; ++n) {
                auto& e = v.dac[(r.bx + n) & 0xFF];
                // The weights add up to 100 and the +50 rounds to the nearest value. Components
                // are masked to 6 bits, so the result stays at or below 63; pure red (63,0,0)
                // gives (1890+50)/100 = 19.
                unsigned g = (30u * (e[0] & 0x3F) + 59u * (e[1] & 0x3F) + 11u * (e[2] & 0x3F) + 50u) / 100u;
                e[0] = e[1] = e[2] = static_cast<uint8_t>(g);
            }
            break;
        default: break;
    }
}

void load_palette(Machine& m) {
    using K = ModeKind;
    Vga& v = m.vga;
    // The VGA default 256-colour palette: 16 colours, 16 greys, then 9 rings of 24 hues.
    static const uint8_t greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    // Each row holds the low, three middle and high levels of one ring. The 24 hues step from blue
    // through magenta, red, yellow, green and cyan, then back toward blue.
    static const uint8_t rings[9][5] = {
        {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
        {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
        {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
    };
    auto ega = [](unsigned i, uint8_t out[3]) {
        // Turns a 6-bit EGA value into DAC levels: bits 2/1/0 add 42 to red/green/blue and bits
        // 5/4/3 add 21. For example, 0x14 gives (42,21,0).
        out[0] = static_cast<uint8_t>(((i >> 2) & 1) * 42 + ((i >> 5) & 1) * 21);
        out[1] = static_cast<uint8_t>(((i >> 1) & 1) * 42 + ((i >> 4) & 1) * 21);
        out[2] = static_cast<uint8_t>((i & 1) * 42 + ((i >> 3) & 1) * 21);
    };
    static const uint8_t cga_to_ega[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                           0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
    // Entry 6 uses 0x14 rather than 0x06, so it gets (42,21,0) instead of (42,42,0).
    for (unsigned i = 0; i < 16; ++i) ega(cga_to_ega[i], v.dac[i]);
    for (unsigned i = 0; i < 16; ++i) v.dac[16 + i][0] = v.dac[16 + i][1] = v.dac[16 + i][2] = greys[i];
    unsigned n = 32;
    for (const auto& ring : rings) {
        uint8_t lo = ring[0], q1 = ring[1], q2 = ring[2], q3 = ring[3], hi = ring[4];
        const uint8_t hues[24][3] = {
            {lo, lo, hi}, {q1, lo, hi}, {q2, lo, hi}, {q3, lo, hi}, {hi, lo, hi}, {hi, lo, q3},
            {hi, lo, q2}, {hi, lo, q1}, {hi, lo, lo}, {hi, q1, lo}, {hi, q2, lo}, {hi, q3, lo},
            {hi, hi, lo}, {q3, hi, lo}, {q2, hi, lo}, {q1, hi, lo}, {lo, hi, lo}, {lo, hi, q1},
            {lo, hi, q2}, {lo, hi, q3}, {lo, hi, hi}, {lo, q3, hi}, {lo, q2, hi}, {lo, q1, hi},
        };
        for (const auto& h : hues) {
            v.dac[n][0] = h[0];
            v.dac[n][1] = h[1];
            v.dac[n][2] = h[2];
            ++n;
        }
    }
    // The 9 rings fill 216 entries from index 32 up to 247, and this loop clears entries 248–255.
    for (; n < 256; ++n) v.dac[n][0] = v.dac[n][1] = v.dac[n][2] = 0;

    ModeKind kind = v.mode.kind;
    bool sixteen = kind == K::Text || kind == K::Planar || kind == K::Cga4 || kind == K::Cga2;
    // Modes 0x0D and 0x0E keep the 16-colour layout of the first 16 entries. The other 16-colour
    // modes get entries 0–63 rewritten so that the DAC index equals the 6-bit attribute value.
    if (sixteen && v.mode.number != 0x0D && v.mode.number != 0x0E) {
        // 16-colour modes index the DAC through the attribute palette's 6-bit EGA values.
        for (unsigned i = 0; i < 64; ++i) ega(i, v.dac[i]);
    }
    if (v.mode.number == 0x07 || v.mode.number == 0x0F) {
        for (unsigned i = 0; i < 64; ++i) {
            // The monochrome modes use only bits 4 and 3, so 0x08 gives 21, 0x10 gives 42 and 0x18
            // gives 63. This overrides the entries written above.
            uint8_t g = static_cast<uint8_t>(((i >> 4) & 1) * 42 + ((i >> 3) & 1) * 21);
            v.dac[i][0] = v.dac[i][1] = v.dac[i][2] = g;
        }
    }
    // Grey-scale summing (0040:0089 bit 1).
    if (m.read8(0, 0x489) & 0x02) {
        for (auto& e : v.dac) {
            unsigned g = (30u * e[0] + 59u * e[1] + 11u * e[2] + 50u) / 100u;
            e[0] = e[1] = e[2] = static_cast<uint8_t>(g > 63 ? 63 : g);
        }
    }
    // The DAC index state is reset so that later port accesses start at entry 0, and the full mask
    // lets all 8 index bits through.
    v.dac_write_index = v.dac_read_index = 0;
    v.dac_component = 0;
    v.pel_mask = 0xFF;
}

}  // namespace sim::bios
