// The video BIOS's text services: the cursor, display pages, scrolling and characters.
//
// They work on the display that the BIOS data area describes (mode 0449h, columns 044Ah, rows
// 0484h, page size 044Ch, CRTC port 0463h): the board, or a second adapter that the last mode
// set went to. In the board's graphics modes the character services draw the glyphs of the ROM
// fonts (8x16, 8x14 or 8x8 by the character height) in the colour BL; in the 16-colour and CGA
// modes BL bit 7 combines the glyph by exclusive-or.
#include <algorithm>
#include <cstring>

#include "sim/bios/video_bios.h"

namespace sim::bios {

namespace {

constexpr uint8_t BEL = 0x07, BS = 0x08, LF = 0x0A, CR = 0x0D;

// The EGA colours of the 16 attribute values, as 8-bit RGB (for direct-colour modes).
const uint8_t ega_rgb[16][3] = {
    {0, 0, 0},       {0, 0, 170},     {0, 170, 0},     {0, 170, 170},
    {170, 0, 0},     {170, 0, 170},   {170, 85, 0},    {170, 170, 170},
    {85, 85, 85},    {85, 85, 255},   {85, 255, 85},   {85, 255, 255},
    {255, 85, 85},   {255, 85, 255},  {255, 255, 85},  {255, 255, 255},
};

// Byte offset of a text cell in its segment: the page's start plus two bytes per cell (character,
// then attribute). With page_size 4096 and 80 columns, page 1, row 2, column 5 gives 4096 + (160 +
// 5) * 2 = 4426. The sum is cut to 16 bits.
uint16_t cell_offset(const Screen& s, uint8_t page, unsigned row, unsigned column) {
    return static_cast<uint16_t>(page * s.page_size + (row * s.columns + column) * 2u);
}

// Writes a CRTC register through its index/data pair: the index goes to the base port, the value
// to the port after it.
void crtc_out(Machine& m, uint16_t base, uint8_t index, uint8_t value) {
    m.port_out(base, index);
    m.port_out(static_cast<uint16_t>(base + 1), value);
}

// Each page's cursor is a word at 0450h + page * 2, with the column in the low byte and the row in
// the high byte. Pages above 7 wrap into 0..7.
void get_cursor(const Machine& m, uint8_t page, uint8_t& row, uint8_t& column) {
    uint16_t pos = m.read16(0, static_cast<uint16_t>(0x450 + (page & 7) * 2));
    column = static_cast<uint8_t>(pos);
    row = static_cast<uint8_t>(pos >> 8);
}

// ---- Graphics-mode characters --------------------------------------------------------------------

uint32_t direct_colour(const DisplayMode& d, uint8_t colour) {
    // Only the low four bits pick the EGA colour, so colours 10h and above reuse the first 16
    // entries.
    const uint8_t* c = ega_rgb[colour & 0x0F];
    switch (d.kind) {
        // Each 8-bit component loses its low three bits. Colour 9 (85, 85, 255) gives (10 << 10) |
        // (10 << 5) | 31 = 295Fh.
        case ModeKind::Packed15: return static_cast<uint32_t>(((c[0] >> 3) << 10) | ((c[1] >> 3) << 5) | (c[2] >> 3));
        case ModeKind::Packed16: return static_cast<uint32_t>(((c[0] >> 3) << 11) | ((c[1] >> 2) << 5) | (c[2] >> 3));
        case ModeKind::Packed32: return static_cast<uint32_t>((c[0] << 16) | (c[1] << 8) | c[2]);
        // Palette-indexed and planar modes take the colour value unchanged.
        default: return colour;
    }
}

void draw_glyph(Machine& m, unsigned column, unsigned row, uint8_t character, uint8_t colour) {
    const DisplayMode& d = m.vga.mode;
    unsigned h = d.char_height ? d.char_height : 16;
    uint16_t font = font_for_height(static_cast<uint8_t>(h));
    // The loop below stops at the shorter of cell height and font height. A 16-line cell drawn
    // with the 8-line font writes only its top 8 pixel rows and leaves the rest as they were.
    unsigned font_rows = font == ROM_FONT_8X16 ? 16 : font == ROM_FONT_8X14 ? 14 : 8;
    // Bit 7 asks for exclusive-or in the 16-colour and CGA modes; 256-colour modes take the
    // whole byte as the colour.
    bool planar = d.kind == ModeKind::Planar || d.kind == ModeKind::Cga4 || d.kind == ModeKind::Cga2;
    bool xor_mode = planar && (colour & 0x80) != 0;
    // The planar and CGA kinds reach the default branch of direct_colour, so their colour is BL
    // without bit 7.
    uint32_t fg = d.kind == ModeKind::Packed8 ? colour : direct_colour(d, static_cast<uint8_t>(colour & 0x7F));
    int x0 = static_cast<int>(column * 8), y0 = static_cast<int>(row * h);
    for (unsigned i = 0; i < h && i < font_rows; ++i) {
        // A glyph's bytes are consecutive, one per pixel row. Character 41h in the 16-line font
        // starts at font + 410h.
        uint8_t bits = m.read8(0xC000, static_cast<uint16_t>(font + character * font_rows + i));
        for (unsigned b = 0; b < 8; ++b) {
            // Bit 7 of the font byte is the leftmost pixel of the cell.
            bool on = (bits >> (7 - b)) & 1;
            if (xor_mode) {
                // In exclusive-or mode only the glyph's set pixels are touched, so the background
                // stays. Otherwise the background pixels are written as 0.
                if (on) put_pixel(m, x0 + static_cast<int>(b), y0 + static_cast<int>(i), fg, true);
            } else {
                put_pixel(m, x0 + static_cast<int>(b), y0 + static_cast<int>(i), on ? fg : 0, false);
            }
        }
    }
}

void write_cell(Machine& m, const Screen& s, uint8_t page, unsigned row, unsigned column, uint8_t character,
                uint8_t attribute, bool with_attribute) {
    // Cells outside the screen are ignored without any error.
    if (row >= s.rows || column >= s.columns) return;
    if (s.graphics) {
        // In graphics modes the page and with_attribute are not used, and the attribute is the
        // glyph's colour.
        draw_glyph(m, column, row, character, attribute);
        return;
    }
    uint16_t at = cell_offset(s, page, row, column);
    m.write8(s.segment, at, character);
    // Without an attribute, the cell keeps the attribute byte it already had.
    if (with_attribute) m.write8(s.segment, static_cast<uint16_t>(at + 1), attribute);
}

}  // namespace

// ---- The display the BIOS data area describes ----------------------------------------------------

Screen screen(const Machine& m) {
    Screen s{};
    s.columns = m.read16(0, 0x44A);
    // A zero column count is read as 80.
    if (s.columns == 0) s.columns = 80;
    // The byte at 0484h holds the row count minus one.
    s.rows = static_cast<uint16_t>(m.read8(0, 0x484) + 1);
    s.page_size = m.read16(0, 0x44C);
    s.crtc = m.read16(0, 0x463);
    s.char_height = m.read8(0, 0x485);
    if (s.char_height == 0) s.char_height = 16;
    uint8_t mode = m.read8(0, 0x449);
    // A second adapter is always treated as text: segment B000h for a monochrome adapter, B800h
    // otherwise.
    if (m.second_adapter_active()) {
        s.graphics = false;
        s.segment = m.board.second_adapter == SecondAdapter::Mono ? 0xB000 : 0xB800;
    } else {
        s.graphics = m.vga.mode.kind != ModeKind::Text;
        // On the board only mode 7 uses the monochrome segment.
        s.segment = (mode == 0x07) ? 0xB000 : 0xB800;
    }
    return s;
}

uint8_t active_page(const Machine& m) { return m.read8(0, 0x462) & 7; }

// ---- Cursor and pages ----------------------------------------------------------------------------

void set_cursor(Machine& m, uint8_t page, uint8_t row, uint8_t column) {
    // The page's word in the data area is updated first. The CRTC cursor moves only for the active
    // page in a text mode.
    page &= 7;
    m.write16(0, static_cast<uint16_t>(0x450 + page * 2), static_cast<uint16_t>((row << 8) | column));
    Screen s = screen(m);
    if (s.graphics || page != active_page(m)) return;
    // The CRTC counts cells from the start of video memory, so the page start is included. Page 1
    // with page_size 4096 at row 0, column 0 gives 2048.
    uint16_t location = static_cast<uint16_t>(cell_offset(s, page, row, column) / 2);
    crtc_out(m, s.crtc, 0x0E, static_cast<uint8_t>(location >> 8));
    crtc_out(m, s.crtc, 0x0F, static_cast<uint8_t>(location));
}

void set_cursor_shape(Machine& m, uint16_t shape) {
    m.write16(0, 0x460, shape);
    Screen s = screen(m);
    if (s.graphics) return;
    // Only five bits of start and end are kept. Bit 13 of the shape turns the cursor off and goes
    // to bit 5 of register 0Ah.
    uint8_t start = (shape >> 8) & 0x1F, end = shape & 0x1F;
    bool off = (shape & 0x2000) != 0;
    // Cursor emulation: shapes given in 8-line cells are scaled to the character height.
    if (s.char_height > 8 && start <= 7 && end <= 7) {
        if (start >= 6) {
            start = static_cast<uint8_t>(s.char_height - 3);
            end = static_cast<uint8_t>(s.char_height - 2);
        } else {
            // Lines are scaled by char_height / 8, and end covers its whole scaled band. At height
            // 16, start 4 and end 7 become 8 and 15.
            start = static_cast<uint8_t>(start * s.char_height / 8);
            end = static_cast<uint8_t>((end + 1) * s.char_height / 8 - 1);
        }
    }
    crtc_out(m, s.crtc, 0x0A, static_cast<uint8_t>(start | (off ? 0x20 : 0)));
    crtc_out(m, s.crtc, 0x0B, end);
}

// Returns the cursor of page BH in DX (row in DH, column in DL) and the stored cursor shape in CX.
void read_cursor(Machine& m, Regs& r) {
    uint8_t row = 0, column = 0;
    get_cursor(m, r.bh(), row, column);
    r.dx = static_cast<uint16_t>((row << 8) | column);
    r.cx = m.read16(0, 0x460);
}

void select_page(Machine& m, Regs& r) {
    Screen s = screen(m);
    uint8_t page = r.al() & 7;
    // 0462h is written before set_cursor runs below, so set_cursor already sees this page as
    // active and moves the hardware cursor.
    m.write8(0, 0x462, page);
    // 044Eh holds the page start in bytes; the CRTC start address below is the same start in
    // words.
    uint16_t start = static_cast<uint16_t>(page * s.page_size);
    m.write16(0, 0x44E, start);
    if (!s.graphics) {
        crtc_out(m, s.crtc, 0x0C, static_cast<uint8_t>((start / 2) >> 8));
        crtc_out(m, s.crtc, 0x0D, static_cast<uint8_t>(start / 2));
        uint8_t row = 0, column = 0;
        get_cursor(m, page, row, column);
        set_cursor(m, page, row, column);
    }
}

// ---- Scrolling -----------------------------------------------------------------------------------

void scroll(Machine& m, bool up, unsigned lines, uint8_t attribute, unsigned top, unsigned left,
            unsigned bottom, unsigned right) {
    Screen s = screen(m);
    if (s.columns == 0 || s.rows == 0) return;
    // The window is clipped on the right and at the bottom. A window that is empty after clipping
    // changes nothing.
    right = std::min<unsigned>(right, s.columns - 1u);
    bottom = std::min<unsigned>(bottom, s.rows - 1u);
    if (top > bottom || left > right) return;
    unsigned height = bottom - top + 1;
    // A count of 0, or one larger than the window, blanks the whole window. With top 5 and bottom
    // 9 (height 5), a count of 7 becomes 5, the move loop runs no times, and all five rows are
    // blanked.
    if (lines == 0 || lines > height) lines = height;
    uint8_t page = active_page(m);
    if (!s.graphics) {
        // A row's cells lie together in the text memory: moved and filled at once where the
        // memory lets the CPU reach them plainly, else cell by cell as the CPU would.
        const size_t row_bytes = (right - left + 1u) * 2u;
        auto span = [&](unsigned row) { return m.video_span(s.segment, cell_offset(s, page, row, left), row_bytes); };
        auto move_row = [&](unsigned to, unsigned from) {
            uint8_t* target = span(to);
            const uint8_t* source = span(from);
            if (target && source) {
                std::memmove(target, source, row_bytes);
                return;
            }
            for (unsigned c = left; c <= right; ++c)
                m.write16(s.segment, cell_offset(s, page, to, c), m.read16(s.segment, cell_offset(s, page, from, c)));
        };
        auto blank_row = [&](unsigned row) {
            if (uint8_t* target = span(row)) {
                for (size_t i = 0; i < row_bytes; i += 2) {
                    target[i] = 0x20;
                    target[i + 1] = attribute;
                }
                return;
            }
            for (unsigned c = left; c <= right; ++c)
                m.write16(s.segment, cell_offset(s, page, row, c), static_cast<uint16_t>((attribute << 8) | 0x20));
        };
        if (up) {
            // Scrolling up copies rows from the top down, so each source row is read before it is
            // overwritten. With top 0, bottom 24 and one line, rows 0..23 take rows 1..24 and row
            // 24 is blanked.
            for (unsigned r = top; r + lines <= bottom; ++r) move_row(r, r + lines);
            for (unsigned r = bottom + 1 - lines; r <= bottom; ++r) blank_row(r);
        } else {
            // Scrolling down copies from the bottom up. Because lines is at least 1, the loop ends
            // before r could wrap below zero.
            for (unsigned r = bottom; r >= top + lines; --r) move_row(r, r - lines);
            for (unsigned r = top; r < top + lines; ++r) blank_row(r);
        }
        return;
    }
    // Graphics: move pixel rows of character cells.
    const DisplayMode& d = m.vga.mode;
    unsigned ch = d.char_height ? d.char_height : 16;
    // Each text column is 8 pixels wide in graphics modes.
    int x0 = static_cast<int>(left * 8), x1 = static_cast<int>((right + 1) * 8);
    // The blank colour goes through the same conversion as glyph colours, so direct-colour modes
    // fill with the RGB value of the attribute.
    uint32_t fill = direct_colour(d, attribute);
    auto copy_line = [&](int to, int from) {
        for (int x = x0; x < x1; ++x) put_pixel(m, x, to, get_pixel(m, x, from), false);
    };
    auto blank_line = [&](int y) {
        for (int x = x0; x < x1; ++x) put_pixel(m, x, y, fill, false);
    };
    // Character rows become pixel rows. With top 0, bottom 24 and a height of 16 the range is
    // 0..399, and one line shifts 16 pixel rows.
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

// ---- Characters ----------------------------------------------------------------------------------

void read_character(Machine& m, Regs& r) {
    Screen s = screen(m);
    uint8_t row = 0, column = 0;
    get_cursor(m, r.bh(), row, column);
    if (s.graphics) {
        // In graphics modes no character is read back, and AX is 0.
        r.ax = 0;
    } else {
        // The little-endian word puts the character in AL and the attribute in AH.
        r.ax = m.read16(s.segment, cell_offset(s, r.bh() & 7, row, column));
    }
}

// Writes CX copies of AL from page BH's cursor, continuing on the next row and stopping after the
// last one. The cursor is not moved. With 80 columns and the cursor at row 3, column 78, CX = 4
// fills (3,78), (3,79), (4,0) and (4,1).
void write_characters(Machine& m, Regs& r) {
    Screen s = screen(m);
    uint8_t page = r.bh() & 7;
    uint8_t row = 0, column = 0;
    get_cursor(m, page, row, column);
    unsigned position = row * s.columns + column;
    for (unsigned n = 0; n < r.cx; ++n, ++position) {
        unsigned rr = position / s.columns, cc = position % s.columns;
        if (rr >= s.rows) break;
        // Only AH=09h writes BL as the attribute; AH=0Ah leaves the attributes as they are.
        write_cell(m, s, page, rr, cc, r.al(), r.bl(), r.ah() == 0x09);
    }
}

void teletype(Machine& m, uint8_t page, uint8_t character, uint8_t colour, bool use_attribute, uint8_t attribute) {
    Screen s = screen(m);
    uint8_t row = 0, column = 0;
    get_cursor(m, page, row, column);
    switch (character) {
        case BEL:
            // The bell is only counted; the cursor does not move.
            ++m.bell_count;
            return;
        case BS:
            // A backspace at column 0 stays there.
            if (column > 0) --column;
            break;
        case CR:
            column = 0;
            break;
        case LF:
            ++row;
            break;
        default:
            // In a text mode without use_attribute only the character is written. In graphics
            // modes colour is the glyph colour.
            write_cell(m, s, page, row, column, character, use_attribute ? attribute : colour, use_attribute || s.graphics);
            ++column;
            break;
    }
    // Moving past the last column goes to the start of the next row.
    if (column >= s.columns) {
        column = 0;
        ++row;
    }
    // Moving below the last row scrolls the whole screen up one line and keeps the cursor on the
    // last row.
    if (row >= s.rows) {
        // The new line takes the attribute of the cell under the cursor (text) or colour 0.
        uint8_t fill = 0;
        if (!s.graphics)
            fill = m.read8(s.segment, static_cast<uint16_t>(cell_offset(s, page, s.rows - 1u, column) + 1));
        scroll(m, true, 1, fill, 0, 0, s.rows - 1u, s.columns - 1u);
        row = static_cast<uint8_t>(s.rows - 1);
    }
    set_cursor(m, page, row, column);
}

void write_string(Machine& m, Regs& r) {
    uint8_t mode = r.al();
    // Modes above 3 return without any change.
    if (mode > 3) return;
    Screen s = screen(m);
    uint8_t page = r.bh() & 7;
    uint8_t old_row = 0, old_column = 0;
    get_cursor(m, page, old_row, old_column);
    // The string starts at DH, DL, whatever the page's cursor was before.
    set_cursor(m, page, r.dh(), r.dl());
    bool attributes = (mode & 2) != 0;
    for (unsigned i = 0; i < r.cx; ++i) {
        // With bit 1 of AL set, the string alternates character and attribute bytes, so character
        // i is at byte 2i.
        unsigned at = attributes ? i * 2 : i;
        uint8_t character = caller_read(m, r, r.es, r.bp, at);
        uint8_t attribute = attributes ? caller_read(m, r, r.es, r.bp, at + 1) : r.bl();
        // The control characters go to teletype without an attribute, so they move the cursor
        // instead of being printed.
        if (character == BEL || character == BS || character == CR || character == LF)
            teletype(m, page, character, attribute, false, 0);
        else
            teletype(m, page, character, attribute, !s.graphics, attribute);
    }
    // Unless bit 0 of AL is set, the cursor goes back to where it was before the string.
    if (!(mode & 1)) set_cursor(m, page, old_row, old_column);
}

}  // namespace sim::bios
