// Reading the simulated text screen.
#include "term/text_screen.h"

#include <algorithm>

#include "sim/display/cp437.h"
#include "sim/machine/machine.h"

namespace term {

// Mode, size and the mono flag come first because the segment and the cell count depend on them.
// The cells follow as 16-bit words from the page start. The cursor comes last, so its bounds check
// uses the final rows and columns.
TextScreen read_text_screen(const sim::Machine& machine) {
    auto bda8 = [&](uint16_t a) { return machine.read8(0x0000, a); };
    auto bda16 = [&](uint16_t a) { return machine.read16(0x0000, a); };
    TextScreen s;
    // Bit 7 of the stored mode byte is masked off, so a stored 83h reads as mode 03h.
    s.mode = bda8(0x449) & 0x7F;
    if (machine.second_adapter_active()) {
        // The second adapter shows 80 x 25 text only; the mono one at B000h.
        s.mono = machine.board.second_adapter == sim::SecondAdapter::Mono;
        s.columns = 80;
        s.rows = 25;
    } else {
        const sim::DisplayMode& mode = machine.vga.mode;
        s.text = mode.kind == sim::ModeKind::Text;
        s.mono = mode.number == 0x07;
        // Clamping keeps columns * rows positive and at most 132 x 60, which bounds the cell
        // vector.
        s.columns = std::clamp<int>(mode.columns, 1, 132);
        s.rows = std::clamp<int>(mode.rows, 1, 60);
    }
    const uint16_t segment = s.mono ? 0xB000 : 0xB800;
    // The page start is a byte offset within the segment. Cell i lies at start + 2 * i, so with 80
    // columns, row 1 column 0 is at start + 160. The sum wraps within 16 bits.
    const uint16_t start = bda16(0x44E);
    s.cells.resize(static_cast<size_t>(s.columns * s.rows));
    for (int i = 0; i < s.columns * s.rows; ++i)
        s.cells[static_cast<size_t>(i)] = machine.read16(segment, static_cast<uint16_t>(start + 2 * i));

    s.cursor_column = bda8(0x450);
    s.cursor_row = bda8(0x451);
    const uint8_t first_line = bda8(0x461), last_line = bda8(0x460);
    // The cursor counts as off when bit 5 of the start line is set, or when the start line's low
    // five bits exceed the end line's. For example, start 0Eh with end 0Dh is off.
    const bool off_in_bios = (first_line & 0x20) != 0 || (first_line & 0x1F) > (last_line & 0x1F);
    const uint8_t crtc_cursor_start =
        machine.second_adapter_active() ? machine.vga.second.crtc[0x0A] : machine.vga.crtc[0x0A];
    const bool off_in_crtc = (crtc_cursor_start & 0x20) != 0;
    // A cursor position outside the shown size counts as hidden, so callers may index cells with a
    // visible cursor.
    s.cursor_visible = !off_in_bios && !off_in_crtc && s.cursor_row < s.rows && s.cursor_column < s.columns;
    return s;
}

std::string row_utf8(const TextScreen& screen, int row) {
    std::string line;
    int end = screen.columns;
    // Spaces and NULs are both blank here, whatever their attribute, so a blank row gives an empty
    // string.
    while (end > 0 && ((screen.cell(row, end - 1) & 0xFF) == 0x20 || (screen.cell(row, end - 1) & 0xFF) == 0))
        --end;
    for (int c = 0; c < end; ++c) line += sim::cp437_utf8(static_cast<uint8_t>(screen.cell(row, c) & 0xFF));
    return line;
}

char cp437_ascii(uint8_t c) {
    static const char low[33] = " ********o******><|!PS-|^v><L-^v";
    static const char latin[49] = "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounNao?--24!<>";
    static const char math[33] = "aBGpSsutFTOd8fen=+><()/~o..Vn2# ";
    // Each table is indexed from the start of its range: low covers 00h-1Fh, latin 80h-AFh and
    // math E0h-FFh. The range B0h-DFh falls through to the checks below.
    if (c < 0x20) return low[c];
    if (c < 0x7F) return static_cast<char>(c);
    if (c == 0x7F) return '^';
    if (c < 0xB0) return latin[c - 0x80];
    if (c >= 0xE0) return math[c - 0xE0];
    if (c <= 0xB2 || c >= 0xDB) return '#';
    if (c == 0xB3 || c == 0xBA) return '|';
    if (c == 0xC4) return '-';
    if (c == 0xCD) return '=';
    return '+';
}

namespace {

// SGR for a PC attribute: colour numbers 0-7 are black, blue, green, cyan, red, magenta, brown,
// light grey; the ANSI order is black, red, green, yellow, blue, magenta, cyan, white.
std::string sgr(uint8_t attribute, bool mono) {
    // ansi maps a PC colour number to its ANSI number; for example, PC red (4) becomes ANSI 1.
    static const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    // Every sequence opens with 0, so bold or underline from the previous cell never carries over.
    std::string out = "\033[0";
    if (mono) {
        if ((attribute & 0x77) == 0x70) out += ";7";
        else if ((attribute & 0x07) == 1) out += ";4";
        if (attribute & 0x08) out += ";1";
    } else {
        // For example, attribute 1Eh gives ansi[6] = 3 and ansi[1] = 4, with bit 3 set:
        // "\033[0;33;44;1m".
        out += ";3" + std::to_string(ansi[attribute & 7]) + ";4" + std::to_string(ansi[(attribute >> 4) & 7]);
        if (attribute & 0x08) out += ";1";
    }
    return out + "m";
}

}  // namespace

std::string row_for_terminal(const TextScreen& screen, int row, bool colours, bool utf8) {
    std::string line;
    int end = screen.columns;
    auto blank = [&](uint16_t cell) {
        const uint8_t ch = cell & 0xFF, attribute = static_cast<uint8_t>(cell >> 8);
        // Unlike row_utf8, FFh also counts as an empty character here.
        const bool empty = ch == 0x20 || ch == 0 || ch == 0xFF;
        // With colours, an empty cell on a non-black background (reverse 70h in mono) is kept, so
        // coloured bars reaching the row end survive.
        return empty && (!colours || (screen.mono ? (attribute & 0x77) != 0x70 : (attribute & 0x70) == 0));
    };
    while (end > 0 && blank(screen.cell(row, end - 1))) --end;
    // -1 equals no attribute, so the first drawn cell always emits an SGR.
    int current = -1;
    for (int c = 0; c < end; ++c) {
        const uint16_t cell = screen.cell(row, c);
        const uint8_t attribute = static_cast<uint8_t>(cell >> 8);
        if (colours && attribute != current) {
            line += sgr(attribute, screen.mono);
            current = attribute;
        }
        const uint8_t ch = static_cast<uint8_t>(cell & 0xFF);
        if (utf8)
            line += sim::cp437_utf8(ch);
        else
            line += cp437_ascii(ch);
    }
    // The reset is added only when an SGR was written; an all-blank row stays empty.
    if (colours && current >= 0) line += "\033[0m";
    return line;
}

std::string screen_for_terminal(const TextScreen& screen, bool colours, bool utf8) {
    int last = -1;
    // With a visible cursor the output ends at its row, even when rows below hold text.
    if (screen.cursor_visible) {
        last = screen.cursor_row;
    } else {
        for (int r = 0; r < screen.rows; ++r)
            if (!row_for_terminal(screen, r, colours, utf8).empty()) last = r;
    }
    std::string text;
    // When last stays -1, nothing is emitted and the result is an empty string.
    for (int r = 0; r <= last && r < screen.rows; ++r) text += row_for_terminal(screen, r, colours, utf8) + "\n";
    return text;
}

}  // namespace term
