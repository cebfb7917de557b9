// The centering test pattern in its three drawing paths: planar (16 colours, through the BIOS's
// write state and text services), pixel (packed pixels, one banked pixel at a time) and engine
// (1152x864 and 1280x1024 in 256 colours, through the graphics engine).
#include "pattern/pattern.h"

#include <stdint.h>

#include "hw/crtc.h"
#include "hw/platform.h"
#include "timing/tables.h"

namespace {

// ---- Layouts -----------------------------------------------------------------------------------------
const PatternLayout layouts[PATTERN_MODE_COUNT] = {
    {PATH_PLANAR, 0, 0, 640, 480, 0, 0},
    {PATH_PIXEL, 1, 640, 640, 480, 80, 200},
    {PATH_PIXEL, 2, 1280, 640, 480, 80, 200},
    {PATH_PIXEL, 4, 2560, 640, 480, 80, 200},
    {PATH_PLANAR, 0, 0, 800, 600, 0, 0},
    {PATH_PIXEL, 1, 800, 800, 600, 200, 250},
    {PATH_PIXEL, 2, 1600, 800, 600, 200, 250},
    {PATH_PIXEL, 4, 3200, 800, 600, 200, 250},
    {PATH_PLANAR, 0, 0, 1024, 768, 0, 0},
    {PATH_PIXEL, 1, 1024, 1024, 768, 256, 300},
    {PATH_PIXEL, 2, 2048, 1024, 768, 256, 300},
    {PATH_PIXEL, 4, 4096, 1024, 768, 256, 300},
    {PATH_PLANAR, 0, 0, 1152, 864, 0, 0},
    {PATH_ENGINE, 1, 0, 1152, 864, 280, 360},
    {PATH_PIXEL, 2, 2304, 1152, 864, 280, 360},
    {PATH_PIXEL, 4, 4608, 1152, 864, 280, 360},
    {PATH_PLANAR, 0, 0, 1280, 1024, 0, 0},
    {PATH_ENGINE, 1, 0, 1280, 1024, 360, 400},
    {PATH_PIXEL, 2, 2560, 1280, 1024, 360, 400},
    {PATH_PLANAR, 0, 0, 1600, 1200, 0, 0},
    {PATH_PIXEL, 1, 1600, 1600, 1200, 400, 480},
    {PATH_PIXEL, 2, 3200, 1600, 1200, 400, 480},
};

// Per 16-colour mode: bytes of one plane per line, frame lines, bank step; 1024x768 counts 1536
// lines (two per displayed line), and 1280x1024 moves the bank by 4 per 64 KB.
const PlanarData planar_640 = {80, 480, 1};
const PlanarData planar_800 = {100, 600, 1};
const PlanarData planar_1024 = {128, 1536, 1};
const PlanarData planar_1280 = {160, 1024, 4};

// ---- Colours -----------------------------------------------------------------------------------------
const uint8_t colour_1[4][1] = {{0x01}, {0x02}, {0x03}, {0xFF}};
// Two- and four-byte colours are written byte by byte as stored; the one-byte colours in colour_1
// are palette indices 1, 2, 3 and 255, the entries pixel_palette loads.
const uint8_t colour_2[4][2] = {{0x03, 0xE0}, {0x00, 0x1F}, {0x7C, 0x00}, {0xFF, 0xFF}};
const uint8_t colour_4[4][4] = {
    {0x00, 0x00, 0xFF, 0x00}, {0x00, 0xFF, 0x00, 0x00}, {0xFF, 0x00, 0x00, 0x00}, {0xFF, 0xFF, 0xFF, 0xFF}};
// Written for every pixel whose font bit is clear, so pixel-path text clears the cells it covers.
const uint8_t black[4] = {0, 0, 0, 0};

// Palette loads: index, red, green, blue (full intensity written as 0xFF).
struct PaletteEntry { uint8_t index, red, green, blue; };
// Index 255 is the white of the one-byte pixel modes, matching colour_1's last entry; the engine
// modes use index 4 instead.
const PaletteEntry pixel_palette[5] = {
    {0, 0, 0, 0}, {1, 0xFF, 0, 0}, {2, 0, 0xFF, 0}, {3, 0, 0, 0xFF}, {255, 0xFF, 0xFF, 0xFF}};
const PaletteEntry engine_palette[5] = {
    {0, 0, 0, 0}, {1, 0xFF, 0, 0}, {2, 0, 0xFF, 0}, {3, 0, 0, 0xFF}, {4, 0xFF, 0xFF, 0xFF}};
// These match engine_palette's indices.
constexpr uint16_t ENGINE_BLACK = 0, ENGINE_RED = 1, ENGINE_GREEN = 2, ENGINE_BLUE = 3, ENGINE_WHITE = 4;

constexpr uint16_t DAC_WRITE_INDEX = 0x3C8;
constexpr uint16_t DAC_DATA = 0x3C9;

// ---- Texts -------------------------------------------------------------------------------------------
const char red_label[] = " RED$";
const char green_label[] = " GREEN$";
const char blue_label[] = " BLUE$";
constexpr uint8_t CR = 0x0D;
// The drawers stop at this '$' or at a zero byte, whichever comes first.
constexpr char END = '$';

// ---- Module state of the pixel path ------------------------------------------------------------------
const PatternLayout* pixel_layout = &layouts[1];
// Read by plot_pixel and set by set_pixel_colour; draw_test_pattern and pixel_path_begin put it
// back to white.
uint8_t pixel_colour = COLOUR_WHITE;

// ---- Font --------------------------------------------------------------------------------------------
uint16_t font_segment = 0, font_offset = 0;

// INT 10h AX 1130h with BH 06h asks for the ROM 8x16 font; its address comes back in ES:BP and is
// kept for font_row. Both zero is taken elsewhere as not yet located.
void locate_font() {
    Regs r;
    r.ax = 0x1130;
    r.bx = 0x0600;
    video_bios(r);
    font_segment = r.es;
    font_offset = r.bp;
}

// Each glyph is 16 bytes, one per row, most significant bit leftmost; for 'A' (41h) row 0 sits at
// font_offset + 1040.
uint8_t font_row(uint8_t character, uint8_t row) {
    return far_read(font_segment, static_cast<uint16_t>(font_offset + character * 16u + row));
}

// The DAC write index is set again for every entry, so the entries need not be consecutive
// (pixel_palette jumps from 3 to 255).
void load_palette(const PaletteEntry* entries, uint8_t count) {
    for (uint8_t i = 0; i < count; ++i) {
        port_out(DAC_WRITE_INDEX, entries[i].index);
        port_out(DAC_DATA, entries[i].red);
        port_out(DAC_DATA, entries[i].green);
        port_out(DAC_DATA, entries[i].blue);
    }
}

// Copies only while a byte is left for the terminator, so a long text is cut short; out is always
// terminated and the new length returned. Needs at < size.
uint16_t append(char* out, uint16_t at, uint16_t size, const char* text) {
    while (*text && at + 1 < size) out[at++] = *text++;
    out[at] = 0;
    return at;
}

// Digits are gathered lowest first and emitted in reverse: 1024 collects 4, 2, 0, 1 and writes
// 1024. The do-while makes 0 give "0"; six slots hold the five digits of 65535.
uint16_t append_number(char* out, uint16_t at, uint16_t size, uint16_t value) {
    char digits[6];
    uint8_t n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value = static_cast<uint16_t>(value / 10);
    } while (value && n < sizeof digits);
    while (n && at + 1 < size) out[at++] = digits[--n];
    out[at] = 0;
    return at;
}

