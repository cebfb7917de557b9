// The centering test pattern: the frame on the outermost pixels in every path, the places of the
// texts, the colour bytes and the graphics engine's access.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "hw/crtc.h"
#include "hw/platform.h"
#include "pattern/pattern.h"
#include "sim/machine/machine.h"
#include "sim/display/picture_text.h"
#include "sim/display/render.h"
#include "tests/support/sim_fixture.h"
#include "timing/tables.h"

namespace {

class PatternTest : public testing_support::SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        sim::BoardConfig config;
        config.memory_mb = 4;
        reset_machine(config);
    }

    void set_mode(uint8_t mode) {
        Regs r;
        r.ax = display_modes[mode].set_ax;
        r.bx = display_modes[mode].set_bx;
        video_bios(r);
        ASSERT_EQ(machine.vga.mode.mode_index, mode);
    }
    void draw(uint8_t mode) {
        set_mode(mode);
        draw_test_pattern(mode);
    }
    uint32_t pixel(int x, int y) const { return sim::bios::get_pixel(machine, x, y); }

    // The font row of a character as the BIOS holds it.
    uint8_t font_row(uint8_t c, int row) {
        Regs r;
        r.ax = 0x1130;
        r.bx = 0x0600;
        video_bios(r);
        return far_read(r.es, static_cast<uint16_t>(r.bp + c * 16 + row));
    }

    // The 8 x 16 cell at (x, y) shows the character: lit where its font bits are 1, dark elsewhere.
    ::testing::AssertionResult glyph_at(int x, int y, char c) {
        for (int row = 0; row < 16; ++row) {
            uint8_t bits = font_row(static_cast<uint8_t>(c), row);
            for (int i = 0; i < 8; ++i) {
                bool lit = pixel(x + i, y + row) != 0;
                bool want = (bits & (0x80 >> i)) != 0;
                if (lit != want)
                    return ::testing::AssertionFailure()
                           << "'" << c << "' at (" << x << "," << y << "): pixel (" << x + i << "," << y + row
                           << ") is " << (lit ? "lit" : "dark");
            }
        }
        return ::testing::AssertionSuccess();
    }
};

// One mode of each path: corners, the middle of every edge, and the pixels just inside.
TEST_F(PatternTest, FrameLiesOnTheOutermostPixelsInEveryPath) {
    struct Case { uint8_t mode; uint32_t white; int thickness; };
    // Planar: colour 15, side edges two pixels wide; pixel: entry 255; engine: entry 4, three wide.
    for (const Case& c : {Case{0, 15, 1}, Case{1, 255, 1}, Case{17, 4, 3}}) {
        SCOPED_TRACE(int(c.mode));
        draw(c.mode);
        const int w = display_modes[c.mode].width, h = display_modes[c.mode].height;
        const int points[][2] = {{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1},
                                 {w / 2, 0}, {w / 2, h - 1}, {0, h / 2}, {w - 1, h / 2}};
        for (const auto& p : points) EXPECT_EQ(pixel(p[0], p[1]), c.white) << p[0] << "," << p[1];
        for (int y = 0; y < h; y += 7) {
            ASSERT_EQ(pixel(0, y), c.white) << "left edge, line " << y;
            ASSERT_EQ(pixel(w - 1, y), c.white) << "right edge, line " << y;
        }
        // Just inside the frame the screen is black (away from the texts).
        EXPECT_EQ(pixel(c.thickness + 2, h / 2 + 100), 0u);
        EXPECT_EQ(pixel(w / 2, h - 1 - c.thickness - 2), 0u);
    }
}

