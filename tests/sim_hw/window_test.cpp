// The CPU's view of video memory: the banked 64 KB window, planar writes, the graphics engine.
#include "tests/sim_hw/board_fixture.h"

namespace simhw_test {
namespace {

class Window : public Board {
protected:
    void bank(uint8_t n) {
        unlock();
        crtc(0x31, static_cast<uint8_t>(crtc(0x31) | 0x01));
        crtc(0x35, static_cast<uint8_t>((crtc(0x35) & 0xF0) | (n & 0x0F)));
        crtc(0x51, static_cast<uint8_t>((crtc(0x51) & 0xF3) | (((n >> 4) & 3) << 2)));
    }
};

TEST_F(Window, BanksMapSixtyFourKilobytesEach) {
    sim::BoardConfig config;
    config.memory_mb = 4;
    build(config);
    ASSERT_EQ(int10(0x4F02, 0x0112).ax, 0x004F);   // 640x480, 4 bytes a pixel
    struct Case {
        uint8_t bank;
        uint16_t offset;
    };
    for (const Case& c : {Case{0, 0x0000}, Case{1, 0x1234}, Case{17, 0xFFFF}, Case{18, 0x0004}}) {
        bank(c.bank);
        m.write8(0xA000, c.offset, static_cast<uint8_t>(c.bank + 1));
        EXPECT_EQ(m.vram[(static_cast<size_t>(c.bank) << 16) + c.offset], c.bank + 1);
        EXPECT_EQ(m.read8(0xA000, c.offset), c.bank + 1);
    }
    bank(1);
    EXPECT_EQ(m.read8(0xA000, 0x0000), 0) << "bank 1 does not see bank 0's byte";
    crtc(0x31, static_cast<uint8_t>(crtc(0x31) & ~0x01));
    EXPECT_EQ(m.read8(0xA000, 0x0000), 1) << "banking off: bank 0";
    EXPECT_EQ(m.read8(0xB800, 0), 0xFF) << "the board maps only A000h in this mode";
}

TEST_F(Window, SpansOnlyWhereTheCpuSeesPlainBytes) {
    // Text mode: a span is the text memory the CPU reads and writes at B800h.
    int10(0x0003);
    uint8_t* text = m.video_span(0xB800, 160, 160);
    ASSERT_NE(text, nullptr);
    text[0] = 'Q';
    EXPECT_EQ(m.read8(0xB800, 160), 'Q');
    EXPECT_EQ(m.video_span(0xB800, 0xFFF0, 32), nullptr) << "past the end of the segment";
    EXPECT_EQ(m.video_span(0x9FFF, 0, 32), nullptr) << "partly below video memory";
    // Chained 256 colours: through the bank.
    bank(0);
    ASSERT_EQ(int10(0x4F02, 0x0101).ax, 0x004F);
    bank(1);
    uint8_t* pixels = m.video_span(0xA000, 0x10, 4);
    ASSERT_NE(pixels, nullptr);
    pixels[0] = 0x5A;
    EXPECT_EQ(m.vram[0x10010], 0x5A);
    // Planes are written through the graphics controller: no span.
    int10(0x0012);
    EXPECT_EQ(m.video_span(0xA000, 0, 80), nullptr);
    // A second adapter answers at its own addresses: no span reaches into them.
    sim::BoardConfig config;
    config.second_adapter = sim::SecondAdapter::Mono;
    build(config);
    int10(0x0003);
    EXPECT_NE(m.video_span(0xB800, 0, 160), nullptr);
    EXPECT_EQ(m.video_span(0xB000, 0, 160), nullptr);
}

TEST_F(Window, PlanarWritesSetColourFifteenWhereBitsAreOne) {
    int10(0x0012);
    m.write8(0xA000, 80 * 10 + 2, 0xC3);
    for (int x = 16; x < 24; ++x) {
        uint32_t expected = (x < 18 || x >= 22) ? 15u : 0u;
        EXPECT_EQ(sim::bios::get_pixel(m, x, 10), expected) << x;
    }
    // Map mask 0100b: only plane 2 (red) is written.
    m.port_out_word(0x3C4, 0x0402);
    m.write8(0xA000, 0, 0x80);
    EXPECT_EQ(sim::bios::get_pixel(m, 0, 0), 4u);
    m.port_out_word(0x3C4, 0x0F02);
    // A read loads the latches; write mode 1 copies them elsewhere.
    (void)m.read8(0xA000, 80 * 10 + 2);
    m.port_out_word(0x3CE, 0x0105);
    m.write8(0xA000, 80 * 20, 0x00);
    EXPECT_EQ(sim::bios::get_pixel(m, 0, 20), 15u);
    EXPECT_EQ(sim::bios::get_pixel(m, 2, 20), 0u);
}

TEST_F(Window, PlanarModeOf1280x1024BanksInSixteenKilobyteSteps) {
    ASSERT_EQ(int10(0x4F02, 0x0106).ax, 0x004F);
    bank(4);
    m.write8(0xA000, 0x0010, 0xFF);
    uint32_t plane_address = 4u * 0x4000u + 0x10u;
    int y = static_cast<int>(plane_address / 160), x = static_cast<int>(plane_address % 160) * 8;
    EXPECT_EQ(sim::bios::get_pixel(m, x, y), 15u);
}

// The frame the centering pattern draws in the 16-colour modes: b bytes a line, n lines, the bank
// growing by s each time the write offset passes the end of the window. On this board it must
// give a closed frame in every mode.
TEST_F(Window, PlanarFrameOfEveryMode) {
    struct Case {
        uint16_t ax, bx;
        int width, height;
        uint16_t b, n, s;
    };
    for (const Case& c : {Case{0x0012, 0, 640, 480, 80, 480, 1}, Case{0x4F02, 0x102, 800, 600, 100, 600, 1},
                          Case{0x4F02, 0x104, 1024, 768, 128, 1536, 1},
                          Case{0x4F02, 0x106, 1280, 1024, 160, 1024, 4}}) {
        SCOPED_TRACE(c.width);
        int10(c.ax, c.bx);
        bank(0);
        for (uint16_t i = 0; i < c.b; ++i) m.write8(0xA000, i, 0xFF);
        uint32_t o = c.b;
        uint8_t k = 0;
        auto step = [&](uint32_t add) {
            o += add;
            if (o > 0xFFFF) {
                o &= 0xFFFF;
                k = static_cast<uint8_t>(k + c.s);
                bank(k);
            }
        };
        for (int line = 0; line < c.n - 2; ++line) {
            m.write8(0xA000, static_cast<uint16_t>(o), 0xC0);
            step(c.b - 1u);
            m.write8(0xA000, static_cast<uint16_t>(o), 0x03);
            step(1);
        }
        o = (o - c.b) & 0xFFFF;
        for (uint16_t i = 0; i < c.b; ++i) m.write8(0xA000, static_cast<uint16_t>(o + i), 0xFF);
        bank(0);
        int bottom = -1;
        for (int y = c.height - 1; y > 0 && bottom < 0; --y)
            if (sim::bios::get_pixel(m, c.width / 2, y) == 15) bottom = y;
        EXPECT_GE(bottom, c.height - 2) << "the bottom line is on the screen";
        for (int y = 0; y <= bottom; ++y) {
            ASSERT_EQ(sim::bios::get_pixel(m, 0, y), 15u) << "left edge, line " << y;
            ASSERT_EQ(sim::bios::get_pixel(m, c.width - 1, y), 15u) << "right edge, line " << y;
        }
        EXPECT_EQ(sim::bios::get_pixel(m, c.width / 2, 0), 15u);
        EXPECT_EQ(sim::bios::get_pixel(m, c.width / 2, 1), 0u);
    }
}

TEST_F(Window, EngineFillsRectanglesAndExpandsMonochromeData) {
    ASSERT_EQ(int10(0x4F02, 0x0207).ax, 0x004F);   // 1152x864x256: the engine answers
    EXPECT_EQ(m.port_in_word(0x9AE8), 0);
    auto out = [&](uint16_t port, uint16_t value) { m.port_out_word(port, value); };
    out(0x42E8, 0x4000);
    out(0xBAE8, 0x0027);
    out(0xA6E8, 4);
    out(0xBEE8, 0xA000);
    out(0x86E8, 10);
    out(0x82E8, 20);
    out(0x96E8, 29);
    out(0xBEE8, 4);
    out(0x9AE8, 0x40B3);
    auto px = [&](int x, int y) { return m.vram[static_cast<size_t>(y) * 1152 + static_cast<size_t>(x)]; };
    EXPECT_EQ(px(10, 20), 4);
    EXPECT_EQ(px(39, 24), 4);
    EXPECT_EQ(px(40, 24), 0);
    EXPECT_EQ(px(39, 25), 0);
    EXPECT_EQ(px(9, 20), 0);

    out(0xBAE8, 0x0027);
    out(0xA6E8, 2);
    out(0xB6E8, 0x0007);
    out(0xA2E8, 1);
    out(0xBEE8, 0xA080);
    out(0x86E8, 100);
    out(0x82E8, 200);
    out(0x96E8, 15);
    out(0xBEE8, 15);
    out(0x9AE8, 0x53B3);
    for (int row = 0; row < 16; ++row) out(0xE2E8, row == 3 ? 0x00A5 : 0x0000);
    const uint8_t expected[16] = {2, 1, 2, 1, 1, 2, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1};
    for (int x = 0; x < 16; ++x) EXPECT_EQ(px(100 + x, 203), expected[x]) << x;
    EXPECT_EQ(px(100, 202), 1);
    EXPECT_EQ(px(100, 216), 0) << "16 rows only";

    int10(0x4F02, 0x0107);
    EXPECT_EQ(m.port_in_word(0x9AE8), 0xFFFF) << "other modes need CR40 bit 0";
    unlock();
    crtc(0x40, static_cast<uint8_t>(crtc(0x40) | 1));
    EXPECT_EQ(m.port_in_word(0x9AE8), 0);
}

}  // namespace
}  // namespace simhw_test
