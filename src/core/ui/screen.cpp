// Screen text output, cell access, video BIOS wrappers and the status line.
#include "ui/screen.h"

#include "hw/platform.h"
#include "records/run_state.h"
#include "ui/heap.h"
#include "ui/text.h"

// Index 0 holds '[', indexes 1-2, 4-5 and 7-8 the hour, minute and second, index 10 '<', and
// indexes 11-14 the memory figure, right-aligned; a zero at index 0 makes the text empty, so
// nothing of it is drawn.
char     status_text[19] = "[00:00:00]<   0K >";
// Nonzero routes put_text through the BIOS instead of writing the text segment directly;
// show_banner sets it only around its own call.
uint16_t bios_output = 0;
// Last clock value drawn; update_status_line redraws only when calendar_time returns something
// different.
uint32_t last_time_shown = 0;
// Last memory figure drawn, in KiB; it starts at 0, which matches the "   0" already in
// status_text.
uint16_t last_memory_shown = 0;

namespace {

constexpr uint16_t SCREEN_COLUMNS = 80;
constexpr uint16_t SCREEN_ROWS = 25;
constexpr uint16_t STATUS_ROW = 0;
constexpr uint16_t STATUS_COLUMN = 3;
constexpr uint8_t  STATUS_ATTR = 0x70;

// Two bytes per cell, row by row: column 3 of row 1 is at (1 * 80 + 3) * 2 = 166.
uint16_t cell_offset(uint16_t column, uint16_t row) {
    return static_cast<uint16_t>((row * SCREEN_COLUMNS + column) * 2);
}

// The parameters are unsigned, so a negative coordinate cast from a signed one becomes large and
// fails the test.
bool on_screen(uint16_t column, uint16_t row) { return column < SCREEN_COLUMNS && row < SCREEN_ROWS; }

// Writes one character and attribute at the cursor without moving it, so put_text moves the cursor
// itself after each character.
void bios_write_char(uint8_t character, uint8_t attribute) {
    Regs r;
    // AH selects the BIOS function, and AL carries the character.
    r.ax = static_cast<uint16_t>(0x0900 | character);
    r.bx = attribute;               // BH = page 0
    // CX is the repeat count: one copy of the character.
    r.cx = 1;
    video_bios(r);
}

}  // namespace

// ---- Writers of texts ---------------------------------------------------------------------------

// The text is read up to its terminator and never beyond: when count runs past the end, the rest
// of the count is written as spaces (the terminator itself is one of them). The memory path never
// writes past the last cell of the 80 x 25 screen.
uint16_t put_text(uint16_t row, uint16_t column, uint8_t attribute, const char* text, uint16_t count) {
    // Each write first refreshes the clock; the nested put_text of the status text calls back in
    // here and returns at once, because last_time_shown is already current.
    update_status_line();
    if (!text) return 0;
    // A count of 0 means the whole text, so an empty text writes nothing.
    if (count == 0) count = text_length(text);

    // The caller's cursor position is saved here and restored on both paths.
    uint8_t saved_row = 0, saved_column = 0;
    get_cursor(&saved_row, &saved_column);
    set_cursor(static_cast<uint8_t>(row), static_cast<uint8_t>(column));

    bool ended = false;
    // Once the terminator is met, ended stays set and text is not read again: "AB" with count 4
    // gives 'A', 'B', ' ', ' '.
    auto next_char = [&](uint16_t i) -> uint8_t {
        if (!ended && text[i] == 0) ended = true;
        return ended ? ' ' : static_cast<uint8_t>(text[i]);
    };

    if (bios_output) {
        CursorState state;
        // The cursor shape is saved so that the hide_cursor change below can be undone at the end.
        get_cursor_state(&state);
        hide_cursor();
        for (uint16_t i = 0; i < count; ++i) {
            bios_write_char(next_char(i), attribute);
            // The BIOS write leaves the cursor in place, so it is moved one column right for the
            // next character.
            set_cursor(static_cast<uint8_t>(row), static_cast<uint8_t>(column + i + 1));
        }
        set_cursor(saved_row, saved_column);
        set_cursor_shape(state.first_line, state.last_line);
    } else {
        hide_cursor();
        // A linear cell index, so output past column 79 continues on the next row; from row 24,
        // column 78, a count of 5 writes two cells and stops at end (2000).
        uint32_t position = static_cast<uint32_t>(row) * SCREEN_COLUMNS + column;
        const uint32_t end = static_cast<uint32_t>(SCREEN_COLUMNS) * SCREEN_ROWS;
        for (uint16_t i = 0; i < count && position < end; ++i, ++position) {
            // The attribute goes in the high byte and the character in the low byte.
            uint16_t cell = static_cast<uint16_t>((attribute << 8) | next_char(i));
            text_buffer_write(run_state.text_segment, static_cast<uint16_t>(position * 2), cell);
        }
        set_cursor(saved_row, saved_column);
    }
    // The result is 0 on every path.
    return 0;
}