// The mode line: "MODE:" and the description, or with the pixel path a carriage return before a
// blank and "MODE:"; ended by '$'.
void mode_line(uint8_t mode, bool new_line, char* out, uint16_t size) {
    uint16_t at = 0;
    out[0] = 0;
    // The carriage return sends draw_text_pixels back to its margin and 16 pixels down before the
    // blank and MODE:.
    if (new_line) at = append(out, at, size, "\r MODE:");
    else at = append(out, at, size, "MODE:");
    // mode_description writes after the prefix and returns its own length: "MODE:" (5) plus " 640
    // x 480 16 colors" (20) leaves at 25, and the '$' makes 26 of the 40 bytes.
    at = static_cast<uint16_t>(at + mode_description(mode, out + at, static_cast<uint16_t>(size - at)));
    append(out, at, size, "$");
}

// ---- Planar path -------------------------------------------------------------------------------------
// The write offset within the 64 KB window and the bank, the bank growing by the step each time
// the offset passes the end of the window.
struct PlanarCursor {
    uint32_t offset;
    uint8_t bank;
    uint8_t step;
    void advance(uint16_t bytes) {
        offset += bytes;
        // Passing the end of the window wraps the offset and moves the bank by the step: with step
        // 4, offset FFFFh plus 2 becomes 1 in bank 4.
        if (offset > 0xFFFF) {
            offset &= 0xFFFF;
            bank = static_cast<uint8_t>(bank + step);
            select_bank(bank);
        }
    }
    // Writes at the current offset only; moving on is left to advance.
    void put(uint8_t value) const { graphics_window_write(static_cast<uint16_t>(offset), value); }
};

