// Reading text back out of a graphics picture: synthetic pictures with the font's glyphs placed at
// any position, pitch and colour. (The program's own pattern is read back in the pattern tests.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/bios/font.h"
#include "sim/display/picture_text.h"
#include "sim/display/render.h"

namespace {

using Lines = std::vector<std::string>;

void fill(sim::Picture& p, uint8_t r, uint8_t g, uint8_t b) {
    for (unsigned y = 0; y < p.height; ++y)
        for (unsigned x = 0; x < p.width; ++x) p.set(x, y, r, g, b);
}

// The characters of text from (x, y) on, pitch pixels apart; a space leaves its cell as it is.
void put_text(sim::Picture& p, unsigned x, unsigned y, unsigned pitch, const std::string& text, uint8_t r,
              uint8_t g, uint8_t b) {
    for (char c : text) {
        for (unsigned row = 0; row < 16; ++row) {
            const uint8_t bits = sim::font8x16[static_cast<uint8_t>(c) * 16 + row];
            for (unsigned i = 0; i < 8; ++i)
                if (bits & (0x80 >> i)) p.set(x + i, y + row, r, g, b);
        }
        x += pitch;
    }
}

TEST(PictureText, GlyphsAnywhereInAnyColourComeBackAsLines) {
    sim::Picture p(320, 200);
    fill(p, 0, 0, 0x40);   // a dark blue background
    // A white frame on the outermost pixels: its edges hold underscore and bar shapes, no text.
    for (unsigned x = 0; x < p.width; ++x) p.set(x, 0, 255, 255, 255), p.set(x, p.height - 1, 255, 255, 255);
    for (unsigned y = 0; y < p.height; ++y) p.set(0, y, 255, 255, 255), p.set(p.width - 1, y, 255, 255, 255);
    put_text(p, 13, 5, 9, "RED", 255, 0, 0);
    put_text(p, 13 + 4 * 9, 5, 9, "GREEN", 0, 255, 0);
    put_text(p, 21, 40, 8, "Press [Esc] to exit", 255, 255, 255);
    put_text(p, 21, 56, 8, "Use arrow keys", 200, 200, 0);
    put_text(p, 100, 150, 8, "--", 255, 255, 255);   // no letters or digits: left out
    EXPECT_EQ(sim::picture_text(p), (Lines{"RED GREEN", "", "Press [Esc] to exit", "Use arrow keys"}));
}

TEST(PictureText, PicturesWithoutTextGiveNothing) {
    sim::Picture blank(640, 480);
    EXPECT_TRUE(sim::picture_text(blank).empty());
    sim::Picture tiny(7, 15);
    EXPECT_TRUE(sim::picture_text(tiny).empty());
    EXPECT_TRUE(sim::picture_text(sim::Picture{}).empty());
}

}  // namespace