// Only the character byte changes. Off the screen, get_cell gives a blank cell and put_cell
// ignores the write, so nothing happens.
void put_char_keep_attr(uint16_t column, uint16_t row, uint8_t character) {
    uint16_t cell = get_cell(column, row);
    put_cell(column, row, static_cast<uint16_t>((cell & 0xFF00) | character));
}

void put_text_keep_attr(uint16_t column, uint16_t row, const char* text) {
    if (!text) return;
    // The column keeps rising, so characters past column 79 are dropped rather than wrapped.
    for (; *text; ++text, ++column) put_char_keep_attr(column, row, static_cast<uint8_t>(*text));
}

namespace {

void show_banner(uint16_t row, uint16_t column, uint8_t attribute, const char* text) {
    // Forces the BIOS path. Clearing index 0 makes the nested status redraw write nothing over the
    // banner; the clock digits and last_time_shown are still updated, so the clock next appears a
    // second later.
    bios_output = 1;
    status_text[0] = 0;
    put_text(row, column, attribute, text, 0);
    status_text[0] = '[';
    bios_output = 0;
}

}  // namespace

void show_banner_centred(uint16_t row, const char* text) {
    // Centres on 79 columns: a 20-character text gives (79 - 20) / 2 = 29; a 100-character one
    // gives -10, which becomes column 0 below.
    int16_t column = static_cast<int16_t>((79 - static_cast<int16_t>(text_length(text))) / 2);
    // A text wider than the screen starts at its left edge.
    show_banner(row, column < 0 ? 0 : static_cast<uint16_t>(column), ATTR_BANNER, text);
}

void show_banner_left(uint16_t row, const char* text, uint8_t attribute) {
    show_banner(row, 0, attribute, text);
}

// ---- Status line --------------------------------------------------------------------------------

void update_status_line() {
    uint32_t now = calendar_time();
    // Calendar time changes once a second at most, so the status line is redrawn at most once a
    // second.
    if (now == last_time_shown) return;
    // Set before drawing, so the put_text calls below, which call this function again, return at
    // the check above instead of recursing.
    last_time_shown = now;

    LocalTime t = local_time(now);
    const uint8_t parts[3] = {t.hour, t.minute, t.second};
    for (int i = 0; i < 3; ++i) {
        // The tens digit is reduced mod 10 as well, so every value yields two digit characters.
        status_text[1 + 3 * i] = static_cast<char>('0' + parts[i] / 10 % 10);
        status_text[2 + 3 * i] = static_cast<char>('0' + parts[i] % 10);
    }
    put_text(STATUS_ROW, STATUS_COLUMN, STATUS_ATTR, status_text, 0);

    // A zero at index 10 ends the text after the clock, and the memory figure is then neither
    // computed nor drawn.
    if (status_text[10] == 0) return;
    // The largest free heap block in KiB: 40960 bytes shifted right by 10 gives 40.
    uint16_t figure = static_cast<uint16_t>(heap_largest_free() >> 10);
    if (figure == last_memory_shown) return;
    last_memory_shown = figure;

    // The field is blanked, then filled right to left from index 14, so a figure of 0 leaves it
    // blank, and 12345 shows as "2345".
    for (int p = 11; p <= 14; ++p) status_text[p] = ' ';
    for (int p = 14; figure != 0 && p > 10; --p) {
        status_text[p] = static_cast<char>('0' + figure % 10);
        figure = static_cast<uint16_t>(figure / 10);
    }
    put_text(STATUS_ROW, STATUS_COLUMN, STATUS_ATTR, status_text, 0);
}

