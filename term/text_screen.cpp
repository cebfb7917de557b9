// Reading the simulated text screen.
#include "term/text_screen.h"

#include <algorithm>

#include "sim/cp437.h"
#include "sim/machine.h"

namespace term {

TextScreen read_text_screen(const sim::Machine& machine) {
    auto bda8 = [&](uint16_t a) { return machine.read8(0x0000, a); };
    auto bda16 = [&](uint16_t a) { return machine.read16(0x0000, a); };
    TextScreen s;
    // Bit 7 of the BIOS mode byte is masked off, leaving the mode number alone.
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
        // The clamps keep columns at 1-132 and rows at 1-60, so cells is never empty and never
        // larger than 132 x 60 words.
        s.columns = std::clamp<int>(mode.columns, 1, 132);
        s.rows = std::clamp<int>(mode.rows, 1, 60);
    }
    // Cells are read as 16-bit words, character in the low byte and attribute in the high byte,
    // from the text segment at the page offset the BIOS keeps at 044Eh.
    const uint16_t segment = s.mono ? 0xB000 : 0xB800;
    const uint16_t start = bda16(0x44E);
    s.cells.resize(static_cast<size_t>(s.columns * s.rows));
    for (int i = 0; i < s.columns * s.rows; ++i)
        s.cells[static_cast<size_t>(i)] = machine.read16(segment, static_cast<uint16_t>(start + 2 * i));

    s.cursor_column = bda8(0x450);
    s.cursor_row = bda8(0x451);
    const uint8_t first_line = bda8(0x461), last_line = bda8(0x460);
    // The BIOS cursor shape hides the cursor when bit 5 of the start line is set or the start line
    // is past the end line; start 0Eh with end 0Dh is hidden.
    const bool off_in_bios = (first_line & 0x20) != 0 || (first_line & 0x1F) > (last_line & 0x1F);
    const uint8_t crtc_cursor_start =
        machine.second_adapter_active() ? machine.vga.second.crtc[0x0A] : machine.vga.crtc[0x0A];
    // CRT controller register 0Ah bit 5 also turns the cursor off; it is read from whichever
    // adapter is the display.
    const bool off_in_crtc = (crtc_cursor_start & 0x20) != 0;
    s.cursor_visible = !off_in_bios && !off_in_crtc && s.cursor_row < s.rows && s.cursor_column < s.columns;
    return s;
}

std::string row_utf8(const TextScreen& screen, int row) {
    std::string line;
    int end = screen.columns;
    // Trailing cells are trimmed by their character byte alone (20h or 00h), whatever their
    // attribute.
    while (end > 0 && ((screen.cell(row, end - 1) & 0xFF) == 0x20 || (screen.cell(row, end - 1) & 0xFF) == 0))
        --end;
    for (int c = 0; c < end; ++c) line += sim::cp437_utf8(static_cast<uint8_t>(screen.cell(row, c) & 0xFF));
    return line;
}

}  // namespace term