// Writes FFh (all eight pixels) into each byte but advances only between bytes, so the cursor ends
// on the line's last byte and never switches bank past it.
void write_full_line(PlanarCursor& at, uint16_t bytes) {
    for (uint16_t i = 0; i < bytes; ++i) {
        at.put(0xFF);
        if (i + 1 < bytes) at.advance(1);
    }
}

// AH 02h set cursor: BH page 0, DH row, DL column.
void set_cursor_at(uint8_t row, uint8_t column) {
    Regs r;
    r.ax = 0x0200;
    r.bx = 0x0000;
    r.dx = static_cast<uint16_t>((row << 8) | column);
    video_bios(r);
}

// The low 16 bits of the pointer, the offset the real-mode build pairs with the program's data
// segment.
uint16_t near_offset(const void* p) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p)); }

// DOS function 09h prints up to the '$', so the text must contain one.
void print_dollar(const char* text) {
    Regs r;
    r.ax = 0x0900;
    r.data = const_cast<char*>(text);
    r.dx = near_offset(text);
    dos_call(r);
}

// BIOS write string (AX 1301h): the text up to its '$', at the row and column, in the attribute.
void write_string(const char* text, uint8_t row, uint8_t column, uint8_t attribute) {
    // The length stops before '$' or the terminator, so the '$' is never printed; AL 01h moves the
    // cursor past the text.
    uint16_t length = 0;
    while (text[length] && text[length] != END) ++length;
    Regs r;
    r.ax = 0x1301;
    r.bx = attribute;
    r.cx = length;
    r.dx = static_cast<uint16_t>((row << 8) | column);
    r.data = const_cast<char*>(text);
    // The string goes in ES:BP; BP takes the near offset and data carries the pointer itself.
    r.bp = near_offset(text);
    video_bios(r);
}

void draw_planar(uint8_t mode) {
    const PlanarData& p = *planar_data(mode);
    const PatternLayout& layout = pattern_layout(mode);

    // The top line, all white.
    select_bank(0);
    PlanarCursor at{0, 0, p.bank_step};
    write_full_line(at, p.bytes_per_line);

    // The two leftmost and the two rightmost pixels of every line between.
    select_bank(0);
    // The side loop starts one line in and covers lines-2 lines: C0h sets the two leftmost pixels
    // of the first byte, 03h the two rightmost of the last, then the cursor steps to the next
    // line's first byte.
    at = PlanarCursor{p.bytes_per_line, 0, p.bank_step};
    for (uint16_t line = 0; line < p.lines - 2; ++line) {
        at.put(0xC0);
        at.advance(static_cast<uint16_t>(p.bytes_per_line - 1));
        at.put(0x03);
        at.advance(1);
    }

    // The bottom line on the last displayed line. The 1024x768 mode keeps two frame lines per
    // displayed line, so its last displayed line starts one frame line before the last.
    uint16_t per_line = static_cast<uint16_t>(p.lines / layout.height);
    uint32_t bottom = static_cast<uint32_t>(layout.height - 1) * per_line * p.bytes_per_line;
    // For 1024x768: per_line = 1536 / 768 = 2, bottom = 767 * 2 * 128 = 196352, bank 2 at offset
    // FF00h; for 1280x1024, 1023 * 160 = 163680 gives bank 2 * 4 = 8 at offset 32608.
    at = PlanarCursor{bottom & 0xFFFF, static_cast<uint8_t>((bottom >> 16) * p.bank_step), p.bank_step};
    select_bank(at.bank);
    write_full_line(at, p.bytes_per_line);
    select_bank(0);

    // Texts on the BIOS text grid of the mode.
    uint16_t columns = static_cast<uint16_t>(bios_data_read(0x044A) | (bios_data_read(0x044B) << 8));
    // 044Ah holds the BIOS's column count and 0484h its rows less one; with 80 columns and 29 the
    // help starts at column 20, row 11.
    uint8_t last_row = bios_data_read(0x0484);
    uint8_t column = static_cast<uint8_t>(columns / 4);
    uint8_t row = static_cast<uint8_t>(last_row / 2 - 3);
    // The step from 2 to 4 leaves an empty row between the third and fourth help lines, as
    // pattern_help_text does.
    static const uint8_t row_step[5] = {0, 1, 2, 4, 5};
    for (uint8_t i = 0; i < 5; ++i) {
        set_cursor_at(static_cast<uint8_t>(row + row_step[i]), column);
        print_dollar(pattern_help_lines[i]);
    }

    // The labels sit end to end on row 1: " RED" fills columns 3-6, " GREEN" 7-12, " BLUE" from
    // 13.
    write_string(red_label, 1, 3, 0x14);
    write_string(green_label, 1, 7, 0x12);
    write_string(blue_label, 1, 13, 0x11);

    char line[40];
    mode_line(mode, false, line, sizeof line);
    set_cursor_at(2, 4);
    print_dollar(line);
}

