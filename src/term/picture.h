// Pictures on a terminal, through libchafa: as Unicode block and braille symbols with colours on
// every terminal, or as sixel, kitty or iTerm2 images where the terminal shows them.
//
// Symbols are kept cell by cell, so that a new frame costs only the cells that changed. An image
// protocol sends the whole picture again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/display/render.h"

namespace term {

enum class PictureProtocol { Symbols, Sixels, Kitty, Iterm2 };
enum class SymbolColours { Direct, Palette256, Palette16, Palette8 };

struct PictureCaps {
    PictureProtocol protocol = PictureProtocol::Symbols;
    SymbolColours colours = SymbolColours::Palette256;
    int cell_width = 0, cell_height = 0;   // pixels of a character cell; 0 when the terminal does not say
    bool ascii = false;                    // symbols of 7-bit ASCII only (a locale that is not UTF-8)
    // The protocol is for libchafa's terminal database to say (terminal_database_protocol), asked
    // when the first picture is shown rather than at start.
    bool ask_terminal_database = false;
};

// What the terminal can show: OGXMODE_PICTURE (symbols, sixels, kitty, iterm2) when set, symbols
// inside tmux and screen (which pass no images through), else what libchafa's terminal database
// knows of $TERM and the terminal's own variables (asked later: ask_terminal_database). colours:
// what the terminal description offers (COLORS), direct colour where COLORTERM says truecolor or
// 24bit.
PictureCaps detect_picture_caps(int terminal_colours);
// The image protocol that libchafa's terminal database knows for $TERM and the terminal's own
// variables; symbols when it knows none, or libchafa cannot be loaded.
PictureProtocol terminal_database_protocol();

// Whether pictures can be made: libchafa is loaded on first use. Else why says why not.
bool pictures_available(std::string& why);

// A character cell of a symbol picture: the symbol and its two colours (0xRRGGBB for direct colour,
// else a palette index; DEFAULT_COLOUR for the terminal's own).
struct SymbolCell {
    uint32_t symbol = ' ';
    uint32_t fg = 0, bg = 0;
    bool operator==(const SymbolCell& o) const { return symbol == o.symbol && fg == o.fg && bg == o.bg; }
    bool operator!=(const SymbolCell& o) const { return !(*this == o); }
};
constexpr uint32_t DEFAULT_COLOUR = 0xFFFFFFFFu;

struct SymbolFrame {
    int columns = 0, rows = 0;
    std::vector<SymbolCell> cells;
    const SymbolCell& at(int row, int column) const { return cells[static_cast<size_t>(row * columns + column)]; }
    SymbolCell& at(int row, int column) { return cells[static_cast<size_t>(row * columns + column)]; }
};

// The picture stretched over columns x rows cells of symbols: block and braille characters, or
// with ascii set ASCII characters only.
SymbolFrame render_symbols(const sim::Picture& picture, int columns, int rows, SymbolColours colours,
                           bool ascii = false);
// A frame of blank cells (black) with lines of text (ASCII) centred on it, in white.
SymbolFrame text_frame(int columns, int rows, const std::vector<std::string>& lines, SymbolColours colours);

// The terminal output that turns `before` (null: unknown contents) into `after`, the frame's top
// left cell at (top, left), 0-based: only cells that differ, each run of them after one cursor
// move, colours only where they change; attributes reset at the end.
std::string symbol_update(const SymbolFrame* before, const SymbolFrame& after, int top, int left,
                          SymbolColours colours);

// The picture as an image of columns x rows cells in the protocol, placed at (top, left).
std::string image_output(const sim::Picture& picture, int columns, int rows, int top, int left,
                         const PictureCaps& caps);

}  // namespace term
