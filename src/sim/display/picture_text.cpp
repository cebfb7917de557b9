// Text in a graphics picture: every 8x16 window of the picture compared with the font's glyphs.
#include "sim/display/picture_text.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "sim/bios/font.h"

namespace sim {
namespace {

// A glyph's sixteen row bytes as two words.
struct GlyphKey {
    uint64_t top = 0, bottom = 0;
    bool operator==(const GlyphKey& o) const { return top == o.top && bottom == o.bottom; }
};
struct GlyphKeyHash {
    size_t operator()(const GlyphKey& k) const {
        return static_cast<size_t>((k.top * 0x9E3779B97F4A7C15ull) ^ (k.bottom + (k.top >> 29)));
    }
};

GlyphKey key_of(const uint8_t* rows) {
    GlyphKey k;
    std::memcpy(&k.top, rows, 8);
    std::memcpy(&k.bottom, rows + 8, 8);
    return k;
}

// The printable ASCII characters by their glyphs (a glyph two characters share would be neither).
const std::unordered_map<GlyphKey, char, GlyphKeyHash>& glyphs() {
    static const auto table = [] {
        std::unordered_map<GlyphKey, char, GlyphKeyHash> t;
        std::unordered_map<GlyphKey, int, GlyphKeyHash> uses;
        for (int c = 0x21; c < 0x7F; ++c) ++uses[key_of(&font8x16[c * 16])];
        for (int c = 0x21; c < 0x7F; ++c) {
            const GlyphKey k = key_of(&font8x16[c * 16]);
            if (uses[k] == 1) t.emplace(k, static_cast<char>(c));
        }
        return t;
    }();
    return table;
}

// Every printable glyph leaves its last row empty: most windows are passed over on that alone.
bool last_rows_empty() {
    for (int c = 0x21; c < 0x7F; ++c)
        if (font8x16[c * 16 + 15]) return false;
    return true;
}

uint32_t colour_at(const Picture& p, unsigned x, unsigned y) {
    const uint8_t* px = p.at(x, y);
    return static_cast<uint32_t>(px[0]) << 16 | static_cast<uint32_t>(px[1]) << 8 | px[2];
}

uint32_t background_of(const Picture& p) {
    std::unordered_map<uint32_t, unsigned> count;
    for (unsigned y = 0; y < p.height; y += 3)
        for (unsigned x = y % 2; x < p.width; x += 5) ++count[colour_at(p, x, y)];
    uint32_t best = 0;
    unsigned most = 0;
    for (const auto& [colour, n] : count)
        if (n > most || (n == most && colour < best)) best = colour, most = n;
    return best;
}

struct Found {
    unsigned y, x;
    char c;
};

}  // namespace

std::vector<std::string> picture_text(const Picture& picture) {
    const unsigned w = picture.width, h = picture.height;
    if (w < 8 || h < 16 || picture.pixels.size() < static_cast<size_t>(w) * h * 3) return {};
    const uint32_t background = background_of(picture);

    // The ink of eight pixels from x rightwards, leftmost in bit 7, row by row.
    const unsigned columns = w - 7;
    const uint8_t back[3] = {static_cast<uint8_t>(background >> 16), static_cast<uint8_t>(background >> 8),
                             static_cast<uint8_t>(background)};
    std::vector<uint8_t> ink(static_cast<size_t>(columns) * h);
    for (unsigned y = 0; y < h; ++y) {
        const uint8_t* px = picture.at(0, y);
        uint8_t* row = &ink[static_cast<size_t>(y) * columns];
        uint8_t bits = 0;
        for (unsigned x = 0; x < w; ++x, px += 3) {
            const bool lit = px[0] != back[0] || px[1] != back[1] || px[2] != back[2];
            bits = static_cast<uint8_t>(bits << 1 | lit);
            if (x >= 7) row[x - 7] = bits;
        }
    }

    // Down the picture a window's height at a time; for each column, how many of the window's
    // sixteen rows hold ink, so that empty windows (most of them) cost a look at one number.
    static const bool skip_on_last_row = last_rows_empty();
    const auto& table = glyphs();
    std::vector<Found> found;
    std::vector<uint8_t> inked(columns, 0);
    const auto row_at = [&](unsigned y) { return &ink[static_cast<size_t>(y) * columns]; };
    for (unsigned y = 0; y < 16; ++y)
        for (unsigned x = 0; x < columns; ++x) inked[x] = static_cast<uint8_t>(inked[x] + (row_at(y)[x] != 0));
    for (unsigned y = 0;; ++y) {
        const uint8_t* last = row_at(y + 15);
        for (unsigned x = 0; x < columns; ++x) {
            if (!inked[x] || (skip_on_last_row && last[x])) continue;
            uint8_t rows[16];
            for (unsigned r = 0; r < 16; ++r) rows[r] = row_at(y + r)[x];
            const auto it = table.find(key_of(rows));
            if (it != table.end()) found.push_back({y, x, it->second});
        }
        if (y + 16 >= h) break;
        const uint8_t* leaving = row_at(y);
        const uint8_t* coming = row_at(y + 16);
        for (unsigned x = 0; x < columns; ++x)
            inked[x] = static_cast<uint8_t>(inked[x] - (leaving[x] != 0) + (coming[x] != 0));
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.y != b.y ? a.y < b.y : a.x < b.x;
    });

    std::vector<std::string> lines;
    unsigned last_y = 0;
    for (size_t i = 0; i < found.size();) {
        size_t end = i;
        while (end < found.size() && found[end].y == found[i].y) ++end;
        // The character pitch: the closest two neighbours (8 for the BIOS's own text).
        unsigned pitch = 0;
        for (size_t j = i + 1; j < end; ++j) {
            const unsigned d = found[j].x - found[j - 1].x;
            if (d >= 8 && (pitch == 0 || d < pitch)) pitch = d;
        }
        if (pitch == 0) pitch = 8;
        std::string text(1, found[i].c);
        int alnum = std::isalnum(static_cast<unsigned char>(found[i].c)) ? 1 : 0;
        unsigned previous = found[i].x;
        for (size_t j = i + 1; j < end; ++j) {
            const unsigned d = found[j].x - previous;
            if (d < 8) continue;   // overlapping matches: the first stands
            previous = found[j].x;
            text.append((d + pitch / 2) / pitch - 1, ' ');
            text += found[j].c;
            if (std::isalnum(static_cast<unsigned char>(found[j].c))) ++alnum;
        }
        if (alnum >= 2) {
            if (!lines.empty() && found[i].y - last_y > 24) lines.emplace_back();
            lines.push_back(std::move(text));
            last_y = found[i].y;
        }
        i = end;
    }
    return lines;
}

}  // namespace sim