// ---- Cell operations ----------------------------------------------------------------------------
// Cells outside the 80 x 25 screen are neither written nor read (a read gives a blank cell).

void put_cell(uint16_t column, uint16_t row, uint16_t cell) {
    if (!on_screen(column, row)) return;
    text_buffer_write(run_state.text_segment, cell_offset(column, row), cell);
}

uint16_t get_cell(uint16_t column, uint16_t row) {
    // Space with attribute 07, the blank returned for any cell off the screen.
    if (!on_screen(column, row)) return 0x0720;
    return text_buffer_read(run_state.text_segment, cell_offset(column, row));
}

// Only the high (attribute) byte of cell is used; the character already on the screen is kept.
void put_attr(uint16_t column, uint16_t row, uint16_t cell) {
    if (!on_screen(column, row)) return;
    uint16_t old = get_cell(column, row);
    put_cell(column, row, static_cast<uint16_t>((old & 0x00FF) | (cell & 0xFF00)));
}

// ---- Video BIOS wrappers ------------------------------------------------------------------------

void set_cursor(uint8_t row, uint8_t column) {
    Regs r;
    r.ax = 0x0200;
    r.bx = 0;
    // Page 0, row in DH and column in DL.
    r.dx = static_cast<uint16_t>((row << 8) | column);
    video_bios(r);
}

void get_cursor(uint8_t* row, uint8_t* column) {
    Regs r;
    r.ax = 0x0300;
    r.bx = 0;
    video_bios(r);
    // Either pointer may be null, and that part of the result is then skipped.
    if (row) *row = r.dh();
    if (column) *column = r.dl();
}

// The BIOS call is made even for a null state; CH and CL return the cursor shape's first and last
// scan lines.
void get_cursor_state(CursorState* state) {
    Regs r;
    r.ax = 0x0300;
    r.bx = 0;
    video_bios(r);
    if (!state) return;
    state->row = r.dh();
    state->column = r.dl();
    state->first_line = r.ch();
    state->last_line = r.cl();
}

void set_cursor_shape(uint8_t first, uint8_t last) {
    // The first scan line goes in CH (the high byte) and the last in CL.
    set_cursor_shape_word(static_cast<uint16_t>((first << 8) | last));
}

void set_cursor_shape_word(uint16_t shape) {
    Regs r;
    r.ax = 0x0100;
    r.cx = shape;
    video_bios(r);
}

void hide_cursor() { set_cursor_shape_word(0x2000); }

void set_line_cursor() { set_cursor_shape_word(0x0707); }

void beep() {
    Regs r;
    // Teletype output of the BEL character (07), which sounds the speaker.
    r.ax = 0x0E07;
    r.bx = 0;
    video_bios(r);
}

int16_t scroll_region(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t lines,
                      uint8_t attribute) {
    // Returns -1, with nothing scrolled, for a rectangle outside 80 x 25 or with its corners
    // reversed.
    if (left < 0 || left > 79 || right < 0 || right > 79 || top < 0 || top > 24 || bottom < 0 ||
        bottom > 24 || top > bottom || left > right)
        return -1;
    // A positive count taller than the region becomes 0, which makes the BIOS blank the whole
    // region.
    if (lines > bottom - top + 1) lines = 0;
    Regs r;
    // A positive count scrolls up and a negative count scrolls down by its magnitude.
    if (lines >= 0)
        r.ax = static_cast<uint16_t>(0x0600 | static_cast<uint8_t>(lines));
    else
        r.ax = static_cast<uint16_t>(0x0700 | static_cast<uint8_t>(-lines));
    // BH is the attribute of the lines blanked by the scroll.
    r.bx = static_cast<uint16_t>(attribute << 8);
    // CH and CL hold the top-left corner, DH and DL the bottom-right.
    r.cx = static_cast<uint16_t>((top << 8) | left);
    r.dx = static_cast<uint16_t>((bottom << 8) | right);
    video_bios(r);
    return 0;
}