// ---- Pixel path --------------------------------------------------------------------------------------
void draw_pixel(uint8_t mode) {
    // Fixes the layout plot_pixel works in before it is read on the next line.
    pixel_path_begin(mode);
    const PatternLayout& l = *pixel_layout;
    load_palette(pixel_palette, 5);

    // The frame is rows 0 and height-1 and columns 0 and width-1; corners are plotted twice.
    set_pixel_colour(COLOUR_WHITE);
    for (uint16_t x = 0; x < l.width; ++x) {
        plot_pixel(x, 0, true);
        plot_pixel(x, static_cast<uint16_t>(l.height - 1), true);
    }
    for (uint16_t y = 0; y < l.height; ++y) {
        plot_pixel(0, y, true);
        plot_pixel(static_cast<uint16_t>(l.width - 1), y, true);
    }

    draw_text_pixels(pattern_help_text, l.help_left, l.help_top, l.help_left);

    // Each label continues where the last ended, 9 pixels per character: from x 20, " RED" ends at
    // 56, " GREEN" at 110, " BLUE" at 155.
    uint16_t x = 20, y = 20;
    set_pixel_colour(COLOUR_RED);
    draw_text_pixels(red_label, x, y, 20, &x, &y);
    set_pixel_colour(COLOUR_GREEN);
    draw_text_pixels(green_label, x, y, 20, &x, &y);
    set_pixel_colour(COLOUR_BLUE);
    draw_text_pixels(blue_label, x, y, 20, &x, &y);

    set_pixel_colour(COLOUR_WHITE);
    char line[40];
    // The leading carriage return puts the mode line at x 20, 16 pixels below the labels.
    mode_line(mode, true, line, sizeof line);
    draw_text_pixels(line, x, y, 20);
}

// ---- Engine path -------------------------------------------------------------------------------------
constexpr uint16_t ENGINE_STATUS = 0x9AE8;        // read: status; write: command
constexpr uint32_t ENGINE_WAIT_LIMIT = 0x100000;  // an engine that never goes idle does not hang us

// Polls the status word until busy_bit is clear; after ENGINE_WAIT_LIMIT reads it returns anyway,
// with no sign of which happened.
void engine_wait(uint16_t busy_bit) {
    for (uint32_t i = 0; i < ENGINE_WAIT_LIMIT; ++i)
        if ((port_in_word(ENGINE_STATUS) & busy_bit) == 0) return;
}

void draw_engine(uint8_t mode) {
    const PatternLayout& l = pattern_layout(mode);
    // Only mode 17, the 1280x1024 engine mode, calls enable_engine_access first.
    if (mode == 17) enable_engine_access();
    load_palette(engine_palette, 5);
    // A white fill of the whole screen, then a black one 3 pixels in on every side, leaves a
    // 3-pixel white frame; at 1152x864 the black part is 1146 by 858.
    fill_rectangle_engine(0, 0, l.width, l.height, ENGINE_WHITE);
    fill_rectangle_engine(3, 3, static_cast<uint16_t>(l.width - 6), static_cast<uint16_t>(l.height - 6),
                          ENGINE_BLACK);
    draw_text_engine(pattern_help_text, l.help_left, l.help_top, ENGINE_WHITE, ENGINE_BLACK);
    uint16_t x = 20;
    draw_text_engine(red_label, x, 20, ENGINE_RED, ENGINE_BLACK, &x);
    draw_text_engine(green_label, x, 20, ENGINE_GREEN, ENGINE_BLACK, &x);
    draw_text_engine(blue_label, x, 20, ENGINE_BLUE, ENGINE_BLACK, &x);
    char line[40];
    mode_line(mode, false, line, sizeof line);
    draw_text_engine(line, 30, 40, ENGINE_WHITE, ENGINE_BLACK);
}

}  // namespace

