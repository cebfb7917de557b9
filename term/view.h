// The simulated text screen on a host terminal, through ncurses.
//
// The view keeps the cells it last drew and draws only those that changed, so that a changed cell
// costs a few bytes on the terminal. 80 x 25 is the least it needs; on a smaller terminal it says so
// (and draws the screen again once the terminal grows). A text screen larger than the terminal
// (the 132-column and 43-row modes) is shown from its top-left corner, with a notice on the last
// terminal row; a graphics mode is named in a notice, its picture is not shown.
#pragma once

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "term/text_screen.h"

struct screen;

namespace term {

struct TerminalError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Characters go to the terminal as UTF-8: takes the user's locale for character handling, or
// C.UTF-8 when the user's locale is not a UTF-8 one.
void prepare_locale();

class TerminalView {
public:
    // Takes the terminal over (ncurses newterm on the streams; type null means $TERM).
    // TerminalError when the terminal type cannot be used.
    TerminalView(FILE* out, FILE* in, const char* type = nullptr);
    ~TerminalView();
    TerminalView(const TerminalView&) = delete;
    TerminalView& operator=(const TerminalView&) = delete;

    // Draws what changed since the last call, and the cursor; comes back from leave() first.
    void show(const TextScreen& screen);
    // Gives the terminal back to line output (endwin); the next show() repaints the whole terminal.
    void leave();
    bool shown() const { return shown_; }

    // Waits up to timeout_ms (negative: for ever) for a key. False on timeout. function_key tells
    // whether code is a KEY_* value; a terminal resize comes back as KEY_RESIZE.
    bool read_key(int timeout_ms, int& code, bool& function_key);

private:
    struct Style { unsigned attrs; short pair; };
    enum class Colours { None, Eight, Sixteen };

    void compose(const TextScreen& s, int lines, int cols);
    void put_text(int row, int column, const char* text, uint8_t attribute);
    void draw_cell(int row, int column, uint32_t value);
    Style style(uint8_t attribute, bool mono) const;

    struct screen* screen_ = nullptr;
    bool shown_ = false;
    bool repaint_ = false;
    Colours colours_ = Colours::None;
    int lines_ = 0, cols_ = 0;
    std::vector<uint32_t> frame_;    // what should be on the terminal, cell by cell
    std::vector<uint32_t> drawn_;    // what was drawn there
    int cursor_row_ = -1, cursor_column_ = -1;
    int cursor_mode_ = -1;
};

}  // namespace term
