// Pictures on a terminal through libchafa.
#include "term/picture.h"

#include <chafa.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "sim/machine/shared_library.h"

// The process environment, handed whole to libchafa's terminal detection so it can read TERM and
// the terminal's own variables.
extern char** environ;

namespace term {
namespace {

// libchafa (and the GLib it brings) is opened when the first picture is made: a run that shows no
// graphics mode never loads it.
struct ChafaFunctions {
    // Each member has the exact type of the libchafa or GLib function of the same name (taken by
    // decltype from the header), so a call through it checks arguments as a direct call would;
    // each stays null until load_chafa binds it.
    decltype(&::chafa_canvas_config_new) chafa_canvas_config_new = nullptr;
    decltype(&::chafa_canvas_config_set_canvas_mode) chafa_canvas_config_set_canvas_mode = nullptr;
    decltype(&::chafa_canvas_config_set_cell_geometry) chafa_canvas_config_set_cell_geometry = nullptr;
    decltype(&::chafa_canvas_config_set_dither_mode) chafa_canvas_config_set_dither_mode = nullptr;
    decltype(&::chafa_canvas_config_set_geometry) chafa_canvas_config_set_geometry = nullptr;
    decltype(&::chafa_canvas_config_set_pixel_mode) chafa_canvas_config_set_pixel_mode = nullptr;
    decltype(&::chafa_canvas_config_set_preprocessing_enabled) chafa_canvas_config_set_preprocessing_enabled = nullptr;
    decltype(&::chafa_canvas_config_set_symbol_map) chafa_canvas_config_set_symbol_map = nullptr;
    decltype(&::chafa_canvas_config_unref) chafa_canvas_config_unref = nullptr;
    decltype(&::chafa_canvas_draw_all_pixels) chafa_canvas_draw_all_pixels = nullptr;
    decltype(&::chafa_canvas_get_char_at) chafa_canvas_get_char_at = nullptr;
    decltype(&::chafa_canvas_get_colors_at) chafa_canvas_get_colors_at = nullptr;
    decltype(&::chafa_canvas_get_raw_colors_at) chafa_canvas_get_raw_colors_at = nullptr;
    decltype(&::chafa_canvas_new) chafa_canvas_new = nullptr;
    decltype(&::chafa_canvas_print) chafa_canvas_print = nullptr;
    decltype(&::chafa_canvas_unref) chafa_canvas_unref = nullptr;
    decltype(&::chafa_symbol_map_add_by_tags) chafa_symbol_map_add_by_tags = nullptr;
    decltype(&::chafa_symbol_map_new) chafa_symbol_map_new = nullptr;
    decltype(&::chafa_symbol_map_unref) chafa_symbol_map_unref = nullptr;
    decltype(&::chafa_term_db_detect) chafa_term_db_detect = nullptr;
    decltype(&::chafa_term_db_get_default) chafa_term_db_get_default = nullptr;
    decltype(&::chafa_term_db_get_fallback_info) chafa_term_db_get_fallback_info = nullptr;
    decltype(&::chafa_term_info_have_seq) chafa_term_info_have_seq = nullptr;
    decltype(&::chafa_term_info_supplement) chafa_term_info_supplement = nullptr;
    decltype(&::chafa_term_info_unref) chafa_term_info_unref = nullptr;
    // Bound through the same library handle as the chafa functions; it frees the GString that
    // chafa_canvas_print returns in image_output.
    decltype(&::g_string_free) g_string_free = nullptr;
};

// Filled in one assignment, and only when every symbol was bound, so it holds either a complete
// set or all nulls; callers go through load_chafa before touching it.
ChafaFunctions g_chafa;

// Opens the library once; false, with the reason, when it cannot be used.
bool load_chafa(std::string& why) {
    // Static: the outcome of the first attempt, success or failure, is kept for the whole run, and
    // later calls never try to open the library again.
    static std::string failure;
    static bool tried = false;
    if (!tried) {
        tried = true;
        sim::SharedLibrary library;
        // Symbols are bound into a local set first, so a failure partway leaves g_chafa untouched.
        ChafaFunctions f;
        std::string error;
        bool ok = library.open(OGX_CHAFA_SONAME, error);
        // The && chain stops at the first failing step; error then holds the reason from that step
        // and the remaining binds are skipped.
        ok = ok && library.bind(f.chafa_canvas_config_new, "chafa_canvas_config_new", error);
        ok = ok && library.bind(f.chafa_canvas_config_set_canvas_mode, "chafa_canvas_config_set_canvas_mode", error);
        ok = ok && library.bind(f.chafa_canvas_config_set_cell_geometry, "chafa_canvas_config_set_cell_geometry", error);
        ok = ok && library.bind(f.chafa_canvas_config_set_dither_mode, "chafa_canvas_config_set_dither_mode", error);
        ok = ok && library.bind(f.chafa_canvas_config_set_geometry, "chafa_canvas_config_set_geometry", error);
        ok = ok && library.bind(f.chafa_canvas_config_set_pixel_mode, "chafa_canvas_config_set_pixel_mode", error);
        ok = ok && library.bind(f.chafa_canvas_config_set_preprocessing_enabled, "chafa_canvas_config_set_preprocessing_enabled", error);
        ok = ok && library.bind(f.chafa_canvas_config_set_symbol_map, "chafa_canvas_config_set_symbol_map", error);
        ok = ok && library.bind(f.chafa_canvas_config_unref, "chafa_canvas_config_unref", error);
        ok = ok && library.bind(f.chafa_canvas_draw_all_pixels, "chafa_canvas_draw_all_pixels", error);
        ok = ok && library.bind(f.chafa_canvas_get_char_at, "chafa_canvas_get_char_at", error);
        ok = ok && library.bind(f.chafa_canvas_get_colors_at, "chafa_canvas_get_colors_at", error);
        ok = ok && library.bind(f.chafa_canvas_get_raw_colors_at, "chafa_canvas_get_raw_colors_at", error);
        ok = ok && library.bind(f.chafa_canvas_new, "chafa_canvas_new", error);
        ok = ok && library.bind(f.chafa_canvas_print, "chafa_canvas_print", error);
        ok = ok && library.bind(f.chafa_canvas_unref, "chafa_canvas_unref", error);
        ok = ok && library.bind(f.chafa_symbol_map_add_by_tags, "chafa_symbol_map_add_by_tags", error);
        ok = ok && library.bind(f.chafa_symbol_map_new, "chafa_symbol_map_new", error);
        ok = ok && library.bind(f.chafa_symbol_map_unref, "chafa_symbol_map_unref", error);
        ok = ok && library.bind(f.chafa_term_db_detect, "chafa_term_db_detect", error);
        ok = ok && library.bind(f.chafa_term_db_get_default, "chafa_term_db_get_default", error);
        ok = ok && library.bind(f.chafa_term_db_get_fallback_info, "chafa_term_db_get_fallback_info", error);
        ok = ok && library.bind(f.chafa_term_info_have_seq, "chafa_term_info_have_seq", error);
        ok = ok && library.bind(f.chafa_term_info_supplement, "chafa_term_info_supplement", error);
        ok = ok && library.bind(f.chafa_term_info_unref, "chafa_term_info_unref", error);
        ok = ok && library.bind(f.g_string_free, "g_string_free", error);
        if (ok)
            g_chafa = f;
        else
            failure = error;
    }
    // why is overwritten on every call, on success as well as failure, with the reason recorded by
    // the first attempt.
    why = failure;
    return failure.empty();
}

// A null text (an unset variable) gives false. For example, TERM "screen-256color" starts with
// "screen".
bool starts_with(const char* text, const char* prefix) {
    return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Only symbol output uses this; image protocols get a truecolour canvas. The return after the
// switch covers a value outside the enumerators.
ChafaCanvasMode canvas_mode(SymbolColours colours) {
    switch (colours) {
        case SymbolColours::Direct: return CHAFA_CANVAS_MODE_TRUECOLOR;
        case SymbolColours::Palette256: return CHAFA_CANVAS_MODE_INDEXED_240;   // the 240 fixed colours
        case SymbolColours::Palette16: return CHAFA_CANVAS_MODE_INDEXED_16;
        case SymbolColours::Palette8: return CHAFA_CANVAS_MODE_INDEXED_8;
    }
    return CHAFA_CANVAS_MODE_INDEXED_240;
}

// Symbols, and any value outside the enumerators, fall through to symbol output.
ChafaPixelMode pixel_mode(PictureProtocol protocol) {
    switch (protocol) {
        case PictureProtocol::Sixels: return CHAFA_PIXEL_MODE_SIXELS;
        case PictureProtocol::Kitty: return CHAFA_PIXEL_MODE_KITTY;
        case PictureProtocol::Iterm2: return CHAFA_PIXEL_MODE_ITERM2;
        case PictureProtocol::Symbols: break;
    }
    return CHAFA_PIXEL_MODE_SYMBOLS;
}

// A canvas with the picture drawn on it; null for an empty picture or size, or without libchafa.
ChafaCanvas* draw_canvas(const sim::Picture& picture, int columns, int rows, ChafaPixelMode pixels,
                         SymbolColours colours, int cell_width, int cell_height, bool ascii = false) {
    // The reason is dropped here; a library that cannot be loaded simply yields a null canvas.
    std::string why;
    if (picture.width == 0 || picture.height == 0 || columns <= 0 || rows <= 0 || !load_chafa(why)) return nullptr;
    // The config and symbol map are reference-counted: both are released once the canvas has been
    // made from them.
    ChafaCanvasConfig* config = g_chafa.chafa_canvas_config_new();
    g_chafa.chafa_canvas_config_set_geometry(config, columns, rows);
    g_chafa.chafa_canvas_config_set_pixel_mode(config, pixels);
    // With an image protocol the palette choice is ignored and the canvas is always truecolour.
    g_chafa.chafa_canvas_config_set_canvas_mode(config, pixels == CHAFA_PIXEL_MODE_SYMBOLS ? canvas_mode(colours)
                                                                                  : CHAFA_CANVAS_MODE_TRUECOLOR);
    // Set only when both sizes are positive: render_symbols passes 0 and 0 and leaves libchafa's
    // own cell size, while image_output passes the terminal's size or 10 by 20.
    if (cell_width > 0 && cell_height > 0) g_chafa.chafa_canvas_config_set_cell_geometry(config, cell_width, cell_height);
    ChafaSymbolMap* symbols = g_chafa.chafa_symbol_map_new();
    // ascii picks ASCII characters and the space; otherwise block, space and braille symbols are
    // offered.
    g_chafa.chafa_symbol_map_add_by_tags(symbols, ascii ? static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_ASCII |
                                                                               CHAFA_SYMBOL_TAG_SPACE)
                                                : static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_BLOCK |
                                                                               CHAFA_SYMBOL_TAG_SPACE |
                                                                               CHAFA_SYMBOL_TAG_BRAILLE));
    g_chafa.chafa_canvas_config_set_symbol_map(config, symbols);
    // A picture of the simulated screen has flat colours: no dithering, no contrast stretching.
    g_chafa.chafa_canvas_config_set_preprocessing_enabled(config, FALSE);
    g_chafa.chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
    ChafaCanvas* canvas = g_chafa.chafa_canvas_new(config);
    g_chafa.chafa_symbol_map_unref(symbols);
    g_chafa.chafa_canvas_config_unref(config);
    // Pixels are packed RGB, three bytes each with no row padding, so the row stride is width × 3:
    // a 640-pixel-wide picture has rows of 1920 bytes.
    g_chafa.chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGB8, picture.pixels.data(), static_cast<gint>(picture.width),
                                 static_cast<gint>(picture.height), static_cast<gint>(picture.width * 3));
    return canvas;
}

