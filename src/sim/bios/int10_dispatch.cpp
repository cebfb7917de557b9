// The board's video BIOS: INT 10h by function (AH), each to its service group; the small state
// and configuration queries are answered here.
// Functions the BIOS does not offer leave the registers as they are.
#include <algorithm>

#include "sim/bios/video_bios.h"

namespace sim {

namespace bios {

// Reads byte i of the caller's buffer: from the host buffer at r.data when one is set, ignoring
// segment and offset; otherwise from guest memory at segment:offset+i. The 16-bit cast wraps the
// offset within the segment, so offset FFFFh with i 2 reads offset 0001h.
uint8_t caller_read(const Machine& m, const Regs& r, uint16_t segment, uint16_t offset, unsigned i) {
    if (r.data) return static_cast<const uint8_t*>(r.data)[i];
    return m.read8(segment, static_cast<uint16_t>(offset + i));
}

// Makes the same choice as caller_read, so with r.data set the byte goes to the host buffer and
// guest memory is untouched.
void caller_write(Machine& m, Regs& r, uint16_t segment, uint16_t offset, unsigned i, uint8_t value) {
    if (r.data) {
        static_cast<uint8_t*>(r.data)[i] = value;
        return;
    }
    m.write8(segment, static_cast<uint16_t>(offset + i), value);
}

namespace {

// ---- Configuration and the board query -----------------------------------------------------------

uint8_t board_display_code(const Machine& m) { return m.board.colour_display ? 0x08 : 0x07; }

// With AL 0, BX returns the combination: BL the active display code, BH the alternate. AL 1 is
// only acknowledged. AL 1Ah on return signals support, and AL above 1 leaves every register as it
// was.
void display_combination(Machine& m, Regs& r) {
    if (r.al() > 1) return;
    if (r.al() == 0) {
        uint8_t second = m.board.second_adapter == SecondAdapter::Mono     ? 0x01
                         : m.board.second_adapter == SecondAdapter::Colour ? 0x02 : 0x00;
        uint8_t active = board_display_code(m), alternate = second;
        // The board's code is the active one unless the second adapter is present and active.
        // Example: a colour board (08h) with an active mono adapter (01h) swaps them, giving BX
        // 0801h.
        if (m.second_adapter_active()) std::swap(active, alternate);
        r.bx = static_cast<uint16_t>((alternate << 8) | active);
    }
    r.set_al(0x1A);
}

// AL gets the memory size in MB, and AH the bus in its high bits with the DAC type in bits 0-3.
// SI:DI points at the query text in segment C000h.
void board_query(Machine& m, Regs& r) {
    uint8_t memory = m.board.memory_mb;
    uint8_t info = static_cast<uint8_t>((static_cast<uint8_t>(m.board.bus) << 4) | (m.board.dac_type & 0x0F));
    r.ax = static_cast<uint16_t>((info << 8) | memory);
    r.si = 0xC000;
    r.di = ROM_QUERY_TEXT;
}

}  // namespace

}  // namespace bios

bool Machine::second_adapter_active() const {
    return board.second_adapter != SecondAdapter::None && vga.second.active;
}

void Machine::bios_video(Regs& r) {
    switch (r.ah()) {
        case 0x00:
            // Bit 7 of AL asks to keep video memory, so clear is its inverse; set_mode strips that
            // bit from non-VESA numbers.
            bios::set_mode(*this, r.al(), !(r.al() & 0x80), false);
            return;
        case 0x01:
            bios::set_cursor_shape(*this, r.cx);
            return;
        case 0x02:
            bios::set_cursor(*this, r.bh(), r.dh(), r.dl());
            return;
        case 0x03:
            bios::read_cursor(*this, r);
            return;
        case 0x05:
            bios::select_page(*this, r);
            return;
        case 0x06:
        case 0x07:
            bios::scroll(*this, r.ah() == 0x06, r.al(), r.bh(), r.ch(), r.cl(), r.dh(), r.dl());
            return;
        case 0x08:
            bios::read_character(*this, r);
            return;
        case 0x09:
        case 0x0A:
            bios::write_characters(*this, r);
            return;
        case 0x0C:
            bios::write_pixel(*this, r);
            return;
        case 0x0D:
            bios::read_pixel(*this, r);
            return;
        case 0x0E:
            bios::teletype(*this, bios::active_page(*this), r.al(), r.bl(), false, 0);
            return;
        case 0x0F:
            // Bit 7 of 0487h is set by the last mode set when memory was kept, and here it is
            // folded into the mode number from 0449h. AH takes the low byte of the column count at
            // 044Ah.
            r.set_al(static_cast<uint8_t>(read8(0, 0x449) | (read8(0, 0x487) & 0x80)));
            r.set_ah(static_cast<uint8_t>(read16(0, 0x44A)));
            // BH reports the active page, and BL keeps the caller's value.
            r.bx = static_cast<uint16_t>((bios::active_page(*this) << 8) | r.bl());
            return;
        case 0x10:
            bios::palette_service(*this, r);
            return;
        case 0x11:
            bios::font_service(*this, r);
            return;
        case 0x12:
            // Only BL 10h is answered: BH is 1 when the CRTC base at 0463h is 3B4h (monochrome),
            // BL is 3, and CL is the low four bits of 0488h with CH cleared.
            if (r.bl() == 0x10) {
                bool mono = read16(0, 0x463) == 0x3B4;
                r.bx = static_cast<uint16_t>(((mono ? 1 : 0) << 8) | 0x03);
                r.cx = static_cast<uint16_t>(read8(0, 0x488) & 0x0F);
            }
            return;
        case 0x13:
            bios::write_string(*this, r);
            return;
        case 0x1A:
            bios::display_combination(*this, r);
            return;
        case 0x1D:
            // The query is answered only for this AL and BX pair; anything else returns with the
            // registers unchanged.
            if (r.al() == 0xAA && r.bx == 0xFDEC) bios::board_query(*this, r);
            return;
        case 0x4F:
            bios::vesa_service(*this, r);
            return;
        default:
            return;
    }
}

}  // namespace sim
