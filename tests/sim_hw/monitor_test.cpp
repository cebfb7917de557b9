// The monitor's view: the picture placed in the raster by the sync pulses, the monitor's range.
#include <gtest/gtest.h>

#include <string>

#include "sim/display/monitor.h"
#include "tests/support/sim_fixture.h"

namespace {

class MonitorTest : public testing_support::SimTest {
protected:
    // Mode 12h with every pixel white: the picture is the white rectangle of the view.
    void white_mode_12() {
        ASSERT_TRUE(sim::bios::set_mode(machine, 0x12, true, false));
        for (uint32_t i = 0; i < 80u * 480u * 4u; ++i) machine.vram[i] = 0xFF;
    }
    // The first white column and row of the view, and the white area's size.
    struct Box { int left = -1, top = -1, width = 0, height = 0; };
    // (lit: any colour but black)
    static Box white_box(const sim::Picture& p, bool lit = false) {
        Box b;
        for (unsigned y = 0; y < p.height; ++y)
            for (unsigned x = 0; x < p.width; ++x) {
                const uint8_t* px = p.at(x, y);
                if (lit ? (px[0] | px[1] | px[2]) == 0 : (px[0] != 255 || px[1] != 255 || px[2] != 255)) continue;
                if (b.top < 0) b.top = static_cast<int>(y);
                if (b.left < 0 || static_cast<int>(x) < b.left) b.left = static_cast<int>(x);
                b.width = std::max(b.width, static_cast<int>(x) - b.left + 1);
                b.height = static_cast<int>(y) - b.top + 1;
            }
        return b;
    }
    // Moves the horizontal sync (start and end) by n character clocks, as the adjustment does.
    void move_h_sync(int n) {
        uint8_t* c = machine.vga.crtc;
        unsigned start = c[0x04] + 256u * ((c[0x5D] >> 4) & 1) + static_cast<unsigned>(n);
        c[0x04] = static_cast<uint8_t>(start);
        c[0x5D] = static_cast<uint8_t>((c[0x5D] & ~0x10) | ((start >> 8) & 1) << 4);
        c[0x05] = static_cast<uint8_t>((c[0x05] & 0xE0) | ((c[0x05] + n) & 0x1F));
    }
    void move_v_sync(int n) {
        uint8_t* c = machine.vga.crtc;
        unsigned start = c[0x10] + 256u * ((c[0x07] >> 2) & 1) + 512u * ((c[0x07] >> 7) & 1) +
                         1024u * ((c[0x5E] >> 4) & 1) + static_cast<unsigned>(n);
        c[0x10] = static_cast<uint8_t>(start);
        c[0x07] = static_cast<uint8_t>((c[0x07] & ~0x84) | ((start >> 8) & 1) << 2 | ((start >> 9) & 1) << 7);
        c[0x11] = static_cast<uint8_t>((c[0x11] & 0xF0) | ((c[0x11] + n) & 0x0F));
    }
};

TEST_F(MonitorTest, TheSyncPulsesPlaceThePicture) {
    white_mode_12();
    const sim::MonitorRange range = sim::multisync_range();
    const sim::MonitorView base = sim::monitor_view(machine, range);
    ASSERT_TRUE(base.in_range);
    const Box at = white_box(base.picture);
    // The whole 640 x 480 picture, framed by black on every side.
    EXPECT_EQ(at.width, 640);
    EXPECT_EQ(at.height, 480);
    EXPECT_EQ(at.left, static_cast<int>(base.raster.picture_left()));
    EXPECT_EQ(at.top, static_cast<int>(base.raster.picture_top()));
    EXPECT_GT(at.left, 0);
    EXPECT_GT(at.top, 0);
    EXPECT_LT(at.left + at.width, static_cast<int>(base.picture.width));
    EXPECT_LT(at.top + at.height, static_cast<int>(base.picture.height));

    struct Case { int h, v, dx, dy; };
    for (const Case c : {Case{+1, 0, -8, 0}, Case{-1, 0, +8, 0}, Case{0, +1, 0, -1}, Case{0, -1, 0, +1},
                         Case{+2, +3, -16, -3}}) {
        white_mode_12();
        move_h_sync(c.h);
        move_v_sync(c.v);
        const sim::MonitorView moved = sim::monitor_view(machine, range);
        const Box b = white_box(moved.picture);
        EXPECT_EQ(b.left - at.left, c.dx) << "sync moved by " << c.h << " / " << c.v;
        EXPECT_EQ(b.top - at.top, c.dy) << "sync moved by " << c.h << " / " << c.v;
        EXPECT_EQ(b.width, 640);
        EXPECT_EQ(b.height, 480);
        // The raster between two sync pulses keeps its size.
        EXPECT_EQ(moved.picture.width, base.picture.width);
        EXPECT_EQ(moved.picture.height, base.picture.height);
    }
}

TEST_F(MonitorTest, LowResolutionModesFillTheirDisplayArea) {
    // Mode 13h: 320 x 200 pixels doubled both ways; mode 0Dh: the halved dot clock.
    for (uint16_t mode : {0x13, 0x0D}) {
        ASSERT_TRUE(sim::bios::set_mode(machine, mode, true, false));
        sim::bios::put_pixel(machine, 0, 0, 15, false);
        sim::bios::put_pixel(machine, 319, 199, 15, false);
        const sim::MonitorView view = sim::monitor_view(machine, sim::multisync_range());
        const Box b = white_box(view.picture, true);
        EXPECT_EQ(b.width, 640) << std::hex << mode;
        EXPECT_EQ(b.height, 400) << std::hex << mode;
        EXPECT_NEAR(view.raster.h_khz, 31.5, 0.1);
    }
}

TEST_F(MonitorTest, TotalsBeyondTheMonitorsRangeBlankTheScreen) {
    white_mode_12();
    // NEC 3FG: documented up to 37.8 kHz and 72 Hz; the board's 640 x 480 mode runs at 37.8 / 72.
    const sim::MonitorRange nec = sim::monitor_range(3);
    ASSERT_TRUE(sim::monitor_view(machine, nec).in_range);
    // A shorter frame (Page Up, 10 times): the refresh rises past 72 Hz.
    ASSERT_GE(machine.vga.crtc[0x06], 10);
    machine.vga.crtc[0x06] = static_cast<uint8_t>(machine.vga.crtc[0x06] - 10);
    const sim::MonitorView view = sim::monitor_view(machine, nec);
    EXPECT_FALSE(view.in_range);
    EXPECT_GT(view.raster.v_hz, 73.0);
    // Blank, but for the notice: a few white pixels of text, no picture.
    size_t white = 0;
    for (size_t i = 0; i < view.picture.pixels.size(); i += 3) white += view.picture.pixels[i] == 255;
    EXPECT_GT(white, 0u);
    EXPECT_LT(white, 640u * 480u / 20u);
    const std::string text = sim::out_of_range_text(view.raster);
    EXPECT_NE(text.find("OUT OF RANGE"), std::string::npos);
    char figures[64];
    snprintf(figures, sizeof figures, "%.1f kHz  %.1f Hz", view.raster.h_khz, view.raster.v_hz);
    EXPECT_NE(text.find(figures), std::string::npos) << text;
    // The multisync range takes it.
    EXPECT_TRUE(sim::monitor_view(machine, sim::multisync_range()).in_range);
    // A longer line (Delete): below the multisync monitor's 30 kHz at last.
    machine.vga.crtc[0x06] = static_cast<uint8_t>(machine.vga.crtc[0x06] + 10);
    machine.vga.crtc[0x5D] |= 0x01;   // horizontal total + 256 character clocks
    EXPECT_FALSE(sim::monitor_view(machine, sim::multisync_range()).in_range);
}

TEST_F(MonitorTest, RangesComeFromTheMonitorDatabase) {
    struct Case { uint8_t monitor; bool multisync; double khz, hz; };
    for (const Case c : {Case{3, false, 37.8, 72.0}, Case{9, false, 79.9, 75.0}, Case{24, false, 79.9, 75.0},
                         Case{1, true, 82.0, 120.0}, Case{0, true, 82.0, 120.0}, Case{27, true, 82.0, 120.0},
                         Case{200, true, 82.0, 120.0}}) {
        const sim::MonitorRange r = sim::monitor_range(c.monitor);
        EXPECT_EQ(r.multisync, c.multisync) << int(c.monitor);
        EXPECT_DOUBLE_EQ(r.h_max_khz, c.khz) << int(c.monitor);
        EXPECT_DOUBLE_EQ(r.v_max_hz, c.hz) << int(c.monitor);
    }
}

TEST_F(MonitorTest, StatusLineGivesTheLiveMode) {
    white_mode_12();
    machine.vga.misc_output = static_cast<uint8_t>((machine.vga.misc_output & 0x3F) | 0x40);
    const std::string s = sim::mode_status(machine, sim::crt_raster(machine.vga));
    EXPECT_NE(s.find("640 x 480, 16 colours"), std::string::npos) << s;
    EXPECT_NE(s.find("31.450 MHz"), std::string::npos) << s;
    EXPECT_NE(s.find("37.8 kHz"), std::string::npos) << s;
    EXPECT_NE(s.find("72.0 Hz"), std::string::npos) << s;
    EXPECT_NE(s.find("sync -/+"), std::string::npos) << s;
}

}  // namespace