// Encodes one code point as UTF-8 in one to four bytes. For example, 0x2588 (below 0x10000)
// becomes 0xE2 0x96 0x88.
void put_utf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The SGR parameters of one colour (foreground, or background).
void colour_parameters(std::string& out, uint32_t colour, bool background, SymbolColours colours) {
    // The longest text written, "48;2;255;255;255", fits in 32 bytes.
    char text[32];
    // DEFAULT_COLOUR becomes 39 or 49, the terminal's own colours. Direct colour 0x336699 as
    // foreground gives "38;2;51;102;153"; Palette256 index n gives "38;5;n".
    if (colour == DEFAULT_COLOUR) {
        snprintf(text, sizeof text, "%d", background ? 49 : 39);
    } else if (colours == SymbolColours::Direct) {
        snprintf(text, sizeof text, "%d;2;%u;%u;%u", background ? 48 : 38, (colour >> 16) & 0xFF, (colour >> 8) & 0xFF,
                 colour & 0xFF);
    } else if (colours == SymbolColours::Palette256) {
        snprintf(text, sizeof text, "%d;5;%u", background ? 48 : 38, colour & 0xFF);
    } else if (colour < 8) {
        snprintf(text, sizeof text, "%u", (background ? 40 : 30) + colour);
    } else {
        snprintf(text, sizeof text, "%u", (background ? 100 : 90) + (colour & 7));
    }
    out += text;
}

