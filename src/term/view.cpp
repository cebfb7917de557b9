// The terminal view: compose a frame of PC cells, draw the cells that changed.
#include "term/view.h"

#include <curses.h>
#include <langinfo.h>
#include <locale.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

#include "sim/display/cp437.h"
#include "term/keymap.h"
#include "term/signals.h"

// From term.h, whose macros (lines, columns) would clash with this file's names.
extern "C" int tputs(const char* text, int lines_affected, int (*put)(int));

namespace term {
namespace {

constexpr uint32_t NOT_DRAWN = 0xFFFFFFFFu;
constexpr uint32_t MONO_CELL = 1u << 16;
constexpr uint8_t PLAIN = 0x07;         // light grey on black
constexpr uint8_t NOTICE = 0x70;        // black on light grey
constexpr int MIN_LINES = 24, MIN_COLS = 80;   // 24: the rows follow what matters (see compose)

// PC colour numbers 0-7 (black, blue, green, cyan, red, magenta, brown, light grey) in curses terms.
constexpr short PC_TO_CURSES[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                                   COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

uint32_t cell_value(uint16_t cell, bool mono) { return cell | (mono ? MONO_CELL : 0u); }

bool starts_with(const char* text, const char* prefix) {
    return text && strncmp(text, prefix, strlen(prefix)) == 0;
}

// The monitor's screen is 4:3.
constexpr double SCREEN_ASPECT = 4.0 / 3.0;

// Eight colours with 64 pairs: pair 0 is painted light grey on black (assume_default_colors), so
// that combination takes it and black on black takes pair 7 in its place.
short eight_pair(int fg, int bg) {
    const int combination = bg * 8 + fg;
    return static_cast<short>(combination == 7 ? 0 : combination == 0 ? 7 : combination);
}

// A terminfo string capability, or null when the terminal has none.
const char* capability(const char* name) {
    const char* value = tigetstr(name);
    return value == reinterpret_cast<const char*>(-1) ? nullptr : value;
}

// For a locale that is not UTF-8: the terminal's line-drawing set where it has the character,
// else a plain ASCII stand-in.
chtype narrow_character(uint8_t c) {
    switch (c) {
        case 0xB3: case 0xBA: return ACS_VLINE;
        case 0xC4: case 0xCD: return ACS_HLINE;
        case 0xDA: case 0xC9: case 0xD5: case 0xD6: return ACS_ULCORNER;
        case 0xBF: case 0xBB: case 0xB8: case 0xB7: return ACS_URCORNER;
        case 0xC0: case 0xC8: case 0xD4: case 0xD3: return ACS_LLCORNER;
        case 0xD9: case 0xBC: case 0xBE: case 0xBD: return ACS_LRCORNER;
        case 0xC3: case 0xCC: case 0xC6: case 0xC7: return ACS_LTEE;
        case 0xB4: case 0xB9: case 0xB5: case 0xB6: return ACS_RTEE;
        case 0xC2: case 0xCB: case 0xD1: case 0xD2: return ACS_TTEE;
        case 0xC1: case 0xCA: case 0xCF: case 0xD0: return ACS_BTEE;
        case 0xC5: case 0xCE: case 0xD7: case 0xD8: return ACS_PLUS;
        case 0xB0: return ACS_BOARD;
        case 0xB1: case 0xB2: return ACS_CKBOARD;
        case 0xDB: case 0xDC: case 0xDD: case 0xDE: case 0xDF: return ACS_BLOCK;
        case 0x18: case 0x1E: return ACS_UARROW;
        case 0x19: case 0x1F: return ACS_DARROW;
        case 0x1A: case 0x10: return ACS_RARROW;
        case 0x1B: case 0x11: return ACS_LARROW;
        case 0x04: return ACS_DIAMOND;
        case 0x07: case 0xF9: case 0xFA: case 0xFE: return ACS_BULLET;
        case 0x9C: return ACS_STERLING;
        case 0xE3: return ACS_PI;
        case 0xF1: return ACS_PLMINUS;
        case 0xF2: return ACS_GEQUAL;
        case 0xF3: return ACS_LEQUAL;
        case 0xF8: return ACS_DEGREE;
        default: return static_cast<chtype>(static_cast<unsigned char>(cp437_ascii(c)));
    }
}

// How long an ESC waits for the rest of a sequence before it is the Esc key, and how long a
// sequence that has begun waits for its end (a slow link may split it).
constexpr int LONE_ESCAPE_MS = 40, SEQUENCE_MS = 300;

// The terminal's own key sequences, from its description.
void add_terminfo_keys(KeyDecoder& decoder) {
    struct Named { const char* name; uint8_t scan; };
    static constexpr Named KEYS[] = {
        {"kcuu1", 0x48}, {"kcud1", 0x50}, {"kcub1", 0x4B}, {"kcuf1", 0x4D}, {"khome", 0x47}, {"kend", 0x4F},
        {"kich1", 0x52}, {"kdch1", 0x53}, {"kpp", 0x49},   {"knp", 0x51},   {"kcbt", 0x0F},  {"ka1", 0x47},
        {"ka3", 0x49},   {"kc1", 0x4F},   {"kc3", 0x51},   {"kf1", 0x3B},   {"kf2", 0x3C},   {"kf3", 0x3D},
        {"kf4", 0x3E},   {"kf5", 0x3F},   {"kf6", 0x40},   {"kf7", 0x41},   {"kf8", 0x42},   {"kf9", 0x43},
        {"kf10", 0x44},  {"kf0", 0x44},   {"kf11", 0x85},  {"kf12", 0x86},
    };
    for (const Named& k : KEYS)
        if (const char* sequence = capability(k.name)) decoder.add_terminal_key(sequence, DecodedKey{true, k.scan});
    if (const char* enter = capability("kent")) decoder.add_terminal_key(enter, DecodedKey{false, '\r'});
}

FILE* tputs_target = nullptr;
int put_to_target(int c) { return fputc(c, tputs_target); }

}  // namespace

void prepare_locale() {
    static bool done = false;
    if (done) return;
    done = true;
    if (!setlocale(LC_CTYPE, "")) setlocale(LC_CTYPE, "C");
}

TerminalView::TerminalView(FILE* out, FILE* in, const char* type) {
    // The locale matters only to the terminal: set it when a terminal view is first made, not at
    // every start.
    static const bool locale_ready = (prepare_locale(), true);
    (void)locale_ready;
    const char* name = type ? type : getenv("TERM");
    const std::string named = std::string("the terminal type '") + (name ? name : "") + "'";
    if (!name || !*name) throw TerminalError("no terminal type is set (TERM)");
    screen_ = newterm(type, out, in);
    if (!screen_) throw TerminalError("cannot use " + named);
    set_term(screen_);
    // A terminal that cannot place the cursor (dumb, a printing terminal) cannot hold the view.
    if (!capability("cup")) {
        endwin();
        delscreen(screen_);
        screen_ = nullptr;
        throw TerminalError(named + " cannot address the cursor");
    }
    out_ = out;
    alternate_screen_ = capability("smcup") != nullptr;
    utf8_ = strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    shown_ = true;
    note_screen_active(true);
    cbreak();
    noecho();
    nonl();
    // The view decodes the keys' sequences itself, whole (term/key_decoder.h).
    keypad(stdscr, FALSE);
    meta(stdscr, TRUE);
    add_terminfo_keys(decoder_);
    intrflush(stdscr, FALSE);
    scrollok(stdscr, FALSE);
    leaveok(stdscr, FALSE);
    // Ctrl-S and Ctrl-Q are keys like the other control letters, not flow control.
    struct termios mode;
    if (isatty(fileno(in)) && tcgetattr(fileno(in), &mode) == 0) {
        mode.c_iflag &= static_cast<tcflag_t>(~(IXON | IXOFF));
        tcsetattr(fileno(in), TCSANOW, &mode);
        def_prog_mode();
    }
    if (has_colors() && start_color() == OK) {
        if (COLORS >= 16 && COLOR_PAIRS > 16 * 8) {
            use_default_colors();   // pair 0 is the terminal's own: resetting to it costs fewer bytes
            colours_ = Colours::Sixteen;
            for (int bg = 0; bg < 8; ++bg)
                for (int fg = 0; fg < 16; ++fg)
                    init_pair(static_cast<short>(1 + bg * 16 + fg),
                              static_cast<short>(PC_TO_CURSES[fg & 7] + (fg & 8)), PC_TO_CURSES[bg]);
        } else if (COLORS >= 8 && COLOR_PAIRS >= 8 * 8) {
            // TERM=xterm, linux, screen, ansi, rxvt: exactly 64 pairs, pair 0 among them.
            colours_ = Colours::Eight;
            assume_default_colors(COLOR_WHITE, COLOR_BLACK);
            for (int bg = 0; bg < 8; ++bg)
                for (int fg = 0; fg < 8; ++fg)
                    if (short pair = eight_pair(fg, bg)) init_pair(pair, PC_TO_CURSES[fg], PC_TO_CURSES[bg]);
        }
    }
    caps_ = detect_picture_caps(has_colors() ? COLORS : 0);
    caps_.ascii = !utf8_;
    struct winsize size {};
    if (ioctl(fileno(out), TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0 && size.ws_xpixel > 0 &&
        size.ws_ypixel > 0) {
        caps_.cell_width = size.ws_xpixel / size.ws_col;
        caps_.cell_height = size.ws_ypixel / size.ws_row;
    }
    const char* term = type ? type : getenv("TERM");
    title_usable_ = term && *term && !starts_with(term, "linux") && !starts_with(term, "vt") &&
                    !starts_with(term, "dumb") && !starts_with(term, "cons");
}

TerminalView::~TerminalView() {
    leave();
    delscreen(screen_);
}

void TerminalView::write_raw(const std::string& bytes) {
    if (bytes.empty()) return;
    fwrite(bytes.data(), 1, bytes.size(), out_);
    fflush(out_);
}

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

// Nothing of the graphics view counts as on the terminal any more: the next show draws it all.
void TerminalView::forget_graphics_drawn() {
    symbols_ = SymbolFrame{};
    status_drawn_.clear();
    text_drawn_.clear();
}

void TerminalView::leave_graphics() {
    if (!graphics_) return;
    if (image_shown_ && caps_.protocol == PictureProtocol::Kitty) write_raw("\x1b_Ga=d\x1b\\");
    graphics_ = false;
    image_shown_ = false;
    forget_graphics_drawn();
    drawn_.assign(drawn_.size(), NOT_DRAWN);
    repaint_ = true;
    cursor_mode_ = -1;
}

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
    // Without an alternate screen the view's cells would stay under the line output: clear them.
    if (!alternate_screen_) {
        if (const char* clear = capability("clear")) {
            tputs_target = out_;
            tputs(clear, 1, put_to_target);
            fflush(out_);
        }
    }
    shown_ = false;
    repaint_ = true;
    note_screen_active(false);
}

TerminalView::Style TerminalView::style(uint8_t attribute, bool mono) const {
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
            return {attrs | ((fg & 8) ? A_BOLD : 0u), eight_pair(fg & 7, bg)};
        case Colours::None:
            break;
    }
    // No colours (vt100): a light background (green, cyan, brown, light grey: the menu's focused
    // item, bars, dialogs' buttons) is reverse video, a dark one plain, so that the focus shows
    // as more than a change of weight.
    if (bg == 2 || bg == 3 || bg == 6 || bg == 7) attrs |= A_REVERSE;
    if (fg & 8) attrs |= A_BOLD;
    return {attrs, 0};
}

void TerminalView::put_text(int row, int column, const char* text, uint8_t attribute) {
    if (row < 0 || row >= lines_) return;
    for (int i = 0; text[i] && column + i < cols_; ++i)
        if (column + i >= 0)
            frame_[static_cast<size_t>(row * cols_ + column + i)] =
                static_cast<uint8_t>(text[i]) | static_cast<uint32_t>(attribute) << 8;
}

void TerminalView::compose(const TextScreen& s, int lines, int cols, const std::string& status) {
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
        centred(top + 1, "OGXMODE needs 80 x 24 or more:");
        centred(top + 2, "80 x 25 shows its whole screen, 80 x 24 24 of its 25 rows.");
        centred(top + 3, "Enlarge the terminal; keys still reach the program.");
        return;
    }
    if (!s.text) {
        snprintf(line, sizeof line, "Video mode %02Xh is a graphics mode: the terminal shows text modes only.",
                 s.mode);
        centred(lines / 2 - 1, line);
        centred(lines / 2 + 1, "(ogxsim screen --png FILE saves the picture.)");
        return;
    }
    if (s.rows == lines + 1 && s.columns <= cols) {
        if (!status.empty()) set_title(status);
        compose_following(s, lines, cols);
        return;
    }
    const bool cropped = s.columns > cols || s.rows > lines;
    const int shown_rows = std::min(s.rows, cropped ? lines - 1 : lines);
    const int shown_cols = std::min(s.columns, cols);
    for (int r = 0; r < shown_rows; ++r)
        for (int c = 0; c < shown_cols; ++c)
            frame_[static_cast<size_t>(r * cols + c)] = cell_value(s.cell(r, c), s.mono);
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
        notice.resize(static_cast<size_t>(std::max<int>(static_cast<int>(notice.size()), shown_cols)), ' ');
        put_text(shown_rows, 0, notice.c_str(), NOTICE);
    }
    if (s.cursor_visible && s.cursor_row < shown_rows && s.cursor_column < shown_cols) {
        cursor_row_ = s.cursor_row;
        cursor_column_ = s.cursor_column;
    }
}

