// The simulated text screen on a host terminal, through ncurses.
//
// The view keeps the cells it last drew and draws only those that changed, so that a changed cell
// costs a few bytes on the terminal. It asks a terminal smaller than 80 x 25 to grow; on 80 x 24 it
// shows 24 of the 25 rows, following the cursor and the changes, with an arrow towards the hidden
// row; on a smaller one it says what it needs (and draws the screen again once the terminal grows).
// A text screen larger than the terminal (the 132-column and 43-row modes) is shown from its
// top-left corner, with a notice on the last terminal row.
//
// A graphics mode is shown as a picture (term/picture.h) of the monitor's 4:3 screen, as large as
// the terminal allows above a status line; symbols are drawn cell by cell where they changed.
// The status line of a text screen goes to the row below it when the terminal has one, else to
// the terminal's title.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "term/key_decoder.h"
#include "term/picture.h"
#include "term/text_screen.h"

struct screen;

namespace term {

struct TerminalError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Takes the user's locale for character handling (once). With a UTF-8 locale characters go to the
// terminal as UTF-8; with any other, frames use the terminal's line-drawing set and the rest plain
// ASCII stand-ins.
void prepare_locale();

class TerminalView {
public:
    // Takes the terminal over (ncurses newterm on the streams; type null means $TERM).
    // TerminalError when the terminal type cannot be used: unknown, unset, or without cursor
    // addressing (dumb).
    TerminalView(FILE* out, FILE* in, const char* type = nullptr);
    ~TerminalView();
    TerminalView(const TerminalView&) = delete;
    TerminalView& operator=(const TerminalView&) = delete;

    // Draws what changed since the last call, and the cursor; comes back from leave() first.
    // status: the live mode, outside the simulated screen (empty: none).
    void show(const TextScreen& screen, const std::string& status = {});

    // A graphics mode: the monitor's picture (null: the screen is blank with the notice lines).
    struct GraphicsScreen {
        const sim::Picture* picture = nullptr;
        std::vector<std::string> notice;
        std::string status;
        std::vector<std::string> text;   // lettering found in the picture, shown below it
    };
    // Draws the picture (what changed of it, in symbols), the text lines below it as far as the
    // picture keeps two thirds of the rows (separating empty lines go first, then the last lines),
    // and the status line; comes back from leave() first. A terminal below 80 x 25 gets the notice
    // of the text view instead.
    void show_graphics(const GraphicsScreen& screen);
    // Changes whenever the terminal's size does (and at leave()): a picture drawn for the old
    // size must be drawn again.
    unsigned size_generation() const { return size_generation_; }
    // Takes note of a new terminal size now (size_generation() then tells).
    void check_size();
    const PictureCaps& picture_caps() const { return caps_; }
    void set_picture_caps(const PictureCaps& caps) { caps_ = caps; }
    // Gives the terminal back to line output (endwin; on a terminal without an alternate screen the
    // view's cells are cleared); the next show() repaints the whole terminal.
    void leave();
    bool shown() const { return shown_; }

    // Waits up to timeout_ms (negative: for ever) for a key. False on timeout. function_key tells
    // whether code is a key rather than a character: a PC extended key (PC_EXTENDED | scan code,
    // term/keymap.h), or KEY_RESIZE when the terminal's size changed. An escape sequence is read
    // whole (term/key_decoder.h); a lone Esc comes back after a short wait.
    bool read_key(int timeout_ms, int& code, bool& function_key);

private:
    struct Style { unsigned attrs; short pair; };
    enum class Colours { None, Eight, Sixteen };

    void compose(const TextScreen& s, int lines, int cols, const std::string& status);
    void compose_following(const TextScreen& s, int lines, int cols);
    bool track_size();
    void leave_graphics();
    void forget_graphics_drawn();
    void write_raw(const std::string& bytes);
    void set_title(const std::string& title);
    void put_text(int row, int column, const char* text, uint8_t attribute);
    void draw_cell(int row, int column, uint32_t value);
    Style style(uint8_t attribute, bool mono) const;

    struct screen* screen_ = nullptr;
    bool alternate_screen_ = true;
    bool utf8_ = true;
    bool grow_asked_ = false;
    int follow_top_ = 1;             // first screen row shown when the terminal is one row short
    std::vector<uint16_t> previous_; // the text cells last composed that way
    bool shown_ = false;
    bool repaint_ = false;
    Colours colours_ = Colours::None;
    int lines_ = 0, cols_ = 0;
    std::vector<uint32_t> frame_;    // what should be on the terminal, cell by cell
    std::vector<uint32_t> drawn_;    // what was drawn there
    int cursor_row_ = -1, cursor_column_ = -1;
    int cursor_mode_ = -1;

    FILE* out_ = nullptr;
    PictureCaps caps_;
    unsigned size_generation_ = 0;
    bool graphics_ = false;             // the terminal holds the graphics view, not the cells
    bool image_shown_ = false;          // ... with an image of a picture protocol in it
    int picture_top_ = 0, picture_left_ = 0, picture_rows_ = 0, picture_columns_ = 0;
    SymbolFrame symbols_;               // symbols on the terminal (empty: unknown)
    std::string status_drawn_;
    std::vector<std::string> text_drawn_;
    bool title_usable_ = false;
    bool title_pushed_ = false;
    std::string title_;
    KeyDecoder decoder_;
    std::chrono::steady_clock::time_point pending_since_;
};

}  // namespace term