// White and black in the colour kind.
uint32_t white(SymbolColours c) {
    // In the 256-colour palette, 231 and 16 are the white and black of the 6×6×6 colour cube, the
    // same range that the 240-colour canvas draws from.
    return c == SymbolColours::Direct ? 0xFFFFFF : c == SymbolColours::Palette256 ? 231 : c == SymbolColours::Palette8 ? 7 : 15;
}
uint32_t black(SymbolColours c) { return c == SymbolColours::Palette256 ? 16 : 0; }

// Pixels of a symbol cell as libchafa works them.
constexpr unsigned CELL_PIXELS = 8;

// The picture made no larger than columns x rows cells of CELL_PIXELS (libchafa only enlarges it
// then): each new pixel is the pixel of its area that stands out most from its surroundings (the
// mean colour of the area and its neighbours on every side). A one-pixel line (the frame of the
// centering pattern) keeps its full colour instead of being averaged into the background, where a
// palette of eight colours would lose it. Null when the picture is small enough as it is.
std::unique_ptr<sim::Picture> keep_thin_lines(const sim::Picture& picture, int columns, int rows) {
    // The target is CELL_PIXELS per cell: 80 columns by 25 rows give 640 × 200 pixels. Only an
    // exact match skips the work; a smaller picture is enlarged the same way.
    const unsigned w = picture.width, h = picture.height;
    const unsigned width = static_cast<unsigned>(columns) * CELL_PIXELS;
    const unsigned height = static_cast<unsigned>(rows) * CELL_PIXELS;
    if (w == 0 || h == 0 || (width == w && height == h)) return nullptr;
    // Sums of each colour over the rectangles from the top left corner.
    std::vector<uint32_t> sums(static_cast<size_t>(w + 1) * (h + 1) * 3, 0);
    // The table is (w + 1) × (h + 1) entries of three channels. Row 0 and column 0 stay zero, so
    // sum_at(x, y) is the sum over source pixels left of x and above y.
    auto sum_at = [&](unsigned x, unsigned y, int c) -> uint32_t& { return sums[(static_cast<size_t>(y) * (w + 1) + x) * 3 + c]; };
    // Inclusion–exclusion builds each entry from three earlier ones, so any rectangle's sum later
    // costs four lookups.
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                sum_at(x + 1, y + 1, c) = picture.pixels[(static_cast<size_t>(y) * w + x) * 3 + c] + sum_at(x, y + 1, c) +
                                          sum_at(x + 1, y, c) - sum_at(x, y, c);
    // Every output pixel is set below, since each area has at least one source pixel.
    auto out = std::make_unique<sim::Picture>(width, height);
    // Source rows y0 to y1 − 1 per output row. Reducing 400 rows to 200, row 3 gives y0 = 6 and y1
    // = 8. Enlarging 100 rows to 200, the rounding term makes row 3 give y0 = 1 and y1 = 2. For
    // 300 rows to 200, row 1 gives rows 1 and 2, taking in the partly covered row 1.
    for (unsigned y = 0; y < height; ++y) {
        // Enlarged, the area reaches into the next source pixel that it covers in part: a line
        // stays at least one pixel wide wherever it falls.
        const unsigned y0 = y * h / height,
                       y1 = std::min(h, std::max(y0 + 1, ((y + 1) * h + (h < height ? height - 1 : 0)) / height));
        // The neighbourhood reaches one area height beyond each side, clipped to the picture: with
        // y0 = 4 and y1 = 6 it spans rows 2 to 7.
        const unsigned ny0 = y0 >= y1 - y0 ? y0 - (y1 - y0) : 0, ny1 = std::min(h, y1 + (y1 - y0));
        for (unsigned x = 0; x < width; ++x) {
            // The same mapping as for rows, per column.
            const unsigned x0 = x * w / width,
                           x1 = std::min(w, std::max(x0 + 1, ((x + 1) * w + (w < width ? width - 1 : 0)) / width));
            const unsigned nx0 = x0 >= x1 - x0 ? x0 - (x1 - x0) : 0, nx1 = std::min(w, x1 + (x1 - x0));
            // Number of pixels in the neighbourhood; mean holds the neighbourhood's channel sums,
            // not their average.
            const int area = static_cast<int>((ny1 - ny0) * (nx1 - nx0));
            int mean[3];
            // Four lookups in the prefix table give the rectangle's sum for each channel.
            for (int c = 0; c < 3; ++c)
                mean[c] = static_cast<int>(sum_at(nx1, ny1, c) - sum_at(nx0, ny1, c) - sum_at(nx1, ny0, c) +
                                           sum_at(nx0, ny0, c));
            // Starting at −1 takes the first pixel even at distance 0. Strict > keeps the earliest
            // of equally distant pixels. chosen is set before use, since y0 < y1 and x0 < x1
            // always hold.
            int best = -1;
            const uint8_t* chosen = nullptr;
            for (unsigned sy = y0; sy < y1; ++sy)
                for (unsigned sx = x0; sx < x1; ++sx) {
                    const uint8_t* px = &picture.pixels[(static_cast<size_t>(sy) * w + sx) * 3];
                    int distance = 0;
                    // Scaling the pixel by area instead of dividing the sum keeps integer
                    // precision: the result is area times the absolute difference from the true
                    // mean, summed over the three channels.
                    for (int c = 0; c < 3; ++c) distance += std::abs(px[c] * area - mean[c]);
                    if (distance > best) {
                        best = distance;
                        chosen = px;
                    }
                }
            out->set(x, y, chosen[0], chosen[1], chosen[2]);
        }
    }
    return out;
}

}  // namespace

