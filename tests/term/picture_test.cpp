// Pictures as symbols, without a terminal: what each cell shows, and the output that updates them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "term/picture.h"

namespace {

// The colour a symbol cell shows in its top and bottom half (the block symbols chafa may choose
// for a cell split across the middle, a blank, a full block).
struct Halves { uint32_t top, bottom; };
bool halves(const term::SymbolCell& c, Halves& out) {
    switch (c.symbol) {
        case ' ': out = {c.bg, c.bg}; return true;
        case 0x2588: out = {c.fg, c.fg}; return true;      // full block
        case 0x2580: out = {c.fg, c.bg}; return true;      // upper half
        case 0x2584: out = {c.bg, c.fg}; return true;      // lower half
    }
    return false;
}

sim::Picture fixture() {
    // 32 x 16: left half white over blue, right half red.
    sim::Picture p(32, 16);
    for (unsigned y = 0; y < 16; ++y)
        for (unsigned x = 0; x < 32; ++x) {
            if (x >= 16) p.set(x, y, 255, 0, 0);
            else if (y < 8) p.set(x, y, 255, 255, 255);
            else p.set(x, y, 0, 0, 255);
        }
    return p;
}

TEST(SymbolPicture, CellsShowTheFixtureFrame) {
    const term::SymbolFrame f = term::render_symbols(fixture(), 2, 1, term::SymbolColours::Direct);
    ASSERT_EQ(f.columns, 2);
    ASSERT_EQ(f.rows, 1);
    Halves left{}, right{};
    ASSERT_TRUE(halves(f.at(0, 0), left)) << std::hex << f.at(0, 0).symbol;
    ASSERT_TRUE(halves(f.at(0, 1), right)) << std::hex << f.at(0, 1).symbol;
    EXPECT_EQ(left.top, 0xFFFFFFu);
    EXPECT_EQ(left.bottom, 0x0000FFu);
    EXPECT_EQ(right.top, 0xFF0000u);
    EXPECT_EQ(right.bottom, 0xFF0000u);

    // In the 256-colour palette: white 231, blue 21, red 196 of the colour cube.
    const term::SymbolFrame p = term::render_symbols(fixture(), 2, 1, term::SymbolColours::Palette256);
    ASSERT_TRUE(halves(p.at(0, 0), left));
    ASSERT_TRUE(halves(p.at(0, 1), right));
    EXPECT_EQ(left.top, 231u);
    EXPECT_EQ(left.bottom, 21u);
    EXPECT_EQ(right.top, 196u);
}

// A one-pixel white frame inside an 800 x 600 picture (as the monitor's view places the pattern
// inside its border) stays a line of cells on each side at every size and colour depth: eight
// colours have no grey for a line averaged into black.
TEST(SymbolPicture, AOnePixelFrameStaysVisible) {
    sim::Picture p(800, 600);
    for (unsigned x = 40; x < 760; ++x) p.set(x, 30, 255, 255, 255), p.set(x, 569, 255, 255, 255);
    for (unsigned y = 30; y < 570; ++y) p.set(40, y, 255, 255, 255), p.set(759, y, 255, 255, 255);
    using C = term::SymbolColours;
    for (C colours : {C::Palette8, C::Palette16, C::Palette256, C::Direct}) {
        const uint32_t black = colours == C::Palette256 ? 16 : 0;
        for (auto [columns, rows] : {std::pair{64, 23}, {40, 15}, {96, 36}, {110, 41}, {170, 63}}) {
            const term::SymbolFrame f = term::render_symbols(p, columns, rows, colours);
            auto inked = [&](int r, int c) {
                const term::SymbolCell& cell = f.at(r, c);
                return (cell.symbol != ' ' && cell.fg != black) || cell.bg != black;
            };
            // The most inked row near the top and the bottom, column near the left and the right.
            int top = 0, bottom = 0, left = 0, right = 0;
            for (int band = 0; band < rows / 4; ++band) {
                int t = 0, b = 0;
                for (int c = 0; c < columns; ++c) t += inked(band, c), b += inked(rows - 1 - band, c);
                top = std::max(top, t), bottom = std::max(bottom, b);
            }
            for (int band = 0; band < columns / 4; ++band) {
                int l = 0, r = 0;
                for (int row = 0; row < rows; ++row) l += inked(row, band), r += inked(row, columns - 1 - band);
                left = std::max(left, l), right = std::max(right, r);
            }
            const std::string where = std::to_string(columns) + " x " + std::to_string(rows) + ", colours " +
                                      std::to_string(static_cast<int>(colours));
            EXPECT_GE(top, columns * 88 / 100) << where;
            EXPECT_GE(bottom, columns * 88 / 100) << where;
            EXPECT_GE(left, rows * 88 / 100) << where;
            EXPECT_GE(right, rows * 88 / 100) << where;
        }
    }
}

TEST(SymbolPicture, UpdatesWriteOnlyChangedCells) {
    const term::SymbolFrame a = term::render_symbols(fixture(), 2, 1, term::SymbolColours::Direct);
    // From unknown contents: every cell, placed at the frame's corner (row 3, column 5), colours
    // in direct RGB, attributes reset at the end.
    const std::string all = term::symbol_update(nullptr, a, 2, 4, term::SymbolColours::Direct);
    EXPECT_EQ(all.rfind("\x1b[3;5H", 0), 0u) << all;
    EXPECT_NE(all.find("2;255;0;0"), std::string::npos) << all;
    EXPECT_EQ(all.substr(all.size() - 4), "\x1b[0m");
    // Nothing changed: nothing written.
    EXPECT_EQ(term::symbol_update(&a, a, 2, 4, term::SymbolColours::Direct), "");
    // One cell changed: one cursor move to it, one symbol.
    term::SymbolFrame b = a;
    b.at(0, 1) = term::SymbolCell{' ', 0, 0x00FF00};
    const std::string one = term::symbol_update(&a, b, 2, 4, term::SymbolColours::Direct);
    EXPECT_EQ(one, "\x1b[3;6H\x1b[38;2;0;0;0;48;2;0;255;0m \x1b[0m");
    // Two changes far apart on a row: the cursor moves forward between them; a short gap of cells
    // in the current colours is written again instead.
    term::SymbolFrame row;
    row.columns = 12;
    row.rows = 1;
    row.cells.assign(12, term::SymbolCell{' ', 0, 0});
    row.at(0, 10).bg = 0x0000FF;   // unchanged, in the colours of its changed neighbours
    term::SymbolFrame changed = row;
    changed.at(0, 0).bg = changed.at(0, 9).bg = changed.at(0, 11).bg = 0x0000FF;
    EXPECT_EQ(term::symbol_update(&row, changed, 0, 0, term::SymbolColours::Direct),
              "\x1b[1;1H\x1b[38;2;0;0;0;48;2;0;0;255m \x1b[8C   \x1b[0m");
    // Another size: drawn whole.
    const term::SymbolFrame c = term::render_symbols(fixture(), 4, 1, term::SymbolColours::Direct);
    EXPECT_EQ(term::symbol_update(&a, c, 0, 0, term::SymbolColours::Direct).rfind("\x1b[1;1H", 0), 0u);
}

TEST(SymbolPicture, NoticeFrameIsBlankButForItsText) {
    const term::SymbolFrame f = term::text_frame(20, 6, {"OUT OF RANGE", "91.2 kHz  85.0 Hz"},
                                                 term::SymbolColours::Palette16);
    std::string rows[6];
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 20; ++c) {
            rows[r] += static_cast<char>(f.at(r, c).symbol);
            EXPECT_EQ(f.at(r, c).bg, 0u);
        }
    EXPECT_EQ(rows[1], "    OUT OF RANGE    ");
    EXPECT_EQ(rows[3], " 91.2 kHz  85.0 Hz  ");
    EXPECT_EQ(rows[0], std::string(20, ' '));
}

}  // namespace