// A screen one row taller than the terminal (25 rows on the common 80 x 24): all rows but one,
// following what matters - the cursor, else a change in the first or the last row only - and
// keeping the choice otherwise (at first the title row is the one hidden). The row next to the
// hidden one carries an arrow towards it.
void TerminalView::compose_following(const TextScreen& s, int lines, int cols) {
    // A ticking number (the clock of the status field) is no change that matters: only cells that
    // changed otherwise count.
    auto digit = [](uint16_t cell) { return (cell & 0xFF) >= '0' && (cell & 0xFF) <= '9'; };
    auto row_changed = [&](int row) {
        if (previous_.size() != s.cells.size()) return false;
        for (int c = 0; c < s.columns; ++c) {
            const uint16_t before = previous_[static_cast<size_t>(row * s.columns + c)], now = s.cell(row, c);
            if (before != now && !(digit(before) && digit(now) && (before >> 8) == (now >> 8))) return true;
        }
        return false;
    };
    int target = -1;
    if (s.cursor_visible) {
        target = s.cursor_row;
    } else {
        const bool first = row_changed(0), last = row_changed(s.rows - 1);
        if (first != last) target = first ? 0 : s.rows - 1;
    }
    if (target == 0) follow_top_ = 0;
    else if (target == s.rows - 1) follow_top_ = 1;
    previous_ = s.cells;
    const int top = follow_top_;
    for (int r = 0; r < lines; ++r)
        for (int c = 0; c < s.columns && c < cols; ++c)
            frame_[static_cast<size_t>(r * cols + c)] = cell_value(s.cell(r + top, c), s.mono);
    // 1Eh and 1Fh: the code page's triangles up and down.
    const char mark[2] = {static_cast<char>(top ? 0x1E : 0x1F), 0};
    put_text(top ? 0 : lines - 1, std::min(s.columns, cols) - 1, mark, NOTICE);
    if (s.cursor_visible && s.cursor_row >= top && s.cursor_row < top + lines) {
        cursor_row_ = s.cursor_row - top;
        cursor_column_ = s.cursor_column;
    }
}