// COLORTERM takes precedence over the terminal description. Otherwise 256 or more colours give
// Palette256, 16 to 255 give Palette16 (88 colours, for example), and anything lower, including a
// negative count, gives Palette8.
PictureCaps detect_picture_caps(int terminal_colours) {
    PictureCaps caps;
    const char* colorterm = std::getenv("COLORTERM");
    if (colorterm && (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0))
        caps.colours = SymbolColours::Direct;
    else if (terminal_colours >= 256)
        caps.colours = SymbolColours::Palette256;
    else if (terminal_colours >= 16)
        caps.colours = SymbolColours::Palette16;
    else
        caps.colours = SymbolColours::Palette8;

    // A non-empty OGXMODE_PICTURE decides alone. Any value other than the three names, "symbols"
    // among them, leaves Symbols, and the database is never asked.
    const char* chosen = std::getenv("OGXMODE_PICTURE");
    if (chosen && *chosen) {
        if (std::strcmp(chosen, "sixels") == 0) caps.protocol = PictureProtocol::Sixels;
        else if (std::strcmp(chosen, "kitty") == 0) caps.protocol = PictureProtocol::Kitty;
        else if (std::strcmp(chosen, "iterm2") == 0) caps.protocol = PictureProtocol::Iterm2;
        return caps;
    }
    const char* term = std::getenv("TERM");
    // Symbols stays and the database is not asked when TMUX or STY is set or TERM begins with tmux
    // or screen.
    if (std::getenv("TMUX") || std::getenv("STY") || starts_with(term, "tmux") || starts_with(term, "screen"))
        return caps;
    // The protocol is left as Symbols for now; the caller resolves it later through
    // terminal_database_protocol.
    caps.ask_terminal_database = true;
    return caps;
}

