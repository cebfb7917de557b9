// The terminal view: compose a frame of PC cells, draw the cells that changed.
#include "term/view.h"

#include <curses.h>
#include <langinfo.h>
#include <locale.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "sim/cp437.h"
#include "term/signals.h"

namespace term {
namespace {

// Frame values use at most 17 bits, so no frame value equals this; filling drawn_ with it makes
// show() draw every cell again.
constexpr uint32_t NOT_DRAWN = 0xFFFFFFFFu;
// Bit 16 marks a cell of a monochrome screen: style() reads its attribute by mono rules, and the
// same character and attribute on a colour screen compare unequal.
constexpr uint32_t MONO_CELL = 1u << 16;
constexpr uint8_t PLAIN = 0x07;         // light grey on black
constexpr uint8_t NOTICE = 0x70;        // black on light grey
constexpr int MIN_LINES = 25, MIN_COLS = 80;

// PC colour numbers 0-7 (black, blue, green, cyan, red, magenta, brown, light grey) in curses terms.
constexpr short PC_TO_CURSES[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                                   COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// A frame value holds the character in bits 0-7, the attribute in bits 8-15 and the mono mark in
// bit 16.
uint32_t cell_value(uint16_t cell, bool mono) { return cell | (mono ? MONO_CELL : 0u); }

bool starts_with(const char* text, const char* prefix) {
    return text && strncmp(text, prefix, strlen(prefix)) == 0;
}

// The monitor's screen is 4:3.
constexpr double SCREEN_ASPECT = 4.0 / 3.0;

}  // namespace

// The environment's locale is used for character types. When it cannot be set or its codeset is
// not UTF-8, C.UTF-8 is taken so that the wide characters from the CP437 table can be written.
void prepare_locale() {
    const char* chosen = setlocale(LC_CTYPE, "");
    if (!chosen || strcmp(nl_langinfo(CODESET), "UTF-8") != 0) setlocale(LC_CTYPE, "C.UTF-8");
}

TerminalView::TerminalView(FILE* out, FILE* in, const char* type) {
    // The locale matters only to the terminal: set it when a terminal view is first made, not at
    // every start.
    static const bool locale_ready = (prepare_locale(), true);
    (void)locale_ready;
    out_ = out;
    // A null type lets curses take TERM, which is also the name the error message gives.
    screen_ = newterm(type, out, in);
    if (!screen_) {
        const char* name = type ? type : getenv("TERM");
        throw TerminalError(std::string("cannot use the terminal type '") + (name ? name : "") + "'");
    }
    set_term(screen_);
    shown_ = true;
    // From here the signal handler calls endwin() before the process ends, so an interrupt leaves
    // the terminal usable.
    note_screen_active(true);
    cbreak();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    meta(stdscr, TRUE);
    intrflush(stdscr, FALSE);
    scrollok(stdscr, FALSE);
    leaveok(stdscr, FALSE);
    // A 25 ms escape delay lets a lone Esc arrive quickly as a key while the escape sequences of
    // function keys are still read whole.
    set_escdelay(25);
    // Ctrl-S and Ctrl-Q are keys like the other control letters, not flow control.
    struct termios mode;
    if (isatty(fileno(in)) && tcgetattr(fileno(in), &mode) == 0) {
        mode.c_iflag &= static_cast<tcflag_t>(~(IXON | IXOFF));
        tcsetattr(fileno(in), TCSANOW, &mode);
        // def_prog_mode saves the changed modes as the program's, so curses brings back the modes
        // without flow control when it resumes after endwin.
        def_prog_mode();
    }
    if (has_colors() && start_color() == OK) {
        use_default_colors();   // pair 0 is the terminal's own: resetting to it costs fewer bytes
        // Pairs are numbered 1 + bg * 16 + fg, with 16 or more colours giving the bright variants
        // as colour + 8. Attribute 1Eh gives fg 14 and bg 1: pair 31, curses yellow + 8 on blue.
        // Pairs run 1-128, so more than 128 are needed.
        if (COLORS >= 16 && COLOR_PAIRS > 16 * 8) {
            colours_ = Colours::Sixteen;
            for (int bg = 0; bg < 8; ++bg)
                for (int fg = 0; fg < 16; ++fg)
                    init_pair(static_cast<short>(1 + bg * 16 + fg),
                              static_cast<short>(PC_TO_CURSES[fg & 7] + (fg & 8)), PC_TO_CURSES[bg]);
        } else if (COLORS >= 8 && COLOR_PAIRS > 8 * 8) {
            // With eight colours the pairs are 1 + bg * 8 + fg, and style() shows the bright bit
            // as bold instead.
            colours_ = Colours::Eight;
            for (int bg = 0; bg < 8; ++bg)
                for (int fg = 0; fg < 8; ++fg)
                    init_pair(static_cast<short>(1 + bg * 8 + fg), PC_TO_CURSES[fg], PC_TO_CURSES[bg]);
        }
    }
    // The cell's pixel size is taken only when the terminal reports pixel dimensions: 1280 x 800
    // pixels on 160 x 50 cells gives cells of 8 x 16.
    caps_ = detect_picture_caps(has_colors() ? COLORS : 0);
    struct winsize size {};
    if (ioctl(fileno(out), TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0 && size.ws_xpixel > 0 &&
        size.ws_ypixel > 0) {
        caps_.cell_width = size.ws_xpixel / size.ws_col;
        caps_.cell_height = size.ws_ypixel / size.ws_row;
    }
    // Title sequences are not written when TERM is unset or empty, or begins with linux, vt, dumb
    // or cons.
    const char* term = type ? type : getenv("TERM");
    title_usable_ = term && *term && !starts_with(term, "linux") && !starts_with(term, "vt") &&
                    !starts_with(term, "dumb") && !starts_with(term, "cons");
}

// leave() deletes any image, restores the title and ends curses before the screen is freed.
TerminalView::~TerminalView() {
    leave();
    delscreen(screen_);
}

void TerminalView::write_raw(const std::string& bytes) {
    if (bytes.empty()) return;
    fwrite(bytes.data(), 1, bytes.size(), out_);
    fflush(out_);
}

// Only a changed title is written. The first change also pushes the terminal's title, and leave()
// pops it back with CSI 23;0t.
void TerminalView::set_title(const std::string& title) {
    if (!title_usable_ || title == title_) return;
    std::string bytes;
    if (!title_pushed_) {
        bytes += "\x1b[22;0t";   // the terminal keeps its own title on its stack
        title_pushed_ = true;
    }
    bytes += "\x1b]2;" + title + "\x07";
    title_ = title;
    write_raw(bytes);
}

// Graphics output bypasses curses. On return to text, a Kitty image is deleted, the symbol and
// status caches are emptied and every cell is marked undrawn, so the next show() redraws the whole
// text screen.
void TerminalView::leave_graphics() {
    if (!graphics_) return;
    if (image_shown_ && caps_.protocol == PictureProtocol::Kitty) write_raw("\x1b_Ga=d\x1b\\");
    graphics_ = false;
    image_shown_ = false;
    symbols_ = SymbolFrame{};
    status_drawn_.clear();
    drawn_.assign(drawn_.size(), NOT_DRAWN);
    repaint_ = true;
    cursor_mode_ = -1;
}

// Does nothing when already left. Otherwise curses ends, repaint_ makes the next show() clear and
// redraw, and the signal handler stops calling endwin().
void TerminalView::leave() {
    if (!shown_) return;
    set_term(screen_);
    leave_graphics();
    if (title_pushed_) {
        write_raw("\x1b[23;0t");
        title_pushed_ = false;
        title_.clear();
    }
    ++size_generation_;
    endwin();
    shown_ = false;
    repaint_ = true;
    note_screen_active(false);
}

TerminalView::Style TerminalView::style(uint8_t attribute, bool mono) const {
    // Bit 7 (blink or bright background) is dropped: bg keeps only bits 4-6.
    int fg = attribute & 0x0F, bg = (attribute >> 4) & 0x07;
    unsigned attrs = 0;
    if (mono) {
        // Monochrome attributes: 70h reverse, 00h (and 08h, 80h, 88h) hidden, xxx1 underline, bit 3 bright.
        if ((attribute & 0x77) == 0x70) {
            fg = 0, bg = 7;
        } else if ((attribute & 0x77) == 0) {
            fg = 0, bg = 0;
        } else {
            if ((attribute & 0x07) == 1) attrs |= A_UNDERLINE;
            fg = (attribute & 0x08) ? 15 : 7, bg = 0;
        }
    }
    switch (colours_) {
        case Colours::Sixteen:
            return {attrs, static_cast<short>(1 + bg * 16 + fg)};
        case Colours::Eight:
            return {attrs | ((fg & 8) ? A_BOLD : 0u), static_cast<short>(1 + bg * 8 + (fg & 7))};
        case Colours::None:
            break;
    }
    // With no colour, pair 0 keeps the terminal's own colours: a non-black background becomes
    // reverse video, and a bright foreground becomes bold.
    if (bg != 0) attrs |= A_REVERSE;
    if (fg & 8) attrs |= A_BOLD;
    return {attrs, 0};
}

// Writes into frame_ with no mono mark, clipped to the terminal's row and columns; columns left of
// 0 are skipped.
void TerminalView::put_text(int row, int column, const char* text, uint8_t attribute) {
    if (row < 0 || row >= lines_) return;
    for (int i = 0; text[i] && column + i < cols_; ++i)
        if (column + i >= 0)
            frame_[static_cast<size_t>(row * cols_ + column + i)] =
                static_cast<uint8_t>(text[i]) | static_cast<uint32_t>(attribute) << 8;
}

void TerminalView::compose(const TextScreen& s, int lines, int cols, const std::string& status) {
    // Every compose starts from blank grey-on-black cells with the cursor at -1, meaning hidden.
    frame_.assign(static_cast<size_t>(lines * cols), 0x20u | PLAIN << 8);
    cursor_row_ = cursor_column_ = -1;
    auto centred = [&](int row, const std::string& text) {
        put_text(row, std::max(0, (cols - static_cast<int>(text.size())) / 2), text.c_str(), PLAIN);
    };
    char line[160];
    if (lines < MIN_LINES || cols < MIN_COLS) {
        int top = std::max(0, lines / 2 - 2);
        snprintf(line, sizeof line, "The terminal is %d x %d.", cols, lines);
        centred(top, line);
        centred(top + 1, "OGXMODE needs 80 x 25 to show its screen.");
        centred(top + 2, "Enlarge the terminal; keys still reach the program.");
        return;
    }
    if (!s.text) {
        snprintf(line, sizeof line, "Video mode %02Xh is a graphics mode: the terminal shows text modes only.",
                 s.mode);
        centred(lines / 2 - 1, line);
        centred(lines / 2 + 1, "(ogxsim screen --png FILE saves the picture.)");
        return;
    }
    // A screen larger than the terminal gives up the terminal's last row to a notice. 132 x 43
    // text on a 100 x 40 terminal shows columns 1-100 and rows 1-39, and asks for 132 x 44.
    const bool cropped = s.columns > cols || s.rows > lines;
    const int shown_rows = std::min(s.rows, cropped ? lines - 1 : lines);
    const int shown_cols = std::min(s.columns, cols);
    for (int r = 0; r < shown_rows; ++r)
        for (int c = 0; c < shown_cols; ++c)
            frame_[static_cast<size_t>(r * cols + c)] = cell_value(s.cell(r, c), s.mono);
    // A screen that fits puts the status on the first spare row below it, or in the window title
    // when no row is spare.
    if (!cropped && !status.empty()) {
        if (shown_rows < lines)
            put_text(shown_rows, 0, status.c_str(), PLAIN);
        else
            set_title(status);
    }
    if (cropped) {
        if (!status.empty()) set_title(status);
        snprintf(line, sizeof line, " %d x %d text: columns 1-%d, rows 1-%d shown; a terminal of %d x %d shows all ",
                 s.columns, s.rows, shown_cols, shown_rows, s.columns, s.rows + 1);
        std::string notice(line);
        // The notice is padded with spaces to the shown width, so its inverse bar spans the shown
        // screen.
        notice.resize(static_cast<size_t>(std::max<int>(static_cast<int>(notice.size()), shown_cols)), ' ');
        put_text(shown_rows, 0, notice.c_str(), NOTICE);
    }
    // The cursor is placed only when it is visible and inside the shown part.
    if (s.cursor_visible && s.cursor_row < shown_rows && s.cursor_column < shown_cols) {
        cursor_row_ = s.cursor_row;
        cursor_column_ = s.cursor_column;
    }
}

void TerminalView::draw_cell(int row, int column, uint32_t value) {
    const uint8_t character = static_cast<uint8_t>(value & 0xFF);
    const Style st = style(static_cast<uint8_t>(value >> 8), (value & MONO_CELL) != 0);
    // Character 0 is drawn as a space; every other byte goes through the CP437 table.
    wchar_t text[2] = {character ? static_cast<wchar_t>(sim::cp437_to_unicode[character]) : L' ', 0};
    cchar_t cc;
    setcchar(&cc, text, st.attrs, st.pair, nullptr);
    mvwadd_wch(stdscr, row, column, &cc);   // ERR in the last cell only means "cannot advance"
}

// Marks the screen shown again after leave(). It returns true only when LINES or COLS changed, and
// then every cell is marked undrawn and a repaint requested.
bool TerminalView::track_size() {
    if (!shown_) {
        shown_ = true;
        note_screen_active(true);
    }
    if (LINES == lines_ && COLS == cols_) return false;
    lines_ = LINES;
    cols_ = COLS;
    drawn_.assign(static_cast<size_t>(lines_ * cols_), NOT_DRAWN);
    repaint_ = true;
    ++size_generation_;
    return true;
}

void TerminalView::check_size() {
    set_term(screen_);
    track_size();
}

void TerminalView::show(const TextScreen& s, const std::string& status) {
    set_term(screen_);
    track_size();
    leave_graphics();
    compose(s, lines_, cols_, status);
    // Only cells differing from drawn_ go to curses. This keeps output small, but it relies on
    // drawn_ matching the terminal, which leave_graphics and track_size restore.
    for (int r = 0; r < lines_; ++r)
        for (int c = 0; c < cols_; ++c) {
            const size_t i = static_cast<size_t>(r * cols_ + c);
            if (frame_[i] != drawn_[i]) {
                draw_cell(r, c, frame_[i]);
                drawn_[i] = frame_[i];
            }
        }
    const int mode = cursor_row_ >= 0 ? 1 : 0;
    if (mode != cursor_mode_) {
        curs_set(mode);
        cursor_mode_ = mode;
    }
    if (mode) wmove(stdscr, cursor_row_, cursor_column_);
    // After a resize, leave() or graphics, the terminal's contents are unknown to curses. clearok
    // makes this refresh clear and redraw everything.
    if (repaint_) {
        clearok(curscr, TRUE);
        repaint_ = false;
    }
    wrefresh(stdscr);
}

void TerminalView::show_graphics(const GraphicsScreen& g) {
    set_term(screen_);
    track_size();
    // A terminal below 80 x 25 gets compose's size notice through show(), since the size check
    // comes before the graphics-mode notice.
    if (lines_ < MIN_LINES || cols_ < MIN_COLS) {
        TextScreen none;
        none.text = false;
        show(none);
        return;
    }
    std::string out;
    // On the first graphics frame or after a repaint request, the cursor is hidden and curses
    // flushed. The terminal is then cleared with raw escapes, and every cache is reset so
    // everything is written anew.
    if (!graphics_ || repaint_) {
        // The cells go: the terminal is cleared once, then holds only what is written here.
        if (cursor_mode_ != 0) {
            curs_set(0);
            cursor_mode_ = 0;
        }
        wrefresh(stdscr);
        out += "\x1b[0m\x1b[2J";
        graphics_ = true;
        repaint_ = false;
        image_shown_ = false;
        symbols_ = SymbolFrame{};
        status_drawn_.clear();
        picture_rows_ = picture_columns_ = 0;
    }
    // The 4:3 screen, as large as fits above the status line.
    const double cell_ratio = caps_.cell_width > 0 && caps_.cell_height > 0
                                  ? static_cast<double>(caps_.cell_height) / caps_.cell_width
                                  : 2.0;
    const int room = lines_ - 1;
    int rows = room;
    // The cell ratio is 2.0 when the pixel size is unknown. With 25 lines, room is 24: 24 * 2 *
    // 4/3 = 64 columns, which fits 80. On 50 columns, rows become 50 / 2.667 + 0.5 = 19.
    int columns = static_cast<int>(rows * cell_ratio * SCREEN_ASPECT + 0.5);
    if (columns > cols_) {
        columns = cols_;
        rows = std::min(room, static_cast<int>(columns / (cell_ratio * SCREEN_ASPECT) + 0.5));
    }
    const int top = (room - rows) / 2, left = (cols_ - columns) / 2;
    // A change of size or place clears the terminal again (the first placement follows the clear
    // above) and drops the symbol and status caches.
    if (rows != picture_rows_ || columns != picture_columns_ || top != picture_top_ || left != picture_left_) {
        if (picture_rows_ || picture_columns_) out += "\x1b[0m\x1b[2J";
        picture_rows_ = rows;
        picture_columns_ = columns;
        picture_top_ = top;
        picture_left_ = left;
        symbols_ = SymbolFrame{};
        status_drawn_.clear();
    }
    // An image protocol writes the whole picture on each call. Symbols send only the differences
    // from the previous symbol frame, or everything when there is none; leaving an image deletes
    // it first under Kitty.
    if (g.picture && caps_.protocol != PictureProtocol::Symbols) {
        out += image_output(*g.picture, columns, rows, top, left, caps_);
        image_shown_ = true;
        symbols_ = SymbolFrame{};
    } else {
        SymbolFrame frame = g.picture ? render_symbols(*g.picture, columns, rows, caps_.colours)
                                      : text_frame(columns, rows, g.notice, caps_.colours);
        if (image_shown_) {
            if (caps_.protocol == PictureProtocol::Kitty) out += "\x1b_Ga=d\x1b\\";
            image_shown_ = false;
            symbols_ = SymbolFrame{};
        }
        out += symbol_update(symbols_.cells.empty() ? nullptr : &symbols_, frame, top, left, caps_.colours);
        symbols_ = std::move(frame);
    }
    if (g.status != status_drawn_) {
        // The last column stays empty: writing it could scroll the terminal.
        std::string text = g.status.substr(0, static_cast<size_t>(cols_ - 1));
        char move[40];
        // The status line is written after moving to the last row and resetting attributes. CSI K
        // clears the rest of the row, so a shorter status leaves no trace of a longer one.
        snprintf(move, sizeof move, "\x1b[%d;1H\x1b[0m", lines_);
        out += move;
        out += text;
        out += "\x1b[K";
        status_drawn_ = g.status;
    }
    write_raw(out);
}

bool TerminalView::read_key(int timeout_ms, int& code, bool& function_key) {
    set_term(screen_);
    // A negative timeout waits for a key; otherwise false comes back when none arrives within
    // timeout_ms.
    wtimeout(stdscr, timeout_ms);
    wint_t ch = 0;
    const int result = wget_wch(stdscr, &ch);
    if (result == ERR) return false;
    code = static_cast<int>(ch);
    // function_key separates curses key codes (arrows, function keys, KEY_RESIZE) from characters,
    // whose values can coincide.
    function_key = result == KEY_CODE_YES;
    if (function_key && code == KEY_RESIZE) lines_ = cols_ = 0;   // the next show() draws everything
    return true;
}

}  // namespace term
