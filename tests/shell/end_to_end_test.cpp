// Whole runs of ogxmode on one machine directory, one after another, as a user would type them.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "records/config_block.h"
#include "tests/support/sim_fixture.h"

namespace {

namespace fs = std::filesystem;
using testing_support::run_binary;
using testing_support::RunResult;

// Each test gets its own temporary machine directory, and later runs in one test see what earlier
// runs left there. The removal at teardown reports errors through an error_code, so it does not
// throw.
class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override { dir_ = testing_support::make_temp_dir("shell-e2e"); }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    RunResult ogxmode(const std::vector<std::string>& words, const std::string& input = "") {
        return run_binary("ogxmode", words, dir_, input);
    }
    std::string ogxsim(const std::string& command) { return run_binary("ogxsim", {command}, dir_).out; }

    // The configuration block as the program file holds it.
    std::vector<uint8_t> stored_block() const {
        std::ifstream in(dir_ / "drive_c" / "OGXMODE.EXE", std::ios::binary);
        std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The EXE header size sits at bytes 8-9, little-endian, counted in 16-byte paragraphs. The
        // block starts 32 bytes past the header, so a header value of 2 gives 2*16+32 = 64.
        size_t at = static_cast<size_t>((file.at(8) | (file.at(9) << 8)) * 16 + 32);
        return std::vector<uint8_t>(file.begin() + at, file.begin() + at + CONFIG_BLOCK_SIZE);
    }

    fs::path dir_;
};

TEST_F(EndToEnd, ModeSetIsReportedByTheNextRun) {
    // A new machine: the first run offers the save (Enter answers it) and reports the start mode.
    RunResult r = ogxmode({"TELL"}, "\r");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("\nOrvanta GX PCI OGXMODE Utility Rev. 1.03\nCurrent Video Mode = 03h\n"), std::string::npos)
        << r.out;

    // The mode set by one run must still be in place when the next run reports it.
    r = ogxmode({"132x43"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    r = ogxmode({"TELL"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("\nCurrent Video Mode = 54h\n"), std::string::npos) << r.out;
}

TEST_F(EndToEnd, MemoryClockIsStoredAndReported) {
    RunResult r = ogxmode({"MCLK", "40"});   // saves without asking
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::vector<uint8_t> block = stored_block();
    // Read little-endian, bytes 442-445 (98 18 71 00) form the value the simulator shows as word
    // 711898h. Bit 7 of byte 440 must also be set.
    EXPECT_EQ(block[442], 0x98);
    EXPECT_EQ(block[443], 0x18);
    EXPECT_EQ(block[444], 0x71);
    EXPECT_EQ(block[445], 0x00);
    EXPECT_EQ(block[440] & 0x80, 0x80);
    EXPECT_NE(ogxsim("show").find("word 711898h"), std::string::npos);

    r = ogxmode({"CLOCK"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("\nMCLK = 40 MHz\n"), std::string::npos) << r.out;
}

TEST_F(EndToEnd, MonitorKeywordConfiguresTheBoard) {
    RunResult r = ogxmode({"5FG"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::vector<uint8_t> block = stored_block();
    EXPECT_EQ(block[441], 8);
    // Each of the 19 entries is 20 bytes long, and bit 4 of each entry's first byte must be set.
    for (int mode = 0; mode < 19; ++mode) EXPECT_EQ(block[mode * 20] & 0x10, 0x10) << mode;   // class values
    EXPECT_NE(ogxsim("show").find("Refresh code:     7h"), std::string::npos);
}

TEST_F(EndToEnd, ColourSettingIsStored) {
    RunResult r = ogxmode({"mono"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // The mono keyword clears bit 3 of byte 440 and color sets it again.
    EXPECT_EQ(stored_block()[440] & 0x08, 0);
    r = ogxmode({"color"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(stored_block()[440] & 0x08, 0x08);
}

TEST_F(EndToEnd, EscapeFromTheMenuEndsInTheStartMode) {
    // Right to the MONITOR page, Down, Enter (GENERIC 90), Esc; the save prompt takes Enter.
    RunResult r = ogxmode({}, std::string("\0\x4D\0\x50\r\x1B\r", 8));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(stored_block()[441], 1);
    EXPECT_NE(ogxsim("show").find("Video mode:       03h"), std::string::npos);
    std::string screen = ogxsim("screen");
    EXPECT_NE(screen.find("\u25A0 Quillon Orvanta GX PCI OGXMODE, "), std::string::npos) << screen;
}

}  // namespace