// Loads libchafa if no picture has done so yet. When the terminal lists several protocols, kitty
// is preferred, then iTerm2, then sixels.
PictureProtocol terminal_database_protocol() {
    std::string why;
    if (!load_chafa(why)) return PictureProtocol::Symbols;
    PictureProtocol protocol = PictureProtocol::Symbols;
    ChafaTermInfo* info = g_chafa.chafa_term_db_detect(g_chafa.chafa_term_db_get_default(), environ);
    if (info) {
        if (g_chafa.chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1))
            protocol = PictureProtocol::Kitty;
        else if (g_chafa.chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_ITERM2_IMAGE))
            protocol = PictureProtocol::Iterm2;
        else if (g_chafa.chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS))
            protocol = PictureProtocol::Sixels;
        g_chafa.chafa_term_info_unref(info);
    }
    return protocol;
}

// The first call is what loads the library; later calls repeat the first outcome.
bool pictures_available(std::string& why) { return load_chafa(why); }

SymbolFrame render_symbols(const sim::Picture& picture, int columns, int rows, SymbolColours colours, bool ascii) {
    SymbolFrame frame;
    // Negative sizes clamp to zero, giving an empty frame.
    frame.columns = columns > 0 ? columns : 0;
    frame.rows = rows > 0 ? rows : 0;
    // The frame is prefilled with black blanks, so an empty picture or a missing libchafa still
    // returns a frame of the requested size.
    frame.cells.assign(static_cast<size_t>(frame.columns * frame.rows), SymbolCell{' ', black(colours), black(colours)});
    // Null when the picture already measures columns × 8 by rows × 8 pixels; the original is then
    // drawn as it is.
    const std::unique_ptr<sim::Picture> reduced = keep_thin_lines(picture, frame.columns, frame.rows);
    ChafaCanvas* canvas = draw_canvas(reduced ? *reduced : picture, frame.columns, frame.rows, CHAFA_PIXEL_MODE_SYMBOLS,
                                      colours, 0, 0, ascii);
    if (!canvas) return frame;
    for (int y = 0; y < frame.rows; ++y)
        for (int x = 0; x < frame.columns; ++x) {
            SymbolCell& cell = frame.at(y, x);
            cell.symbol = g_chafa.chafa_canvas_get_char_at(canvas, x, y);
            gint fg = 0, bg = 0;
            // For direct colour, only the low 24 bits are kept, as 0xRRGGBB.
            if (colours == SymbolColours::Direct) {
                g_chafa.chafa_canvas_get_colors_at(canvas, x, y, &fg, &bg);
                cell.fg = static_cast<uint32_t>(fg) & 0xFFFFFF;
                cell.bg = static_cast<uint32_t>(bg) & 0xFFFFFF;
            } else {
                // For palettes the raw indices are used. Any value outside 0 to 255 becomes
                // DEFAULT_COLOUR, which colour_parameters writes as 39 or 49.
                g_chafa.chafa_canvas_get_raw_colors_at(canvas, x, y, &fg, &bg);
                cell.fg = fg >= 0 && fg < 256 ? static_cast<uint32_t>(fg) : DEFAULT_COLOUR;
                cell.bg = bg >= 0 && bg < 256 ? static_cast<uint32_t>(bg) : DEFAULT_COLOUR;
            }
            // The empty braille pattern shows only its background, as a blank does in one byte.
            if (cell.symbol == 0 || cell.symbol == 0x2800) cell.symbol = ' ';
            if (ascii && cell.symbol >= 0x7F) cell.symbol = ' ';   // never more than 7 bits
        }
    g_chafa.chafa_canvas_unref(canvas);
    return frame;
}

