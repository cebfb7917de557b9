// The views of the display: UTF-8 text lines and the PNG picture.
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "sim/display/render.h"
#include "tests/sim_hw/board_fixture.h"
#include "tests/support/sim_fixture.h"

namespace simhw_test {
namespace {

struct Image {
    unsigned width = 0, height = 0;
    std::vector<uint8_t> rgb;
    // Packs the three bytes as 0xRRGGBB from index (y * width + x) * 3, so at(3, 8) on a 640-wide
    // picture reads bytes 15369 to 15371.
    uint32_t at(unsigned x, unsigned y) const {
        size_t i = (static_cast<size_t>(y) * width + x) * 3;
        return static_cast<uint32_t>((rgb[i] << 16) | (rgb[i + 1] << 8) | rgb[i + 2]);
    }
};

// An unopenable file gives a zero-sized Image; the format is set to RGB after the header is read,
// so PNG_IMAGE_SIZE and the decoder both count three bytes a pixel, and stride 0 packs the rows.
Image read_png(const std::filesystem::path& path) {
    Image img;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return img;
    image.format = PNG_FORMAT_RGB;
    img.width = image.width;
    img.height = image.height;
    img.rgb.resize(PNG_IMAGE_SIZE(image));
    png_image_finish_read(&image, nullptr, img.rgb.data(), 0, nullptr);
    return img;
}

class Render : public Board {
protected:
    void SetUp() override {
        Board::SetUp();
        dir = testing_support::make_temp_dir("render");
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // Writes the screen to a file and decodes it again, so each check sees the pixels the PNG
    // really holds.
    Image picture() {
        std::string error;
        EXPECT_TRUE(sim::write_screen_png(m, (dir / "s.png").string(), error)) << error;
        return read_png(dir / "s.png");
    }
    std::filesystem::path dir;
};

TEST_F(Render, TextLinesAreUtf8AndFollowTheDisplayStart) {
    int10(0x0003);
    const uint8_t text[] = {0xC9, 0xCD, 'O', 'K', 0x18, 0xFB};
    // Each word puts attribute 1Eh in the high byte and the character in the low byte; an
    // unwritten row is expected back as an empty string.
    for (unsigned i = 0; i < sizeof text; ++i) m.write16(0xB800, static_cast<uint16_t>(i * 2), static_cast<uint16_t>(0x1E00 | text[i]));
    std::vector<std::string> lines = sim::screen_lines_utf8(m);
    ASSERT_EQ(lines.size(), 25u);
    EXPECT_EQ(lines[0], "╔═OK↑√");
    EXPECT_EQ(lines[1], "");
    // Function 05h shows page 1, whose cells were never written.
    int10(0x0501);
    EXPECT_EQ(sim::screen_lines_utf8(m)[0], "") << "page 1 is shown now";
    int10(0x0055);
    EXPECT_EQ(sim::screen_lines_utf8(m).size(), 25u);
    int10(0x0012);
    EXPECT_TRUE(sim::screen_lines_utf8(m).empty());
}

TEST_F(Render, TextPictureUsesTheFontAndTheAttributeColours) {
    int10(0x0003);
    m.write16(0xB800, 0, 0x1EDB);   // a full block, yellow on blue
    m.write16(0xB800, 2, 0x1E20);
    Image img = picture();
    ASSERT_EQ(img.width, 640u);
    ASSERT_EQ(img.height, 400u);
    // Text cells are 8 by 16 pixels, so (3, 8) falls in the first cell's block and (11, 8) in the
    // second cell's blank.
    EXPECT_EQ(img.at(3, 8), 0xFFFF55u) << "the block is yellow";
    EXPECT_EQ(img.at(11, 8), 0x0000AAu) << "a blank on blue";
    EXPECT_EQ(img.at(300, 300), 0x000000u);
}

TEST_F(Render, GraphicsPictureGoesThroughTheDac) {
    ASSERT_EQ(int10(0x4F02, 0x0101).ax, 0x004F);
    // Colour 5 gets three values through data port 3C9h; the expected FF0081h shows each 6-bit
    // value widened to 8 bits.
    m.port_out(0x3C8, 5);
    m.port_out(0x3C9, 0xFF);   // 6 bits are used: FFh shows as full intensity
    m.port_out(0x3C9, 0x00);
    m.port_out(0x3C9, 0x20);
    m.vram[479u * 640u + 639u] = 5;
    Image img = picture();
    ASSERT_EQ(img.width, 640u);
    ASSERT_EQ(img.height, 480u);
    EXPECT_EQ(img.at(639, 479), 0xFF0081u);
    EXPECT_EQ(img.at(0, 0), 0x000000u);

    int10(0x0013);
    m.write8(0xA000, 0, 15);
    img = picture();
    EXPECT_EQ(img.width, 640u) << "320x200 shown doubled";
    EXPECT_EQ(img.at(1, 1), 0xFFFFFFu);
}

TEST_F(Render, AnUnwritableFileIsReportedAndLeavesNothing) {
    std::string error;
    EXPECT_FALSE(sim::write_screen_png(m, (dir / "missing" / "s.png").string(), error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

}  // namespace
}  // namespace simhw_test