// ---- Texts -------------------------------------------------------------------------------------------
const char pattern_help_text[] =
    "Use arrow keys to center this box\r"
    "Use [Page Up]/[Page Down] to modify refresh rate(Hz)\r"
    "Use [Insert]/[Delete] to modify horizontal frequency(kHz)\r\r"
    "Press [Enter] to save this setup\r"
    "Press [Esc] to exit without saving$";

const char* const pattern_help_lines[5] = {
    "Use arrow keys to center this box$",
    "Use [Page Up]/[Page Down] to modify refresh rate(Hz)$",
    "Use [Insert]/[Delete] to modify horizontal frequency(kHz)$",
    "Press [Enter] to save this setup$",
    "Press [Esc] to exit without saving$",
};

const PatternLayout& pattern_layout(uint8_t mode) { return layouts[mode < PATTERN_MODE_COUNT ? mode : 0]; }

// Layout entries 12 and 19 are planar too but get nullptr here, so draw_test_pattern draws nothing
// for them.
const PlanarData* planar_data(uint8_t mode) {
    switch (mode) {
        case 0: return &planar_640;
        case 4: return &planar_800;
        case 8: return &planar_1024;
        case 16: return &planar_1280;
        default: return nullptr;
    }
}

// Size 0 stores nothing and returns 0; a mode past display_modes leaves an empty string. Otherwise
// returns the length, cut to fit size.
uint16_t mode_description(uint8_t mode, char* out, uint16_t size) {
    if (size == 0) return 0;
    out[0] = 0;
    if (mode >= MODE_COUNT) return 0;
    const DisplayMode& d = display_modes[mode];
    uint16_t at = append(out, 0, size, " ");
    at = append_number(out, at, size, d.width);
    at = append(out, at, size, " x ");
    at = append_number(out, at, size, d.height);
    at = append(out, at, size, " ");
    at = append(out, at, size, d.colours);
    return append(out, at, size, " colors");
}

// colour is masked to 0-3; any byte count other than 2 or 4 gets the one-byte palette index.
const uint8_t* pattern_colour_bytes(uint8_t colour, uint8_t bytes_per_pixel) {
    colour &= 3;
    switch (bytes_per_pixel) {
        case 2: return colour_2[colour];
        case 4: return colour_4[colour];
        default: return colour_1[colour];
    }
}

// The font is located afresh for every pattern, and pixel_colour goes back to white afterwards so
// later plot_pixel calls start white.
void draw_test_pattern(uint8_t mode) {
    if (mode >= PATTERN_MODE_COUNT) return;
    locate_font();
    switch (pattern_layout(mode).path) {
        case PATH_PLANAR:
            if (planar_data(mode)) draw_planar(mode);
            break;
        case PATH_PIXEL:
            draw_pixel(mode);
            break;
        case PATH_ENGINE:
            draw_engine(mode);
            break;
        default:
            break;
    }
    pixel_colour = COLOUR_WHITE;
}

// Only a pixel-path mode replaces pixel_layout; a planar or engine mode keeps the previous one.
// The font is located only if it never was.
void pixel_path_begin(uint8_t mode) {
    const PatternLayout& l = pattern_layout(mode);
    if (l.path == PATH_PIXEL) pixel_layout = &l;
    pixel_colour = COLOUR_WHITE;
    if (font_segment == 0 && font_offset == 0) locate_font();
}

// Masked to the four pattern colours, so 5 selects green.
void set_pixel_colour(uint8_t colour) { pixel_colour = static_cast<uint8_t>(colour & 3); }