// Text is ASCII: each byte is stored as its own value in the cell.
SymbolFrame text_frame(int columns, int rows, const std::vector<std::string>& lines, SymbolColours colours) {
    SymbolFrame frame;
    frame.columns = columns > 0 ? columns : 0;
    frame.rows = rows > 0 ? rows : 0;
    frame.cells.assign(static_cast<size_t>(frame.columns * frame.rows), SymbolCell{' ', white(colours), black(colours)});
    // Lines go on every other row, the block ending at the middle: 25 rows and 3 lines give rows
    // 9, 11 and 13.
    const int first = frame.rows / 2 - static_cast<int>(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        const int row = first + 2 * static_cast<int>(i);
        // Lines that fall off the frame are skipped; characters past the right edge are cut off.
        if (row < 0 || row >= frame.rows) continue;
        const int length = static_cast<int>(lines[i].size());
        // Centred: 80 columns and a 10-character line give left = 35; a line as wide as the frame
        // or wider starts at column 0.
        const int left = length < frame.columns ? (frame.columns - length) / 2 : 0;
        for (int c = 0; c < length && left + c < frame.columns; ++c)
            frame.at(row, left + c).symbol = static_cast<uint8_t>(lines[i][static_cast<size_t>(c)]);
    }
    return frame;
}