// The 16-colour frame's bottom line is the last displayed line in every planar mode, the line
// above it carries only the side edges, and the side edges are two pixels wide.
TEST_F(PatternTest, PlanarBottomLineIsTheLastDisplayedLine) {
    for (uint8_t mode : {0, 4, 8, 16}) {
        SCOPED_TRACE(int(mode));
        draw(mode);
        const int w = display_modes[mode].width, h = display_modes[mode].height;
        for (int x = 0; x < w; x += 5) ASSERT_EQ(pixel(x, h - 1), 15u) << "bottom line, x " << x;
        EXPECT_EQ(pixel(w / 2, h - 2), 0u);
        EXPECT_EQ(pixel(1, h - 2), 15u);
        EXPECT_EQ(pixel(w - 2, h - 2), 15u);
        EXPECT_EQ(pixel(2, h - 2), 0u);
        EXPECT_EQ(pixel(w - 3, h - 2), 0u);
    }
}

TEST_F(PatternTest, PixelPathWritesNothingBelowTheScreen) {
    set_mode(1);
    // Line 480 of the 640-byte lines lies in memory beyond the picture.
    select_bank(static_cast<uint8_t>(480u * 640 >> 16));
    const uint16_t below = static_cast<uint16_t>(480u * 640 & 0xFFFF);
    for (uint16_t i = 0; i < 640; ++i) graphics_window_write(static_cast<uint16_t>(below + i), 0x5A);
    draw_test_pattern(1);
    select_bank(static_cast<uint8_t>(480u * 640 >> 16));
    for (uint16_t i = 0; i < 640; ++i) ASSERT_EQ(graphics_window_read(static_cast<uint16_t>(below + i)), 0x5A) << i;
}

// Help text origin, the empty line after the third help line, the colour labels and the mode line.
TEST_F(PatternTest, TextsStandWhereEachPathPutsThem) {
    // Pixel path, 640x480x256: help at (80, 200); characters 9 pixels apart; the fourth line two
    // lines further down; " RED" from (20, 20); " MODE:" and the description from (20, 36).
    draw(1);
    EXPECT_TRUE(glyph_at(80, 200, 'U'));
    EXPECT_TRUE(glyph_at(89, 200, 's'));
    EXPECT_TRUE(glyph_at(80, 216, 'U'));
    EXPECT_TRUE(glyph_at(80, 264, 'P'));
    EXPECT_TRUE(glyph_at(80, 280, 'P'));
    EXPECT_TRUE(glyph_at(29, 20, 'R'));
    EXPECT_EQ(pixel(29 + 2, 20 + 5), 1u) << "RED in palette entry 1";
    EXPECT_TRUE(glyph_at(20, 36, ' '));
    EXPECT_TRUE(glyph_at(29, 36, 'M'));
    const std::string line = " MODE: 640 x 480 256 colors";
    for (size_t i = 0; i < line.size(); ++i) ASSERT_TRUE(glyph_at(20 + 9 * static_cast<int>(i), 36, line[i])) << i;

    // Planar path, 640x480x16: help on the BIOS text grid at column 20, rows 11, 12, 13, 15, 16;
    // the mode line at row 2, column 4.
    draw(0);
    for (int row : {11, 12, 13, 15, 16}) EXPECT_NE(pixel(20 * 8 + 1, row * 16 + 4), 0u) << "row " << row;
    EXPECT_EQ(pixel(20 * 8 + 1, 14 * 16 + 4), 0u);
    EXPECT_TRUE(glyph_at(20 * 8, 11 * 16, 'U'));
    EXPECT_TRUE(glyph_at(4 * 8, 2 * 16, 'M'));
    EXPECT_TRUE(glyph_at(5 * 8, 2 * 16, 'O'));
    EXPECT_TRUE(glyph_at(4 * 8, 1 * 16, 'R'));
    EXPECT_EQ(pixel(4 * 8 + 2, 1 * 16 + 5), 4u) << "RED in colour 4";

    // Engine path, 1152x864x256: help at (280, 360), the mode line "MODE:" at (30, 40).
    draw(13);
    EXPECT_TRUE(glyph_at(280, 360, 'U'));
    EXPECT_TRUE(glyph_at(280, 424, 'P'));
    EXPECT_TRUE(glyph_at(30, 40, 'M'));
    EXPECT_TRUE(glyph_at(30 + 5 * 9, 40, ' '));
    EXPECT_TRUE(glyph_at(30 + 6 * 9, 40, '1'));
}