void plot_pixel(uint16_t x, uint16_t y, bool on) {
    const PatternLayout& l = *pixel_layout;
    if (x >= l.width || y >= l.height) return;   // nothing outside the screen is written
    // The top bits of the linear address choose the bank, the low 16 the window offset: at 640x480
    // with one byte per pixel, (639, 479) gives 479 * 640 + 639 = 307199, bank 4 at offset 45055.
    uint32_t address = static_cast<uint32_t>(y) * l.bytes_per_line + static_cast<uint32_t>(x) * l.bytes_per_pixel;
    select_bank(static_cast<uint8_t>(address >> 16));
    const uint8_t* bytes = on ? pattern_colour_bytes(pixel_colour, l.bytes_per_pixel) : black;
    uint16_t offset = static_cast<uint16_t>(address & 0xFFFF);
    for (uint8_t i = 0; i < l.bytes_per_pixel; ++i)
        graphics_window_write(static_cast<uint16_t>(offset + i), bytes[i]);
}

// Glyphs are 8 by 16 with a 9-pixel advance, so one column between characters is left untouched; a
// carriage return goes back to margin, not to left.
void draw_text_pixels(const char* text, uint16_t left, uint16_t top, uint16_t margin, uint16_t* next_x,
                      uint16_t* next_y) {
    uint16_t x = left, y = top;
    for (; *text && *text != END; ++text) {
        uint8_t c = static_cast<uint8_t>(*text);
        if (c == CR) {
            x = margin;
            y = static_cast<uint16_t>(y + 16);
            continue;
        }
        for (uint8_t row = 0; row < 16; ++row) {
            uint8_t bits = font_row(c, row);
            for (uint8_t i = 0; i < 8; ++i)
                plot_pixel(static_cast<uint16_t>(x + i), static_cast<uint16_t>(y + row), (bits & (0x80 >> i)) != 0);
        }
        x = static_cast<uint16_t>(x + 9);
    }
    if (next_x) *next_x = x;
    if (next_y) *next_y = y;
}

// After bit 0 of the status clears, sets colour, left, top, width-1 and height-1, and writes the
// command word to ENGINE_STATUS last.
void fill_rectangle_engine(uint16_t left, uint16_t top, uint16_t width, uint16_t height, uint16_t colour) {
    port_out_word(0x42E8, 0x4000);
    engine_wait(0x0001);
    port_out_word(0xBAE8, 0x0027);
    port_out_word(0xA6E8, colour);
    port_out_word(0xBEE8, 0xA000);
    port_out_word(0x86E8, left);
    port_out_word(0x82E8, top);
    port_out_word(0x96E8, static_cast<uint16_t>(width - 1));
    port_out_word(0xBEE8, static_cast<uint16_t>(height - 1));
    port_out_word(ENGINE_STATUS, 0x40B3);
}

void draw_text_engine(const char* text, uint16_t left, uint16_t top, uint16_t foreground, uint16_t background,
                      uint16_t* next_x) {
    if (font_segment == 0 && font_offset == 0) locate_font();
    uint16_t x = left, y = top;
    for (; *text && *text != END; ++text) {
        uint8_t c = static_cast<uint8_t>(*text);
        if (c == CR) {
            // Here a carriage return goes back to left; there is no separate margin as in
            // draw_text_pixels.
            x = left;
            y = static_cast<uint16_t>(y + 16);
            continue;
        }
        // All 16 glyph rows are read before the engine is programmed, so no font reads fall
        // between the command and its data.
        uint16_t rows[16];
        for (uint8_t row = 0; row < 16; ++row) rows[row] = font_row(c, row);
        engine_wait(0x0008);
        port_out_word(0xBAE8, 0x0027);
        port_out_word(0xA6E8, foreground);
        port_out_word(0xB6E8, 0x0007);
        port_out_word(0xA2E8, background);
        port_out_word(0xBEE8, 0xA080);
        engine_wait(0x0008);
        port_out_word(0x86E8, x);
        port_out_word(0x82E8, y);
        // Width and height go as 15, a 16 by 16 box, while x advances by only 9 per character.
        port_out_word(0x96E8, 15);
        port_out_word(0xBEE8, 15);
        port_out_word(ENGINE_STATUS, 0x53B3);
        // One word per glyph row follows the command through port E2E8h.
        for (uint8_t row = 0; row < 16; ++row) port_out_word(0xE2E8, rows[row]);
        x = static_cast<uint16_t>(x + 9);
    }
    if (next_x) *next_x = x;
}
