// The board's video BIOS: the INT 10h services.
//
// The text services work on the display that the BIOS data area describes (mode 0449h, columns
// 044Ah, rows 0484h, page size 044Ch, CRTC port 0463h): the board, or a second adapter that the
// last mode set went to. In the board's graphics modes the character services draw the glyphs
// of the ROM fonts (8x16, 8x14 or 8x8 by the character height) in the colour BL; in the
// 16-colour and CGA modes BL bit 7 combines the glyph by exclusive-or.
//
// Tables that a service reads or writes at ES:DX, ES:BP or ES:DI are in the simulated memory,
// unless Regs::data is set: then they are the caller's own data at that pointer.
// Functions the BIOS does not offer leave the registers as they are.
#include <algorithm>
#include <cstring>

#include "sim/machine/machine.h"

namespace sim {

namespace {

// The control characters that teletype acts on instead of drawing.
constexpr uint8_t BEL = 0x07, BS = 0x08, LF = 0x0A, CR = 0x0D;

// The EGA colours of the 16 attribute values, as 8-bit RGB (for direct-colour modes).
const uint8_t ega_rgb[16][3] = {
    {0, 0, 0},       {0, 0, 170},     {0, 170, 0},     {0, 170, 170},
    {170, 0, 0},     {170, 0, 170},   {170, 85, 0},    {170, 170, 170},
    {85, 85, 85},    {85, 85, 255},   {85, 255, 85},   {85, 255, 255},
    {255, 85, 85},   {255, 85, 255},  {255, 255, 85},  {255, 255, 255},
};

// ---- Caller data ---------------------------------------------------------------------------------

uint8_t caller_read(const Machine& m, const Regs& r, uint16_t segment, uint16_t offset, unsigned i) {
    // With Regs::data set, i indexes the caller's buffer and segment:offset are ignored; otherwise
    // offset+i is cast to 16 bits, so it wraps within the segment.
    if (r.data) return static_cast<const uint8_t*>(r.data)[i];
    return m.read8(segment, static_cast<uint16_t>(offset + i));
}

// The write counterpart of caller_read, with the same choice between the caller's buffer and
// simulated memory.
void caller_write(Machine& m, Regs& r, uint16_t segment, uint16_t offset, unsigned i, uint8_t value) {
    if (r.data) {
        static_cast<uint8_t*>(r.data)[i] = value;
        return;
    }
    m.write8(segment, static_cast<uint16_t>(offset + i), value);
}

// ---- The display the BIOS data area describes ----------------------------------------------------

struct Screen {
    // Always false while a second adapter is active, whatever mode the board itself is in.
    bool graphics;          // the board in a graphics mode
    uint16_t segment;       // text memory
    uint16_t columns, rows;
    uint16_t page_size;
    uint16_t crtc;
    uint8_t char_height;
};

// Read afresh from the BIOS data area on each call, with defaults for unset fields. Columns 0
// becomes 80, the stored row byte is rows minus one (24 gives 25), and character height 0 becomes
// 16.
Screen screen(const Machine& m) {
    Screen s{};
    s.columns = m.read16(0, 0x44A);
    if (s.columns == 0) s.columns = 80;
    s.rows = static_cast<uint16_t>(m.read8(0, 0x484) + 1);
    s.page_size = m.read16(0, 0x44C);
    s.crtc = m.read16(0, 0x463);
    s.char_height = m.read8(0, 0x485);
    if (s.char_height == 0) s.char_height = 16;
    uint8_t mode = m.read8(0, 0x449);
    if (m.second_adapter_active()) {
        s.graphics = false;
        s.segment = m.board.second_adapter == SecondAdapter::Mono ? 0xB000 : 0xB800;
    } else {
        s.graphics = m.vga.mode.kind != ModeKind::Text;
        s.segment = (mode == 0x07) ? 0xB000 : 0xB800;
    }
    return s;
}

// Only the low three bits count, giving pages 0-7.
uint8_t active_page(const Machine& m) { return m.read8(0, 0x462) & 7; }

// The byte offset of a cell within text memory. For example, page 1 with page size 4096, row 2,
// column 5 and 80 columns gives 4096 + (160+5)*2 = 4426. The sum wraps at 16 bits.
uint16_t cell_offset(const Screen& s, uint8_t page, unsigned row, unsigned column) {
    return static_cast<uint16_t>(page * s.page_size + (row * s.columns + column) * 2u);
}

// Writes the register index to the base port, then the value to the port after it.
void crtc_out(Machine& m, uint16_t base, uint8_t index, uint8_t value) {
    m.port_out(base, index);
    m.port_out(static_cast<uint16_t>(base + 1), value);
}

// Each page has its own cursor word at 0450h + 2*page: the column in the low byte, the row in the
// high byte.
void get_cursor(const Machine& m, uint8_t page, uint8_t& row, uint8_t& column) {
    uint16_t pos = m.read16(0, static_cast<uint16_t>(0x450 + (page & 7) * 2));
    column = static_cast<uint8_t>(pos);
    row = static_cast<uint8_t>(pos >> 8);
}

// The position is always stored, but the CRTC cursor moves only in text modes and only for the
// active page. The location is in cells, the byte offset halved: row 1, column 0, page 0 with 80
// columns gives 160/2 = 80.
void set_cursor(Machine& m, uint8_t page, uint8_t row, uint8_t column) {
    page &= 7;
    m.write16(0, static_cast<uint16_t>(0x450 + page * 2), static_cast<uint16_t>((row << 8) | column));
    Screen s = screen(m);
    if (s.graphics || page != active_page(m)) return;
    uint16_t location = static_cast<uint16_t>(cell_offset(s, page, row, column) / 2);
    crtc_out(m, s.crtc, 0x0E, static_cast<uint8_t>(location >> 8));
    crtc_out(m, s.crtc, 0x0F, static_cast<uint8_t>(location));
}

// The raw shape is stored at 0460h as given. Bit 13 (0x2000) becomes bit 5 of CRTC register 0Ah,
// and only the low five bits of each line number are used.
void set_cursor_shape(Machine& m, uint16_t shape) {
    m.write16(0, 0x460, shape);
    Screen s = screen(m);
    if (s.graphics) return;
    uint8_t start = (shape >> 8) & 0x1F, end = shape & 0x1F;
    bool off = (shape & 0x2000) != 0;
    // Cursor emulation: shapes given in 8-line cells are scaled to the character height.
    if (s.char_height > 8 && start <= 7 && end <= 7) {
        if (start >= 6) {
            start = static_cast<uint8_t>(s.char_height - 3);
            end = static_cast<uint8_t>(s.char_height - 2);
        } else {
            start = static_cast<uint8_t>(start * s.char_height / 8);
            end = static_cast<uint8_t>((end + 1) * s.char_height / 8 - 1);
        }
    }
    crtc_out(m, s.crtc, 0x0A, static_cast<uint8_t>(start | (off ? 0x20 : 0)));
    crtc_out(m, s.crtc, 0x0B, end);
}

// ---- Graphics-mode characters --------------------------------------------------------------------

uint32_t direct_colour(const DisplayMode& d, uint8_t colour) {
    // Only the low nibble picks the EGA colour, which is then reduced to the pixel format. For
    // colour 1 (0,0,170), Packed15 and Packed16 give 21 (0x15) and Packed32 gives 0xAA. Any other
    // mode kind returns the colour unchanged.
    const uint8_t* c = ega_rgb[colour & 0x0F];
    switch (d.kind) {
        case ModeKind::Packed15: return static_cast<uint32_t>(((c[0] >> 3) << 10) | ((c[1] >> 3) << 5) | (c[2] >> 3));
        case ModeKind::Packed16: return static_cast<uint32_t>(((c[0] >> 3) << 11) | ((c[1] >> 2) << 5) | (c[2] >> 3));
        case ModeKind::Packed32: return static_cast<uint32_t>((c[0] << 16) | (c[1] << 8) | c[2]);
        default: return colour;
    }
}

// Heights 14 and 15 take the 8x14 font; anything below 14 takes 8x8.
uint16_t font_for_height(uint8_t height) {
    if (height >= 16) return bios::ROM_FONT_8X16;
    if (height >= 14) return bios::ROM_FONT_8X14;
    return bios::ROM_FONT_8X8;
}

// Glyph rows are read from the ROM at C000h, at font + character * rows per glyph. At most as many
// rows are drawn as the glyph has, so a cell taller than the font keeps its lower pixel rows.
void draw_glyph(Machine& m, unsigned column, unsigned row, uint8_t character, uint8_t colour) {
    const DisplayMode& d = m.vga.mode;
    unsigned h = d.char_height ? d.char_height : 16;
    uint16_t font = font_for_height(static_cast<uint8_t>(h));
    unsigned font_rows = font == bios::ROM_FONT_8X16 ? 16 : font == bios::ROM_FONT_8X14 ? 14 : 8;
    // Bit 7 asks for exclusive-or in the 16-colour and CGA modes; 256-colour modes take the
    // whole byte as the colour.
    bool planar = d.kind == ModeKind::Planar || d.kind == ModeKind::Cga4 || d.kind == ModeKind::Cga2;
    bool xor_mode = planar && (colour & 0x80) != 0;
    // Packed8 takes the whole colour byte. Every other kind drops bit 7 first, and a planar or CGA
    // colour then passes through direct_colour unchanged.
    uint32_t fg = d.kind == ModeKind::Packed8 ? colour : direct_colour(d, static_cast<uint8_t>(colour & 0x7F));
    int x0 = static_cast<int>(column * 8), y0 = static_cast<int>(row * h);
    for (unsigned i = 0; i < h && i < font_rows; ++i) {
        uint8_t bits = m.read8(0xC000, static_cast<uint16_t>(font + character * font_rows + i));
        for (unsigned b = 0; b < 8; ++b) {
            bool on = (bits >> (7 - b)) & 1;
            if (xor_mode) {
                // Exclusive-or touches only the set bits of the glyph. The plain path writes every
                // pixel of the row, clearing background pixels to 0.
                if (on) bios::put_pixel(m, x0 + static_cast<int>(b), y0 + static_cast<int>(i), fg, true);
            } else {
                bios::put_pixel(m, x0 + static_cast<int>(b), y0 + static_cast<int>(i), on ? fg : 0, false);
            }
        }
    }
}

// ---- Scrolling -----------------------------------------------------------------------------------

void scroll(Machine& m, bool up, unsigned lines, uint8_t attribute, unsigned top, unsigned left,
            unsigned bottom, unsigned right) {
    Screen s = screen(m);
    if (s.columns == 0 || s.rows == 0) return;
    // The window is clipped to the screen; an inverted window after clipping does nothing.
    right = std::min<unsigned>(right, s.columns - 1u);
    bottom = std::min<unsigned>(bottom, s.rows - 1u);
    if (top > bottom || left > right) return;
    unsigned height = bottom - top + 1;
    // A count of 0, or one larger than the window, blanks the whole window: rows 5-9 (height 5)
    // with 7 lines blank all 5 rows.
    if (lines == 0 || lines > height) lines = height;
    uint8_t page = active_page(m);
    if (!s.graphics) {
        // In text modes, whole cell words (character and attribute) are moved within the active
        // page only.
        auto move_row = [&](unsigned to, unsigned from) {
            for (unsigned c = left; c <= right; ++c)
                m.write16(s.segment, cell_offset(s, page, to, c), m.read16(s.segment, cell_offset(s, page, from, c)));
        };
        auto blank_row = [&](unsigned row) {
            for (unsigned c = left; c <= right; ++c)
                m.write16(s.segment, cell_offset(s, page, row, c), static_cast<uint16_t>((attribute << 8) | 0x20));
        };
        if (up) {
            // Scrolling up, each row takes the one lines below it, then the bottom lines are
            // blanked. For rows 0-24 by 1, rows 0-23 take rows 1-24 and row 24 is blanked.
            for (unsigned r = top; r + lines <= bottom; ++r) move_row(r, r + lines);
            for (unsigned r = bottom + 1 - lines; r <= bottom; ++r) blank_row(r);
        } else {
            // The loop runs downward so that no source row is overwritten before it is copied.
            // Since lines is at least 1, the bound stays above 0 and the unsigned counter cannot
            // wrap.
            for (unsigned r = bottom; r >= top + lines; --r) move_row(r, r - lines);
            for (unsigned r = top; r < top + lines; ++r) blank_row(r);
        }
        return;
    }
    // Graphics: move pixel rows of character cells.
    const DisplayMode& d = m.vga.mode;
    unsigned ch = d.char_height ? d.char_height : 16;
    int x0 = static_cast<int>(left * 8), x1 = static_cast<int>((right + 1) * 8);
    uint32_t fill = direct_colour(d, attribute);
    auto copy_line = [&](int to, int from) {
        for (int x = x0; x < x1; ++x) bios::put_pixel(m, x, to, bios::get_pixel(m, x, from), false);
    };
    auto blank_line = [&](int y) {
        for (int x = x0; x < x1; ++x) bios::put_pixel(m, x, y, fill, false);
    };
    // With character height 16 and rows 0-29 scrolled by 1, the lines run from 0 to 479 and move
    // by 16 pixels.
    int first = static_cast<int>(top * ch), last = static_cast<int>((bottom + 1) * ch) - 1;
    int shift = static_cast<int>(lines * ch);
    if (up) {
        for (int y = first; y + shift <= last; ++y) copy_line(y, y + shift);
        for (int y = last + 1 - shift; y <= last; ++y) blank_line(y);
    } else {
        for (int y = last; y >= first + shift; --y) copy_line(y, y - shift);
        for (int y = first; y < first + shift; ++y) blank_line(y);
    }
}

// ---- Writing characters --------------------------------------------------------------------------

void write_cell(Machine& m, const Screen& s, uint8_t page, unsigned row, unsigned column, uint8_t character,
                uint8_t attribute, bool with_attribute) {
    // A cell outside the screen is silently skipped. In graphics modes the glyph is drawn with the
    // attribute as its colour, whatever with_attribute says.
    if (row >= s.rows || column >= s.columns) return;
    if (s.graphics) {
        draw_glyph(m, column, row, character, attribute);
        return;
    }
    uint16_t at = cell_offset(s, page, row, column);
    m.write8(s.segment, at, character);
    if (with_attribute) m.write8(s.segment, static_cast<uint16_t>(at + 1), attribute);
}

// Teletype output of one character at the page's cursor.
void teletype(Machine& m, uint8_t page, uint8_t character, uint8_t colour, bool use_attribute, uint8_t attribute) {
    Screen s = screen(m);
    uint8_t row = 0, column = 0;
    get_cursor(m, page, row, column);
    // BEL only counts and leaves the cursor alone. BS stops at column 0, and CR and LF just move
    // the cursor. A printed character writes an attribute only when asked or in graphics modes;
    // otherwise a text cell keeps its old attribute.
    switch (character) {
        case BEL:
            ++m.bell_count;
            return;
        case BS:
            if (column > 0) --column;
            break;
        case CR:
            column = 0;
            break;
        case LF:
            ++row;
            break;
        default:
            write_cell(m, s, page, row, column, character, use_attribute ? attribute : colour, use_attribute || s.graphics);
            ++column;
            break;
    }
    // Running past the last column wraps to the start of the next row.
    if (column >= s.columns) {
        column = 0;
        ++row;
    }
    if (row >= s.rows) {
        // The new line takes the attribute of the cell under the cursor (text) or colour 0.
        uint8_t fill = 0;
        // The attribute is read after any wrap, from the bottom row at the cursor's column.
        if (!s.graphics)
            fill = m.read8(s.segment, static_cast<uint16_t>(cell_offset(s, page, s.rows - 1u, column) + 1));
        scroll(m, true, 1, fill, 0, 0, s.rows - 1u, s.columns - 1u);
        row = static_cast<uint8_t>(s.rows - 1);
    }
    // Stored every time, so the hardware cursor follows when this is the active page.
    set_cursor(m, page, row, column);
}

// ---- Palette and DAC -----------------------------------------------------------------------------

void attr_write(Vga& v, uint8_t index, uint8_t value) {
    // Indices 15h and above are ignored, so a register index outside the palette array is never
    // written.
    if (index < 0x15) v.attr[index] = value;
}

// AL picks the subfunction. Those that take a table read or write 17 bytes: 16 palette registers,
// then overscan (register 11h).
void palette_service(Machine& m, Regs& r) {
    Vga& v = m.vga;
    switch (r.al()) {
        case 0x00: attr_write(v, r.bl() & 0x0F, r.bh()); break;
        case 0x01: v.attr[0x11] = r.bh(); break;
        case 0x02:
            for (unsigned i = 0; i < 16; ++i) v.attr[i] = caller_read(m, r, r.es, r.dx, i);
            v.attr[0x11] = caller_read(m, r, r.es, r.dx, 16);
            break;
        case 0x03:
            // Only bit 3 of register 10h changes, and it is taken from BL bit 0.
            v.attr[0x10] = static_cast<uint8_t>((v.attr[0x10] & ~0x08) | ((r.bl() & 1) << 3));
            break;
        // The register's value comes back in BH with BL kept. The register index is BL & 0Fh,
        // since the 1Fh mask adds nothing.
        case 0x07: r.bx = static_cast<uint16_t>((r.bx & 0x00FF) | (v.attr[r.bl() & 0x1F & 0x0F] << 8)); break;
        case 0x08: r.bx = static_cast<uint16_t>((r.bx & 0x00FF) | (v.attr[0x11] << 8)); break;
        case 0x09:
            for (unsigned i = 0; i < 16; ++i) caller_write(m, r, r.es, r.dx, i, v.attr[i]);
            caller_write(m, r, r.es, r.dx, 16, v.attr[0x11]);
            break;
        case 0x10: {
            uint8_t i = r.bl();
            v.dac[i][0] = r.dh();
            v.dac[i][1] = r.ch();
            v.dac[i][2] = r.cl();
            break;
        }
        case 0x12:
            // CX entries starting at BX, 3 bytes each, with the index wrapping at 256: BX 254 with
            // CX 3 sets entries 254, 255 and 0.
            for (unsigned n = 0; n < r.cx; ++n) {
                unsigned i = (r.bx + n) & 0xFF;
                for (unsigned c = 0; c < 3; ++c) v.dac[i][c] = caller_read(m, r, r.es, r.dx, n * 3 + c);
            }
            break;
        case 0x13:
            // BL 0 puts BH bit 0 into bit 7 of register 10h; any other BL stores BH as register
            // 14h.
            if (r.bl() == 0) v.attr[0x10] = static_cast<uint8_t>((v.attr[0x10] & ~0x80) | ((r.bh() & 1) << 7));
            else v.attr[0x14] = r.bh();
            break;
        case 0x15: {
            uint8_t i = r.bl();
            // Red goes to DH with DL kept; green goes to CH and blue to CL.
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
        case 0x18: v.pel_mask = r.bl(); break;
        case 0x19: r.bx = static_cast<uint16_t>((r.bx & 0xFF00) | v.pel_mask); break;
        case 0x1A:
            // BH gets the low nibble of register 14h and BL gets bit 7 of register 10h.
            r.bx = static_cast<uint16_t>(((v.attr[0x14] & 0x0F) << 8) | ((v.attr[0x10] >> 7) & 1));
            break;
        case 0x1B:
            for (unsigned n = 0; n < r.cx; ++n) {
                auto& e = v.dac[(r.bx + n) & 0xFF];
                // Each entry becomes its weighted grey, rounded by the +50, using 6-bit
                // components: (63,0,0) gives (1890+50)/100 = 19 in all three.
                unsigned g = (30u * (e[0] & 0x3F) + 59u * (e[1] & 0x3F) + 11u * (e[2] & 0x3F) + 50u) / 100u;
                e[0] = e[1] = e[2] = static_cast<uint8_t>(g);
            }
            break;
        default: break;
    }
}

// ---- Fonts, configuration, the board query -------------------------------------------------------

void font_service(Machine& m, Regs& r) {
    // Only the information call is served. BH 0 and 1 return the pointers in interrupt vectors 1Fh
    // and 43h; the others return ROM fonts at C000h, and BH 4 points at character 128 of the 8x8
    // font.
    if (r.al() != 0x30) return;   // loading fonts is not offered
    uint16_t segment = 0xC000, offset = 0;
    switch (r.bh()) {
        case 0x00: offset = m.read16(0, 0x1F * 4); segment = m.read16(0, 0x1F * 4 + 2); break;
        case 0x01: offset = m.read16(0, 0x43 * 4); segment = m.read16(0, 0x43 * 4 + 2); break;
        case 0x02: case 0x05: offset = bios::ROM_FONT_8X14; break;
        case 0x03: offset = bios::ROM_FONT_8X8; break;
        case 0x04: offset = static_cast<uint16_t>(bios::ROM_FONT_8X8 + 128 * 8); break;
        case 0x06: case 0x07: offset = bios::ROM_FONT_8X16; break;
        default: return;
    }
    r.es = segment;
    r.bp = offset;
    // CX gets the character height from 0485h and DL gets the row byte from 0484h, with DH kept.
    r.cx = m.read8(0, 0x485);
    r.dx = static_cast<uint16_t>((r.dx & 0xFF00) | m.read8(0, 0x484));
}

// Code 08h for a colour board display and 07h otherwise.
uint8_t board_display_code(const Machine& m) { return m.board.colour_display ? 0x08 : 0x07; }

// AL 0 returns the active display code in BL and the alternate in BH, swapped while the second
// adapter is active. AL 1 changes nothing but still answers 1Ah, and AL above 1 leaves the
// registers alone.
void display_combination(Machine& m, Regs& r) {
    if (r.al() > 1) return;
    if (r.al() == 0) {
        uint8_t second = m.board.second_adapter == SecondAdapter::Mono     ? 0x01
                         : m.board.second_adapter == SecondAdapter::Colour ? 0x02 : 0x00;
        uint8_t active = board_display_code(m), alternate = second;
        if (m.second_adapter_active()) std::swap(active, alternate);
        r.bx = static_cast<uint16_t>((alternate << 8) | active);
    }
    r.set_al(0x1A);
}

// AH gets the bus in its high nibble and the low nibble of dac_type, AL gets memory_mb, and SI:DI
// points at the ROM query text.
void board_query(Machine& m, Regs& r) {
    uint8_t memory = m.board.memory_mb;
    uint8_t info = static_cast<uint8_t>((static_cast<uint8_t>(m.board.bus) << 4) | (m.board.dac_type & 0x0F));
    r.ax = static_cast<uint16_t>((info << 8) | memory);
    r.si = 0xC000;
    r.di = bios::ROM_QUERY_TEXT;
}

// ---- VESA ----------------------------------------------------------------------------------------

void put16(Machine& m, Regs& r, unsigned at, uint16_t v) {
    caller_write(m, r, r.es, r.di, at, static_cast<uint8_t>(v));
    caller_write(m, r, r.es, r.di, at + 1, static_cast<uint8_t>(v >> 8));
}

// Success sets AX to 004Fh and failure to 014Fh; subfunctions not listed leave the registers
// untouched.
void vesa_service(Machine& m, Regs& r) {
    switch (r.al()) {
        // The 256-byte block is zeroed, then filled with the signature and version 0102h at 4. Far
        // pointers are stored offset then segment (OEM text at 6, mode list at 14), and the memory
        // size in 64 KiB units is at 18: 4 MiB of VRAM gives 64.
        case 0x00: {
            for (unsigned i = 0; i < 256; ++i) caller_write(m, r, r.es, r.di, i, 0);
            const char sig[4] = {'V', 'E', 'S', 'A'};
            for (unsigned i = 0; i < 4; ++i) caller_write(m, r, r.es, r.di, i, static_cast<uint8_t>(sig[i]));
            put16(m, r, 4, 0x0102);
            put16(m, r, 6, bios::ROM_QUERY_TEXT);      // OEM string
            put16(m, r, 8, 0xC000);
            put16(m, r, 14, bios::ROM_VBE_DATA);       // mode list
            put16(m, r, 16, 0xC000);
            put16(m, r, 18, static_cast<uint16_t>(m.vram.size() >> 16));
            r.ax = 0x004F;
            return;
        }
        case 0x01: {
            bios::ModeFacts f{};
            // Numbers below 100h fail, and only the low 12 bits of CX name the mode.
            if (r.cx < 0x100 || !bios::mode_facts(m, r.cx & 0x0FFF, f)) {
                r.ax = 0x014F;
                return;
            }
            for (unsigned i = 0; i < 256; ++i) caller_write(m, r, r.es, r.di, i, 0);
            bool text = f.kind == ModeKind::Text;
            // Bits 1-3 are always set, bit 0 only when the mode fits, and bit 4 only for graphics.
            put16(m, r, 0, static_cast<uint16_t>((f.fits ? 0x01 : 0) | 0x02 | 0x04 | 0x08 | (text ? 0 : 0x10)));
            caller_write(m, r, r.es, r.di, 2, 0x07);
            put16(m, r, 4, 64);
            put16(m, r, 6, 64);
            put16(m, r, 8, text ? 0xB800 : 0xA000);
            put16(m, r, 16, f.pitch);
            // Text modes report characters and rows instead of pixels: 640 by 400 with 16-line
            // characters gives 80 by 25.
            put16(m, r, 18, text ? static_cast<uint16_t>(f.width / 8) : f.width);
            put16(m, r, 20, text ? static_cast<uint16_t>(f.height / f.char_height) : f.height);
            caller_write(m, r, r.es, r.di, 22, 8);
            caller_write(m, r, r.es, r.di, 23, f.char_height);
            caller_write(m, r, r.es, r.di, 24, f.kind == ModeKind::Planar ? 4 : 1);
            caller_write(m, r, r.es, r.di, 25, f.bits_per_pixel);
            caller_write(m, r, r.es, r.di, 26, 1);
            // Memory model 0 for text, 3 for planar, 4 for Packed8 and 6 for the direct-colour
            // kinds.
            uint8_t model = text ? 0 : f.kind == ModeKind::Planar ? 3 : f.kind == ModeKind::Packed8 ? 4 : 6;
            caller_write(m, r, r.es, r.di, 27, model);
            caller_write(m, r, r.es, r.di, 30, 1);
            // Each row gives size and position of red, green, blue and the reserved bits. Every
            // bits-per-pixel value other than 15 and 16 takes the 8-8-8 row.
            if (model == 6) {
                static const uint8_t masks[3][8] = {
                    {5, 10, 5, 5, 5, 0, 1, 15},   // 5-5-5
                    {5, 11, 6, 5, 5, 0, 0, 0},    // 5-6-5
                    {8, 16, 8, 8, 8, 0, 8, 24},   // 8-8-8 and a spare byte
                };
                const uint8_t* mk = masks[f.bits_per_pixel == 15 ? 0 : f.bits_per_pixel == 16 ? 1 : 2];
                for (unsigned i = 0; i < 8; ++i) caller_write(m, r, r.es, r.di, 31 + i, mk[i]);
            }
            r.ax = 0x004F;
            return;
        }
        case 0x02: {
            // BX bit 15 set keeps video memory. The mode number is the low 12 bits, and the last
            // argument is true here but false for AH 00h.
            bool clear = !(r.bx & 0x8000);
            r.ax = bios::set_mode(m, r.bx & 0x0FFF, clear, true) ? 0x004F : 0x014F;
            return;
        }
        case 0x03:
            // The mode's VESA number when it has one and the board drives the display; otherwise
            // the BIOS mode byte at 0449h.
            r.bx = m.vga.mode.vesa && !m.second_adapter_active() ? m.vga.mode.vesa : m.read8(0, 0x449);
            r.ax = 0x004F;
            return;
        case 0x05: {
            // Only window 0 is served. For setting, the low 6 bits of DX give the bank: bits 0-3
            // go to CRTC 35h and bits 4-5 to bits 2-3 of 51h, and bit 0 of 31h is set. Bank 23h
            // gives 3 and 2.
            if (r.bl() != 0) {
                r.ax = 0x014F;
                return;
            }
            Vga& v = m.vga;
            if (r.bh() == 0) {
                uint8_t bank = static_cast<uint8_t>(r.dx & 0x3F);
                v.crtc[0x31] |= 0x01;
                v.crtc[0x35] = static_cast<uint8_t>((v.crtc[0x35] & 0xF0) | (bank & 0x0F));
                v.crtc[0x51] = static_cast<uint8_t>((v.crtc[0x51] & 0xF3) | ((bank >> 4) << 2));
            } else {
                r.dx = board::current_bank(v);
            }
            r.ax = 0x004F;
            return;
        }
        default:
            return;
    }
}

}  // namespace

// ---- Pixels of the board's graphics modes --------------------------------------------------------

namespace bios {

// Pixels outside the mode's width and height, and bytes past the end of VRAM, are skipped without
// error.
void put_pixel(Machine& m, int x, int y, uint32_t colour, bool xor_mode) {
    const DisplayMode& d = m.vga.mode;
    if (x < 0 || y < 0 || x >= d.width || y >= d.height) return;
    auto& vram = m.vram;
    switch (d.kind) {
        case ModeKind::Planar: {
            // One bit per plane at byte y*pitch + x/8, with plane p taking bit p of the colour.
            // The whole pixel is skipped when its plane-3 byte lies past VRAM's end.
            uint32_t pa = static_cast<uint32_t>(y) * d.pitch + static_cast<uint32_t>(x) / 8;
            if (board::plane_byte(pa, 3) >= vram.size()) return;
            uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
            for (unsigned p = 0; p < 4; ++p) {
                uint8_t& b = vram[board::plane_byte(pa, p)];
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
            // Even lines start at 0 and odd lines at 2000h, 80 bytes per line pair. In Cga4, y=3,
            // x=5 gives 2000h + 80 + 1 = 2051h with shift 4 and mask 30h.
            uint32_t at = (y & 1) * 0x2000u + (static_cast<uint32_t>(y) >> 1) * 80u +
                          static_cast<uint32_t>(x) / (four ? 4u : 8u);
            if (at >= vram.size()) return;
            unsigned shift = four ? (3 - (x & 3)) * 2 : 7 - (x & 7);
            uint8_t mask = static_cast<uint8_t>((four ? 3 : 1) << shift);
            uint8_t value = static_cast<uint8_t>((colour << shift) & mask);
            vram[at] = xor_mode ? static_cast<uint8_t>(vram[at] ^ value)
                                : static_cast<uint8_t>((vram[at] & ~mask) | value);
            return;
        }
        case ModeKind::Text:
            return;
        // Packed and direct modes store bytes_per_pixel bytes, low byte first.
        default: {
            unsigned bpp = d.bytes_per_pixel;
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

// Mirrors put_pixel's addressing; any pixel put_pixel would skip reads as 0.
uint32_t get_pixel(const Machine& m, int x, int y) {
    const DisplayMode& d = m.vga.mode;
    if (x < 0 || y < 0 || x >= d.width || y >= d.height) return 0;
    const auto& vram = m.vram;
    switch (d.kind) {
        case ModeKind::Planar: {
            uint32_t pa = static_cast<uint32_t>(y) * d.pitch + static_cast<uint32_t>(x) / 8;
            if (board::plane_byte(pa, 3) >= vram.size()) return 0;
            unsigned shift = 7 - (x & 7);
            uint32_t c = 0;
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

}  // namespace bios

bool Machine::second_adapter_active() const {
    // True only when a second adapter is configured and the VGA state marks it as the one in use.
    return board.second_adapter != SecondAdapter::None && vga.second.active;
}

// AH picks the service; numbers not listed leave the registers as they are.
void Machine::bios_video(Regs& r) {
    switch (r.ah()) {
        case 0x00:
            // Video memory is cleared unless AL bit 7 is set; AL goes to set_mode whole, bit 7
            // included.
            bios::set_mode(*this, r.al(), !(r.al() & 0x80), false);
            return;
        case 0x01:
            set_cursor_shape(*this, r.cx);
            return;
        case 0x02:
            set_cursor(*this, r.bh(), r.dh(), r.dl());
            return;
        case 0x03: {
            uint8_t row = 0, column = 0;
            get_cursor(*this, r.bh(), row, column);
            r.dx = static_cast<uint16_t>((row << 8) | column);
            // The shape comes back as last stored at 0460h, not as scaled for the CRTC.
            r.cx = read16(0, 0x460);
            return;
        }
        case 0x05: {
            Screen s = screen(*this);
            uint8_t page = r.al() & 7;
            // The page and its start offset are stored first. In text modes the CRTC start address
            // is given in words (start/2), and the cursor is set again so the hardware cursor
            // shows that page's position.
            write8(0, 0x462, page);
            uint16_t start = static_cast<uint16_t>(page * s.page_size);
            write16(0, 0x44E, start);
            if (!s.graphics) {
                crtc_out(*this, s.crtc, 0x0C, static_cast<uint8_t>((start / 2) >> 8));
                crtc_out(*this, s.crtc, 0x0D, static_cast<uint8_t>(start / 2));
                uint8_t row = 0, column = 0;
                get_cursor(*this, page, row, column);
                set_cursor(*this, page, row, column);
            }
            return;
        }
        case 0x06:
        case 0x07:
            scroll(*this, r.ah() == 0x06, r.al(), r.bh(), r.ch(), r.cl(), r.dh(), r.dl());
            return;
        case 0x08: {
            Screen s = screen(*this);
            uint8_t row = 0, column = 0;
            get_cursor(*this, r.bh(), row, column);
            if (s.graphics) {
                // Reading a character back is not offered in graphics modes: AX is 0.
                r.ax = 0;
            } else {
                r.ax = read16(s.segment, cell_offset(s, r.bh() & 7, row, column));
            }
            return;
        }
        case 0x09:
        case 0x0A: {
            Screen s = screen(*this);
            uint8_t page = r.bh() & 7;
            uint8_t row = 0, column = 0;
            get_cursor(*this, page, row, column);
            // CX copies are written from the cursor onward, wrapping across rows and stopping
            // after the last row; the cursor stays put. AH 0Ah writes no attribute in text modes.
            unsigned position = row * s.columns + column;
            for (unsigned n = 0; n < r.cx; ++n, ++position) {
                unsigned rr = position / s.columns, cc = position % s.columns;
                if (rr >= s.rows) break;
                write_cell(*this, s, page, rr, cc, r.al(), r.bl(), r.ah() == 0x09);
            }
            return;
        }
        case 0x0C:
            // Pixel services do nothing in text modes. AL bit 7 asks for exclusive-or and the
            // colour is its low 7 bits.
            if (!screen(*this).graphics) return;
            bios::put_pixel(*this, r.cx, r.dx, r.al() & 0x7F, (r.al() & 0x80) != 0);
            return;
        case 0x0D:
            if (!screen(*this).graphics) return;
            r.set_al(static_cast<uint8_t>(bios::get_pixel(*this, r.cx, r.dx)));
            return;
        case 0x0E:
            teletype(*this, active_page(*this), r.al(), r.bl(), false, 0);
            return;
        case 0x0F:
            // AL combines the mode byte with bit 7 of 0487h, AH is the low byte of the column
            // count, and BH is the active page with BL kept.
            r.set_al(static_cast<uint8_t>(read8(0, 0x449) | (read8(0, 0x487) & 0x80)));
            r.set_ah(static_cast<uint8_t>(read16(0, 0x44A)));
            r.bx = static_cast<uint16_t>((active_page(*this) << 8) | r.bl());
            return;
        case 0x10:
            palette_service(*this, r);
            return;
        case 0x11:
            font_service(*this, r);
            return;
        case 0x12:
            if (r.bl() == 0x10) {
                // BH is 1 when the CRTC is at 3B4h, BL is 3, and CX is the low nibble of 0488h.
                bool mono = read16(0, 0x463) == 0x3B4;
                r.bx = static_cast<uint16_t>(((mono ? 1 : 0) << 8) | 0x03);
                r.cx = static_cast<uint16_t>(read8(0, 0x488) & 0x0F);
            }
            return;
        case 0x13: {
            uint8_t mode = r.al();
            // Modes 0-3 only. Bit 1 means the string holds character and attribute pairs; without
            // bit 0 the cursor goes back where it was.
            if (mode > 3) return;
            Screen s = screen(*this);
            uint8_t page = r.bh() & 7;
            uint8_t old_row = 0, old_column = 0;
            get_cursor(*this, page, old_row, old_column);
            set_cursor(*this, page, r.dh(), r.dl());
            bool attributes = (mode & 2) != 0;
            for (unsigned i = 0; i < r.cx; ++i) {
                unsigned at = attributes ? i * 2 : i;
                uint8_t character = caller_read(*this, r, r.es, r.bp, at);
                uint8_t attribute = attributes ? caller_read(*this, r, r.es, r.bp, at + 1) : r.bl();
                // Control characters go through teletype without an attribute. Other characters
                // carry theirs in text modes; in graphics modes the attribute is the colour.
                if (character == BEL || character == BS || character == CR || character == LF)
                    teletype(*this, page, character, attribute, false, 0);
                else
                    teletype(*this, page, character, attribute, !s.graphics, attribute);
            }
            if (!(mode & 1)) set_cursor(*this, page, old_row, old_column);
            return;
        }
        case 0x1A:
            display_combination(*this, r);
            return;
        case 0x1D:
            // Answered only when AL is AAh and BX is FDECh; any other call leaves the registers
            // alone.
            if (r.al() == 0xAA && r.bx == 0xFDEC) board_query(*this, r);
            return;
        case 0x4F:
            vesa_service(*this, r);
            return;
        default:
            return;
    }
}

}  // namespace sim
