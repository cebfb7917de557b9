// ogxsim screen --monitor, --png -, and the sync figures of ogxsim show.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/sim_fixture.h"

namespace {

namespace fs = std::filesystem;
using testing_support::run_binary;
using testing_support::RunResult;

// Width and height stay zero when the bytes are not a PNG, so a failed run shows up as a size
// mismatch rather than a crash.
struct PngSize { unsigned width = 0, height = 0; };
// Reads the IHDR width and height, which sit big-endian at byte offsets 16 and 20 right after the
// 8-byte signature; anything shorter than 24 bytes or with another signature gives zeros.
PngSize png_size(const std::string& png) {
    PngSize s;
    if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return s;
    // Builds a 32-bit big-endian value from four bytes, casting each to uint8_t first so that
    // negative chars do not sign-extend into the upper bits.
    auto be32 = [&](size_t at) {
        return static_cast<unsigned>(static_cast<uint8_t>(png[at]) << 24 | static_cast<uint8_t>(png[at + 1]) << 16 |
                                     static_cast<uint8_t>(png[at + 2]) << 8 | static_cast<uint8_t>(png[at + 3]));
    };
    s.width = be32(16);
    s.height = be32(20);
    return s;
}

std::string file_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each test gets its own temporary machine directory, initialised by `ogxsim init` and removed
// afterwards, so tests never see each other's mode or configuration.
class OgxsimMonitor : public ::testing::Test {
protected:
    void SetUp() override {
        machine_ = testing_support::make_temp_dir("ogxmon");
        ASSERT_EQ(ogxsim({"init"}).exit_code, 0);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(machine_, ec);
    }
    RunResult ogxsim(const std::vector<std::string>& args) { return run_binary("ogxsim", args, machine_); }
    // Stores a monitor number in the configuration block of C:\OGXMODE.EXE.
    void configure_monitor(uint8_t monitor) {
        const fs::path exe = machine_ / "drive_c" / "OGXMODE.EXE";
        std::string bytes = file_bytes(exe);
        ASSERT_GT(bytes.size(), 1024u);
        // The MZ header length in 16-byte paragraphs sits little-endian at bytes 8-9; the block
        // begins 32 bytes past the header, and the monitor number is its byte 441. For example,
        // bytes 20h 00h give 512, so the monitor byte is at 985.
        const size_t header = (static_cast<uint8_t>(bytes[8]) | static_cast<uint8_t>(bytes[9]) << 8) * 16u;
        bytes[header + 32 + 441] = static_cast<char>(monitor);
        // Truncating and rewriting the whole file keeps its size, and only the one byte differs.
        std::ofstream(exe, std::ios::binary | std::ios::trunc) << bytes;
    }
    // Returns the first capture group as a number. A missing pattern records a failure and yields
    // 0, so the remaining checks still run and report.
    unsigned figure(const std::string& text, const std::string& pattern) {
        std::smatch m;
        if (!std::regex_search(text, m, std::regex(pattern))) {
            ADD_FAILURE() << "no '" << pattern << "' in:\n" << text;
            return 0;
        }
        return static_cast<unsigned>(std::stoul(m[1]));
    }

    fs::path machine_;
};

TEST_F(OgxsimMonitor, MonitorPictureIsTheRasterThatShowSays) {
    ASSERT_EQ(ogxsim({"int10", "0012"}).exit_code, 0);
    const RunResult show = ogxsim({"show"});
    ASSERT_EQ(show.exit_code, 0);
    const unsigned h_display = figure(show.out, "Horizontal sync:.*display (\\d+) dots");
    const unsigned h_front = figure(show.out, "Horizontal sync:.*front porch (\\d+) dots");
    const unsigned h_back = figure(show.out, "Horizontal sync:.*back porch (\\d+) dots");
    const unsigned v_display = figure(show.out, "Vertical sync:.*display (\\d+) lines");
    const unsigned v_front = figure(show.out, "Vertical sync:.*front porch (\\d+) lines");
    const unsigned v_back = figure(show.out, "Vertical sync:.*back porch (\\d+) lines");
    EXPECT_EQ(h_display, 640u);
    EXPECT_EQ(v_display, 480u);

    // The monitor view to standard output and to a file: the same PNG, the raster between two
    // sync pulses (display, porches and all blanking but the pulses).
    const RunResult out = ogxsim({"screen", "--png", "-", "--monitor"});
    ASSERT_EQ(out.exit_code, 0) << out.err;
    const PngSize size = png_size(out.out);
    // The monitor picture drops only the sync pulses, so its size is display plus both porches on
    // each axis.
    EXPECT_EQ(size.width, h_display + h_front + h_back);
    EXPECT_EQ(size.height, v_display + v_front + v_back);
    const fs::path file = machine_ / "monitor.png";
    ASSERT_EQ(ogxsim({"screen", "--png", file.string(), "--monitor"}).exit_code, 0);
    // Standard output and a file must carry identical bytes.
    EXPECT_EQ(file_bytes(file), out.out);

    // Without --monitor: the plain frame.
    const PngSize plain = png_size(ogxsim({"screen", "--png", "-"}).out);
    EXPECT_EQ(plain.width, 640u);
    EXPECT_EQ(plain.height, 480u);
    // --monitor alone is a usage error.
    EXPECT_EQ(ogxsim({"screen", "--monitor"}).exit_code, 2);
}

TEST_F(OgxsimMonitor, ConfiguredMonitorDecidesTheRange) {
    // 1024 x 768 at 48.3 kHz / 60 Hz: within a NEC 5FG's range, beyond a NEC 3FG's.
    ASSERT_EQ(ogxsim({"int10", "4F02", "0105"}).exit_code, 0);
    configure_monitor(8);
    RunResult r = ogxsim({"screen", "--png", "-", "--monitor"});
    ASSERT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
    // Switching to monitor 3 on the same mode must turn the silent run above into a range warning
    // on standard error.
    configure_monitor(3);
    r = ogxsim({"screen", "--png", "-", "--monitor"});
    ASSERT_EQ(r.exit_code, 0);
    EXPECT_NE(r.err.find("(48.3 kHz, 60.0 Hz) is out of the monitor's range"), std::string::npos) << r.err;
    // Even out of range, the picture is still produced and keeps a width of 1248.
    EXPECT_EQ(png_size(r.out).width, 1248u);
}

}  // namespace
