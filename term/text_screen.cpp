// Reading the simulated text screen.
#include "term/text_screen.h"

#include <algorithm>

#include "sim/cp437.h"
#include "sim/machine.h"

namespace term {
namespace {

bool is_text_mode(uint8_t mode) {
    switch (mode) {
        case 0x00: case 0x01: case 0x02: case 0x03: case 0x07:
        case 0x54: case 0x55:          // the board's 132-column text modes
            return true;
        default:
            return false;
    }
}

}  // namespace

TextScreen read_text_screen(const sim::Machine& machine) {
    auto bda8 = [&](uint16_t a) { return machine.read8(0x0000, a); };
    auto bda16 = [&](uint16_t a) { return machine.read16(0x0000, a); };
    TextScreen s;
    s.mode = bda8(0x449) & 0x7F;
    s.text = is_text_mode(s.mode);
    s.mono = s.mode == 0x07;
    s.columns = std::clamp<int>(bda16(0x44A), 1, 132);
    s.rows = bda8(0x484) ? std::clamp<int>(bda8(0x484) + 1, 1, 60) : 25;
    const uint16_t segment = s.mono ? 0xB000 : 0xB800;
    const uint16_t start = bda16(0x44E);
    s.cells.resize(static_cast<size_t>(s.columns * s.rows));
    for (int i = 0; i < s.columns * s.rows; ++i)
        s.cells[static_cast<size_t>(i)] = machine.read16(segment, static_cast<uint16_t>(start + 2 * i));

    s.cursor_column = bda8(0x450);
    s.cursor_row = bda8(0x451);
    const uint8_t first_line = bda8(0x461), last_line = bda8(0x460);
    const bool off_in_bios = (first_line & 0x20) != 0 || (first_line & 0x1F) > (last_line & 0x1F);
    const bool off_in_crtc = (machine.vga.crtc[0x0A] & 0x20) != 0;
    s.cursor_visible = !off_in_bios && !off_in_crtc && s.cursor_row < s.rows && s.cursor_column < s.columns;
    return s;
}

std::string row_utf8(const TextScreen& screen, int row) {
    std::string line;
    int end = screen.columns;
    while (end > 0 && ((screen.cell(row, end - 1) & 0xFF) == 0x20 || (screen.cell(row, end - 1) & 0xFF) == 0))
        --end;
    for (int c = 0; c < end; ++c) line += sim::cp437_utf8(static_cast<uint8_t>(screen.cell(row, c) & 0xFF));
    return line;
}

}  // namespace term