namespace {

TEST(ImagePicture, ProtocolsWrapThePictureInTheirSequences) {
    term::PictureCaps caps;
    caps.cell_width = 8;
    caps.cell_height = 16;
    struct Case { term::PictureProtocol protocol; const char* begins; };
    for (const Case c : {Case{term::PictureProtocol::Sixels, "\x1bP"}, Case{term::PictureProtocol::Kitty, "\x1b_G"},
                         Case{term::PictureProtocol::Iterm2, "\x1b]1337;File="}}) {
        caps.protocol = c.protocol;
        const std::string out = term::image_output(fixture(), 4, 2, 1, 2, caps);
        // Placed at row 2, column 3, then the image.
        EXPECT_EQ(out.rfind("\x1b[2;3H", 0), 0u) << static_cast<int>(c.protocol);
        EXPECT_NE(out.find(c.begins), std::string::npos) << static_cast<int>(c.protocol);
    }
}

}  // namespace

namespace {

// The environment of one case; every variable the choice reads is set or unset, and put back after.
class Environment {
public:
    Environment() {
        for (const char* name : NAMES) {
            const char* v = std::getenv(name);
            saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
            unsetenv(name);
        }
    }
    ~Environment() {
        for (const auto& [name, value] : saved_) {
            if (value) setenv(name, value->c_str(), 1);
            else unsetenv(name);
        }
    }
    static void set(const char* name, const char* value) {
        if (value) setenv(name, value, 1);
    }
    static constexpr const char* NAMES[] = {"OGXMODE_PICTURE", "COLORTERM", "TMUX", "STY", "TERM",
                                            "KITTY_WINDOW_ID", "TERM_PROGRAM", "VTE_VERSION"};

private:
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST(PictureCaps, ChosenProtocolThenMultiplexerThenTerminal) {
    // The terminal database (in the picture library, loaded on first use) is asked only when
    // neither a choice nor a multiplexer settles the protocol, and only once a picture is shown.
    using P = term::PictureProtocol;
    struct Case { const char* picture; const char* tmux; const char* term; P expected; bool database; };
    for (const Case c : {
             Case{"kitty", nullptr, "xterm", P::Kitty, false},                 // the choice wins ...
             Case{"sixels", "/tmp/tmux-0/default,1,0", "tmux-256color", P::Sixels, false},   // ... inside tmux too
             Case{"iterm2", nullptr, "xterm-kitty", P::Iterm2, false},
             Case{"symbols", nullptr, "xterm-kitty", P::Symbols, false},
             Case{"pictures", nullptr, "xterm-kitty", P::Symbols, false},      // unknown: symbols, no guess
             Case{nullptr, "/tmp/tmux-0/default,1,0", "xterm-kitty", P::Symbols, false},   // tmux passes no images
             Case{nullptr, nullptr, "screen", P::Symbols, false},
             Case{nullptr, nullptr, "xterm-kitty", P::Kitty, true},            // the terminal's own kind
             Case{nullptr, nullptr, "xterm", P::Symbols, true},
         }) {
        Environment env;
        Environment::set("OGXMODE_PICTURE", c.picture);
        Environment::set("TMUX", c.tmux);
        Environment::set("TERM", c.term);
        if (c.term && std::string(c.term) == "xterm-kitty") Environment::set("KITTY_WINDOW_ID", "1");
        term::PictureCaps caps = term::detect_picture_caps(256);
        const std::string what = std::string(c.picture ? c.picture : "-") + " " + (c.tmux ? "tmux " : "") + c.term;
        EXPECT_EQ(caps.ask_terminal_database, c.database) << what;
        if (caps.ask_terminal_database) caps.protocol = term::terminal_database_protocol();
        EXPECT_EQ(caps.protocol, c.expected) << what;
    }
}

TEST(PictureCaps, ColoursFromColortermElseTheTerminalDescription) {
    using C = term::SymbolColours;
    struct Case { const char* colorterm; int colours; C expected; };
    for (const Case c : {Case{"truecolor", 8, C::Direct}, Case{"24bit", 256, C::Direct},
                         Case{"yes", 256, C::Palette256}, Case{nullptr, 256, C::Palette256},
                         Case{nullptr, 88, C::Palette16}, Case{nullptr, 16, C::Palette16},
                         Case{nullptr, 8, C::Palette8}}) {
        Environment env;
        Environment::set("TERM", "xterm");
        Environment::set("COLORTERM", c.colorterm);
        EXPECT_EQ(term::detect_picture_caps(c.colours).colours, c.expected)
            << (c.colorterm ? c.colorterm : "-") << " " << c.colours;
    }
}

}  // namespace
