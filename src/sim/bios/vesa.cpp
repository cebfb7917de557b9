// The video BIOS's VESA services (AH=4Fh): controller and mode information, mode set and query,
// and the bank window.
#include "sim/bios/video_bios.h"

namespace sim::bios {

namespace {

// A word of the caller's information block at ES:DI.
void put16(Machine& m, Regs& r, unsigned at, uint16_t v) {
    // Stores the word low byte first at ES:DI + at.
    caller_write(m, r, r.es, r.di, at, static_cast<uint8_t>(v));
    caller_write(m, r, r.es, r.di, at + 1, static_cast<uint8_t>(v >> 8));
}

}  // namespace

// AL selects the subfunction. Subfunctions not handled here return without setting AX.
void vesa_service(Machine& m, Regs& r) {
    switch (r.al()) {
        case 0x00: {
            // The 256-byte block is zeroed first, so fields that are not written below read as 0.
            for (unsigned i = 0; i < 256; ++i) caller_write(m, r, r.es, r.di, i, 0);
            const char sig[4] = {'V', 'E', 'S', 'A'};
            for (unsigned i = 0; i < 4; ++i) caller_write(m, r, r.es, r.di, i, static_cast<uint8_t>(sig[i]));
            put16(m, r, 4, 0x0102);
            // Far pointers are stored as the offset, then the segment.
            put16(m, r, 6, ROM_QUERY_TEXT);      // OEM string
            put16(m, r, 8, 0xC000);
            put16(m, r, 14, ROM_VBE_DATA);       // mode list
            put16(m, r, 16, 0xC000);
            // Memory is counted in 64 KB units: 2 MB of video memory gives 32.
            put16(m, r, 18, static_cast<uint16_t>(m.vram.size() >> 16));
            r.ax = 0x004F;
            return;
        }
        case 0x01: {
            ModeFacts f{};
            // Numbers below 100h are refused with AX=014Fh. Only the low 12 bits of the number
            // select the mode.
            if (r.cx < 0x100 || !mode_facts(m, r.cx & 0x0FFF, f)) {
                r.ax = 0x014F;
                return;
            }
            for (unsigned i = 0; i < 256; ++i) caller_write(m, r, r.es, r.di, i, 0);
            bool text = f.kind == ModeKind::Text;
            // Bit 0 (supported) is set only when the mode fits; bit 4 marks graphics.
            put16(m, r, 0, static_cast<uint16_t>((f.fits ? 0x01 : 0) | 0x02 | 0x04 | 0x08 | (text ? 0 : 0x10)));
            caller_write(m, r, r.es, r.di, 2, 0x07);
            // Window granularity and size, both 64 KB.
            put16(m, r, 4, 64);
            put16(m, r, 6, 64);
            put16(m, r, 8, text ? 0xB800 : 0xA000);
            put16(m, r, 16, f.pitch);
            // For text modes the width and height are given in characters: 8 pixels per column and
            // char_height lines per row.
            put16(m, r, 18, text ? static_cast<uint16_t>(f.width / 8) : f.width);
            put16(m, r, 20, text ? static_cast<uint16_t>(f.height / f.char_height) : f.height);
            caller_write(m, r, r.es, r.di, 22, 8);
            caller_write(m, r, r.es, r.di, 23, f.char_height);
            caller_write(m, r, r.es, r.di, 24, f.kind == ModeKind::Planar ? 4 : 1);
            caller_write(m, r, r.es, r.di, 25, f.bits_per_pixel);
            caller_write(m, r, r.es, r.di, 26, 1);
            // Memory model: 0 text, 3 planar, 4 packed 8-bit, 6 direct colour.
            uint8_t model = text ? 0 : f.kind == ModeKind::Planar ? 3 : f.kind == ModeKind::Packed8 ? 4 : 6;
            caller_write(m, r, r.es, r.di, 27, model);
            caller_write(m, r, r.es, r.di, 30, 1);
            if (model == 6) {
                static const uint8_t masks[3][8] = {
                    {5, 10, 5, 5, 5, 0, 1, 15},   // 5-5-5
                    {5, 11, 6, 5, 5, 0, 0, 0},    // 5-6-5
                    {8, 16, 8, 8, 8, 0, 8, 24},   // 8-8-8 and a spare byte
                };
                // Eight bytes from offset 31: size and position of red, green, blue, then the
                // reserved bits. Bit depths other than 15 and 16 get the 8-8-8 layout.
                const uint8_t* mk = masks[f.bits_per_pixel == 15 ? 0 : f.bits_per_pixel == 16 ? 1 : 2];
                for (unsigned i = 0; i < 8; ++i) caller_write(m, r, r.es, r.di, 31 + i, mk[i]);
            }
            r.ax = 0x004F;
            return;
        }
        case 0x02: {
            // Bit 15 of BX keeps video memory from being cleared.
            bool clear = !(r.bx & 0x8000);
            r.ax = set_mode(m, r.bx & 0x0FFF, clear, true) ? 0x004F : 0x014F;
            return;
        }
        case 0x03:
            // Reports the current mode's VESA number. If it has none, or the second adapter is
            // active, the byte at 0449h is reported instead.
            r.bx = m.vga.mode.vesa && !m.second_adapter_active() ? m.vga.mode.vesa : m.read8(0, 0x449);
            r.ax = 0x004F;
            return;
        case 0x05: {
            // Only window A (BL=0) is handled; other windows get AX=014Fh.
            if (r.bl() != 0) {
                r.ax = 0x014F;
                return;
            }
            Vga& v = m.vga;
            if (r.bh() == 0) {
                // The 6-bit bank is split: the low four bits go to CR35's low nibble and bits 4..5
                // to CR51 bits 2..3, with CR31 bit 0 set. Bank 25h gives a nibble of 5 and 08h in
                // CR51.
                uint8_t bank = static_cast<uint8_t>(r.dx & 0x3F);
                v.crtc[0x31] |= 0x01;
                v.crtc[0x35] = static_cast<uint8_t>((v.crtc[0x35] & 0xF0) | (bank & 0x0F));
                v.crtc[0x51] = static_cast<uint8_t>((v.crtc[0x51] & 0xF3) | ((bank >> 4) << 2));
            } else {
                // BH nonzero reads the current bank back into DX.
                r.dx = board::current_bank(v);
            }
            r.ax = 0x004F;
            return;
        }
        default:
            return;
    }
}

}  // namespace sim::bios