TEST_F(PatternTest, DescriptionsNameTheModeOnce) {
    char text[40];
    struct Case { uint8_t mode; const char* want; };
    for (const Case& c : {Case{0, " 640 x 480 16 colors"}, Case{14, " 1152 x 864 65K colors"},
                          Case{17, " 1280 x 1024 256 colors"}, Case{3, " 640 x 480 16M colors"}}) {
        mode_description(c.mode, text, sizeof text);
        EXPECT_STREQ(text, c.want);
    }
    // 1152x864x65K: " MODE:" once, then the description.
    draw(14);
    const std::string line = " MODE: 1152 x 864 65K colors";
    for (size_t i = 0; i < line.size(); ++i) ASSERT_TRUE(glyph_at(20 + 9 * static_cast<int>(i), 36, line[i])) << i;
    EXPECT_TRUE(glyph_at(20 + 9 * static_cast<int>(line.size()), 36, ' '));
}

// In a 65K mode a red pixel is the bytes 03h, E0h at increasing addresses; 16M modes keep blue,
// green, red, then a fourth byte.
TEST_F(PatternTest, RedPixelBytes) {
    struct Case { uint8_t mode; uint8_t bytes[4]; };
    for (const Case& c : {Case{2, {0x03, 0xE0}}, Case{3, {0x00, 0x00, 0xFF, 0x00}}}) {
        SCOPED_TRACE(int(c.mode));
        draw(c.mode);
        const PatternLayout& l = pattern_layout(c.mode);
        // A lit pixel of the 'R' of " RED" (the second character from x = 20, y = 20).
        int x = -1, y = -1;
        for (int row = 0; row < 16 && x < 0; ++row) {
            uint8_t bits = font_row('R', row);
            for (int i = 0; i < 8 && x < 0; ++i)
                if (bits & (0x80 >> i)) x = 29 + i, y = 20 + row;
        }
        ASSERT_GE(x, 0);
        uint32_t address = static_cast<uint32_t>(y) * l.bytes_per_line + static_cast<uint32_t>(x) * l.bytes_per_pixel;
        select_bank(static_cast<uint8_t>(address >> 16));
        for (int i = 0; i < l.bytes_per_pixel; ++i)
            EXPECT_EQ(graphics_window_read(static_cast<uint16_t>((address & 0xFFFF) + i)), c.bytes[i]) << i;
    }
}

// The pattern opens engine access (enhanced mapping, engine ports) for 1280x1024x256, whose mode
// set leaves the engine closed, and leaves the registers alone for 1152x864x256.
TEST_F(PatternTest, EngineAccessIsOpenedOnlyFor1280x1024) {
    for (uint8_t mode : {13, 17}) {
        SCOPED_TRACE(int(mode));
        set_mode(mode);
        extended_enable();
        crtc_update(0x31, 0xF7, 0x00);
        draw_test_pattern(mode);
        extended_enable();
        EXPECT_EQ(crtc_read(0x31) & 0x08, mode == 17 ? 0x08 : 0x00);
        EXPECT_EQ(crtc_read(0x40) & 0x01, 0x01);
        const int w = display_modes[mode].width, h = display_modes[mode].height;
        EXPECT_EQ(pixel(w - 1, h - 1), 4u);
        EXPECT_EQ(pixel(2, h / 2), 4u);
        EXPECT_EQ(pixel(3, h / 2), 0u);
    }
}

// Every path (planar, pixel, engine): the help lines can be read off the picture as text, which is
// how the terminal view shows them.
TEST_F(PatternTest, TheHelpLinesOfEveryPathCanBeReadOffThePicture) {
    for (uint8_t mode : {uint8_t(0), uint8_t(1), uint8_t(17)}) {
        draw(mode);
        const std::vector<std::string> lines = sim::picture_text(sim::screen_frame(machine));
        for (const char* help : pattern_help_lines) {
            const std::string want(help, std::string(help).find('$'));
            EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end())
                << "mode " << int(mode) << ": \"" << want << "\" not among\n" << testing::PrintToString(lines);
        }
    }
}

}  // namespace
