// What the simulated display shows, read from the machine: the text cells, the cursor, the mode.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim { class Machine; }

namespace term {

struct TextScreen {
    uint8_t mode = 0x03;            // BIOS mode number (BDA 0449h)
    bool text = true;               // a text mode: the cells below are the picture
    bool mono = false;              // monochrome text (mode 07h): attributes are MDA-style
    int columns = 80, rows = 25;
    std::vector<uint16_t> cells;    // character in the low byte, attribute in the high byte
    int cursor_row = 0, cursor_column = 0;
    bool cursor_visible = true;

    uint16_t cell(int row, int column) const { return cells[static_cast<size_t>(row * columns + column)]; }
};

// Reads the current text page of the machine (the BIOS data area says mode, size, page start and
// cursor; the CRT controller says whether the cursor is switched off).
TextScreen read_text_screen(const sim::Machine& machine);

// One row of the text as UTF-8, trailing blanks dropped.
std::string row_utf8(const TextScreen& screen, int row);

// A plain ASCII stand-in for a code page 437 character (for terminals that cannot show it):
// accented letters without their accents, lines as '-', '|', '+', blocks as '#'.
char cp437_ascii(uint8_t character);

// Rows 0 up to the cursor's (or to the last row with something on it when the cursor is hidden)
// as terminal text, each ended by a line feed: with colours, SGR sequences for the attributes
// (reset at each row's end); characters as UTF-8 or, with utf8 false, as ASCII stand-ins.
// Trailing blanks on black are dropped.
std::string screen_for_terminal(const TextScreen& screen, bool colours, bool utf8);
// One row of it, without its line feed.
std::string row_for_terminal(const TextScreen& screen, int row, bool colours, bool utf8);

}  // namespace term