void TerminalView::draw_cell(int row, int column, uint32_t value) {
    const uint8_t character = static_cast<uint8_t>(value & 0xFF);
    const Style st = style(static_cast<uint8_t>(value >> 8), (value & MONO_CELL) != 0);
    if (!utf8_) {
        mvwaddch(stdscr, row, column, narrow_character(character) | st.attrs | COLOR_PAIR(st.pair));
        return;
    }
    wchar_t text[2] = {character ? static_cast<wchar_t>(sim::cp437_to_unicode[character]) : L' ', 0};
    cchar_t cc;
    setcchar(&cc, text, st.attrs, st.pair, nullptr);
    mvwadd_wch(stdscr, row, column, &cc);   // ERR in the last cell only means "cannot advance"
}

bool TerminalView::track_size() {
    if (!shown_) {
        shown_ = true;
        note_screen_active(true);
    }
    if (LINES == lines_ && COLS == cols_) return false;
    lines_ = LINES;
    cols_ = COLS;
    // Once: ask the terminal to grow to 80 x 25 (the xterm window operation; others ignore it).
    if ((lines_ < 25 || cols_ < MIN_COLS) && !grow_asked_) {
        grow_asked_ = true;
        fprintf(out_, "\033[8;%d;%dt", std::max(lines_, 25), std::max(cols_, MIN_COLS));
        fflush(out_);
    }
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
    if (repaint_) {
        clearok(curscr, TRUE);
        repaint_ = false;
    }
    wrefresh(stdscr);
}