std::string symbol_update(const SymbolFrame* before, const SymbolFrame& after, int top, int left,
                          SymbolColours colours) {
    // A previous frame of another size cannot be compared cell by cell, so every cell is written
    // as for unknown contents.
    if (before && (before->columns != after.columns || before->rows != after.rows)) before = nullptr;
    std::string out;
    // fg and bg mirror the colours the terminal holds after what has been written so far. Until
    // the first SGR they mean nothing, so the first written cell always sets both.
    bool coloured = false;
    uint32_t fg = 0, bg = 0;
    for (int y = 0; y < after.rows; ++y) {
        // Reset on every row, so the first changed cell of a row always gets an absolute move.
        int cursor = -1;   // column the terminal's cursor is at on this row, -1 unknown
        for (int x = 0; x < after.columns; ++x) {
            const SymbolCell& cell = after.at(y, x);
            if (before && before->at(y, x) == cell) continue;
            // The gap loop stops as soon as a cell would need another colour or the text outgrows
            // the move sequence. For a gap of 2, "\x1b[2C" is 4 bytes and two same-coloured blanks
            // are 2, so the blanks are written. For a gap of 5 ASCII cells, the text reaches 5
            // bytes against 4, so the cursor is moved.
            if (cursor >= 0 && cursor < x && coloured) {
                // Further along the row: the unchanged cells between written again where that is
                // shorter than a cursor move and needs no colour change, else the cursor moved on.
                char forward[16];
                snprintf(forward, sizeof forward, "\x1b[%dC", x - cursor);
                std::string gap;
                bool same_colours = true;
                for (int g = cursor; g < x && same_colours && gap.size() <= std::strlen(forward); ++g) {
                    const SymbolCell& c = after.at(y, g);
                    same_colours = c.bg == bg && (c.symbol == ' ' || c.fg == fg);
                    put_utf8(gap, c.symbol);
                }
                out += same_colours && gap.size() <= std::strlen(forward) ? gap : std::string(forward);
            } else if (cursor != x) {
                char move[40];
                snprintf(move, sizeof move, "\x1b[%d;%dH", top + y + 1, left + x + 1);
                out += move;
            }
            // A space shows only its background: its foreground need not change.
            const bool fg_needed = cell.symbol != ' ';
            // A blank leaves fg as it is, so the next non-blank still compares against the
            // foreground the terminal really holds.
            if (!coloured || (fg_needed && cell.fg != fg) || cell.bg != bg) {
                out += "\x1b[";
                bool first = true;
                if (!coloured || (fg_needed && cell.fg != fg)) {
                    colour_parameters(out, cell.fg, false, colours);
                    fg = cell.fg;
                    first = false;
                }
                if (!coloured || cell.bg != bg) {
                    // Both colour changes share one SGR sequence, separated by ';'.
                    if (!first) out += ';';
                    colour_parameters(out, cell.bg, true, colours);
                    bg = cell.bg;
                }
                out += 'm';
                coloured = true;
            }
            put_utf8(out, cell.symbol);
            // Each symbol is counted as one column when tracking the cursor.
            cursor = x + 1;
        }
    }
    // Nothing is added when no cell changed, so an unchanged frame gives an empty string.
    if (coloured) out += "\x1b[0m";
    return out;
}

std::string image_output(const sim::Picture& picture, int columns, int rows, int top, int left,
                         const PictureCaps& caps) {
    // Without a protocol, pixel_mode gives symbols, and with Direct the canvas is truecolour.
    ChafaCanvas* canvas = draw_canvas(picture, columns, rows, pixel_mode(caps.protocol), SymbolColours::Direct,
                                      caps.cell_width > 0 ? caps.cell_width : 10,
                                      caps.cell_height > 0 ? caps.cell_height : 20);
    // An empty picture or size, or a missing libchafa, gives empty output.
    if (!canvas) return {};
    ChafaTermDb* db = g_chafa.chafa_term_db_get_default();
    ChafaTermInfo* info = g_chafa.chafa_term_db_detect(db, environ);
    // A protocol chosen by hand may be one the terminal database does not list for this terminal.
    ChafaTermInfo* fallback = g_chafa.chafa_term_db_get_fallback_info(db);
    // The fallback's sequences fill in whatever the detected terminal lacks; the fallback is
    // released right after.
    g_chafa.chafa_term_info_supplement(info, fallback);
    g_chafa.chafa_term_info_unref(fallback);
    // The picture's escape sequences come from info, which is released after printing, and the
    // canvas with it.
    GString* printed = g_chafa.chafa_canvas_print(canvas, info);
    g_chafa.chafa_term_info_unref(info);
    g_chafa.chafa_canvas_unref(canvas);
    char move[40];
    // The image starts at the frame's top left cell, 1-based for the terminal.
    snprintf(move, sizeof move, "\x1b[%d;%dH", top + 1, left + 1);
    std::string out = move;
    if (caps.protocol == PictureProtocol::Kitty) out += "\x1b_Ga=d\x1b\\";   // the previous frame goes
    // The GString is appended by its length rather than by a terminating null.
    out.append(printed->str, printed->len);
    (g_chafa.g_string_free)(printed, TRUE);   // parenthesised: GLib may define a macro of that name
    return out;
}

}  // namespace term