void TerminalView::show_graphics(const GraphicsScreen& g) {
    set_term(screen_);
    track_size();
    if (lines_ < MIN_LINES || cols_ < MIN_COLS) {
        TextScreen none;
        none.text = false;
        show(none);
        return;
    }
    std::string out;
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
        forget_graphics_drawn();
        picture_rows_ = picture_columns_ = 0;
    }
    // The text found in the picture, as much as leaves the picture two thirds of the rows.
    std::vector<std::string> lettering;
    if (g.picture) {
        const int spare = (lines_ - 1) - ((lines_ - 1) * 2 + 2) / 3;
        lettering = g.text;
        if (static_cast<int>(lettering.size()) > spare)
            lettering.erase(std::remove(lettering.begin(), lettering.end(), std::string()), lettering.end());
        if (static_cast<int>(lettering.size()) > spare) lettering.resize(static_cast<size_t>(std::max(spare, 0)));
    }
    // The 4:3 screen, as large as fits above the text and the status line.
    const double cell_ratio = caps_.cell_width > 0 && caps_.cell_height > 0
                                  ? static_cast<double>(caps_.cell_height) / caps_.cell_width
                                  : 2.0;
    const int room = lines_ - 1 - static_cast<int>(lettering.size());
    int rows = room;
    int columns = static_cast<int>(rows * cell_ratio * SCREEN_ASPECT + 0.5);
    if (columns > cols_) {
        columns = cols_;
        rows = std::min(room, static_cast<int>(columns / (cell_ratio * SCREEN_ASPECT) + 0.5));
    }
    const int top = (room - rows) / 2, left = (cols_ - columns) / 2;
    if (rows != picture_rows_ || columns != picture_columns_ || top != picture_top_ || left != picture_left_) {
        if (picture_rows_ || picture_columns_) out += "\x1b[0m\x1b[2J";
        picture_rows_ = rows;
        picture_columns_ = columns;
        picture_top_ = top;
        picture_left_ = left;
        forget_graphics_drawn();
    }
    if (caps_.ask_terminal_database) {
        caps_.protocol = terminal_database_protocol();
        caps_.ask_terminal_database = false;
    }
    // Without the picture library, the screen says so where the picture would be.
    std::string unavailable;
    std::vector<std::string> notice_lines;
    if (g.picture && !pictures_available(unavailable)) {
        notice_lines = {"Graphics modes are drawn by libchafa,", "which cannot be loaded:"};
        for (size_t from = 0; from < unavailable.size();) {   // the loader's words, a part a line
            const size_t to = std::min(unavailable.find(": ", from), unavailable.size());
            notice_lines.push_back(unavailable.substr(from, to - from));
            from = to + 2;
        }
    }
    const bool picture = g.picture && notice_lines.empty();
    if (picture && caps_.protocol != PictureProtocol::Symbols) {
        out += image_output(*g.picture, columns, rows, top, left, caps_);
        image_shown_ = true;
        symbols_ = SymbolFrame{};
    } else {
        SymbolFrame frame = picture ? render_symbols(*g.picture, columns, rows, caps_.colours, caps_.ascii)
                                    : text_frame(columns, rows, g.picture ? notice_lines : g.notice, caps_.colours);
        if (image_shown_) {
            if (caps_.protocol == PictureProtocol::Kitty) out += "\x1b_Ga=d\x1b\\";
            image_shown_ = false;
            symbols_ = SymbolFrame{};
        }
        out += symbol_update(symbols_.cells.empty() ? nullptr : &symbols_, frame, top, left, caps_.colours);
        symbols_ = std::move(frame);
    }
    if (lettering != text_drawn_) {
        // Rows below the picture, from its left edge or as far left as the longest line needs;
        // each written whole (the last column stays empty).
        size_t longest = 0;
        for (const std::string& line : lettering) longest = std::max(longest, line.size());
        const int text_left = std::max(0, std::min(left, cols_ - 1 - static_cast<int>(longest)));
        for (size_t i = 0; i < std::max(lettering.size(), text_drawn_.size()); ++i) {
            char move[40];
            snprintf(move, sizeof move, "\x1b[%d;%dH\x1b[0m", top + rows + 1 + static_cast<int>(i), text_left + 1);
            out += move;
            if (i < lettering.size()) out += lettering[i].substr(0, static_cast<size_t>(std::max(cols_ - 1 - text_left, 0)));
            out += "\x1b[K";
        }
        text_drawn_ = lettering;
    }
    if (g.status != status_drawn_) {
        // The last column stays empty: writing it could scroll the terminal.
        std::string text = g.status.substr(0, static_cast<size_t>(cols_ - 1));
        char move[40];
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
    using Clock = std::chrono::steady_clock;
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
    for (;;) {
        DecodedKey key;
        if (decoder_.next(key)) {
            function_key = key.extended;
            code = key.extended ? PC_EXTENDED | static_cast<int>(key.code) : static_cast<int>(key.code);
            return true;
        }
        // An ESC or a sequence begun waits for its rest, up to its own limit, even past the
        // caller's timeout (a poll aside): the key is only known once it is whole.
        int wait = timeout_ms < 0 ? -1
                                  : static_cast<int>(std::max<int64_t>(
                                        0, std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now())
                                               .count()));
        if (decoder_.pending() && timeout_ms != 0) {
            const int limit = decoder_.lone_escape() ? LONE_ESCAPE_MS : SEQUENCE_MS;
            wait = static_cast<int>(std::max<int64_t>(
                0, limit - std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - pending_since_).count()));
        }
        wtimeout(stdscr, wait);
        wint_t ch = 0;
        const int result = wget_wch(stdscr, &ch);
        if (result == ERR) {
            if (!decoder_.pending()) return false;
            const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - pending_since_);
            if (waited.count() >= (decoder_.lone_escape() ? LONE_ESCAPE_MS : SEQUENCE_MS)) {
                decoder_.expire();
                continue;
            }
            if (timeout_ms == 0) return false;   // a poll: the rest may come by the next call
            continue;
        }
        if (result == KEY_CODE_YES) {
            if (ch == KEY_RESIZE) {
                lines_ = cols_ = 0;   // the next show() draws everything
                code = KEY_RESIZE;
                function_key = true;
                return true;
            }
            continue;   // keypad is off: no other function keys come from ncurses
        }
        const bool was_pending = decoder_.pending();
        decoder_.feed(static_cast<char32_t>(ch));
        if (decoder_.pending() && (!was_pending || decoder_.lone_escape())) pending_since_ = Clock::now();
    }
}

}  // namespace term
