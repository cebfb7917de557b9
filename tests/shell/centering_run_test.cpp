// A whole run through the centering utility on a fresh machine, keys typed as a user would.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "records/config_block.h"
#include "tests/support/sim_fixture.h"

namespace {

namespace fs = std::filesystem;
using testing_support::run_binary;
using testing_support::RunResult;

using testing_support::ext;
using testing_support::repeat;

// CRT controller registers 00h-18h as `ogxsim regs` prints them.
std::vector<int> crtc_from_regs(const std::string& out) {
    std::vector<int> values;
    std::istringstream in(out);
    std::string line;
    bool in_crtc = false;
    while (std::getline(in, line)) {
        if (line.rfind("CRT controller 00h", 0) == 0) {
            in_crtc = true;
            continue;
        }
        if (!in_crtc) continue;
        if (line.rfind("  ", 0) != 0) break;
        std::istringstream words(line.substr(line.find(':') + 1));
        std::string w;
        while (words >> w) values.push_back(static_cast<int>(std::strtol(w.c_str(), nullptr, 16)));
    }
    return values;
}

class CenteringRun : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testing_support::make_temp_dir("centering-run");
        reference_ = testing_support::make_temp_dir("centering-ref");
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
        fs::remove_all(reference_, ec);
    }
    std::vector<uint8_t> stored_block() const {
        std::ifstream in(dir_ / "drive_c" / "OGXMODE.EXE", std::ios::binary);
        std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        size_t at = static_cast<size_t>((file.at(8) | (file.at(9) << 8)) * 16 + 32);
        return std::vector<uint8_t>(file.begin() + at, file.begin() + at + CONFIG_BLOCK_SIZE);
    }
    // The program file names the monitor (its block's checksum kept right).
    void configure_monitor(uint8_t index) const {
        const fs::path file = dir_ / "drive_c" / "OGXMODE.EXE";
        std::ifstream in(file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        const size_t at = static_cast<size_t>((static_cast<uint8_t>(bytes.at(8)) | (static_cast<uint8_t>(bytes.at(9)) << 8)) * 16 + 32);
        bytes[at + 441] = static_cast<char>(index);
        uint8_t sum = 0;
        for (size_t i = 0; i < 454; ++i) sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(bytes[at + i]));
        bytes[at + 767] = static_cast<char>(0 - sum);
        std::ofstream(file, std::ios::binary) << bytes;
    }
    fs::path dir_, reference_;
};

// The keys that open the centering utility's mode table: the MONITOR page, down to its last line.
const std::string INTO_THE_UTILITY = ext('M') + repeat(ext('P'), 28) + "\r";

// MONITOR page, the C U S T O M line, 640x480x256, Enter on its first timing, Up x3 and Left x2,
// Enter, Esc, Esc, Enter at the save prompt.
TEST_F(CenteringRun, SavedAdjustmentReachesTheProgramFile) {
    ASSERT_EQ(run_binary("ogxsim", {"init"}, dir_).exit_code, 0);
    const std::string keys = INTO_THE_UTILITY + ext('M') + "\r" + "\r" +
                             repeat(ext('H'), 3) + repeat(ext('K'), 2) + "\r" + "\x1B" + "\x1B" + "\r";
    RunResult r = run_binary("ogxmode", {}, dir_, keys);
    ASSERT_EQ(r.exit_code, 0) << r.err;

    // The BIOS's own 640x480x256 registers on an identical machine whose board holds the refresh
    // code of the same monitor (the run applied monitor 0's class at its start).
    ASSERT_EQ(run_binary("ogxsim", {"init"}, reference_).exit_code, 0);
    ASSERT_EQ(run_binary("ogxmode", {"FIXED"}, reference_, "\r\r").exit_code, 0);
    ASSERT_EQ(run_binary("ogxsim", {"int10", "4F02", "0101"}, reference_).exit_code, 0);
    const std::vector<int> bios = crtc_from_regs(run_binary("ogxsim", {"regs"}, reference_).out);
    ASSERT_GE(bios.size(), 0x17u);

    const std::vector<uint8_t> block = stored_block();
    EXPECT_EQ(block[441], 27) << "monitor 27";
    const uint8_t* entry = &block[20 * 1];
    EXPECT_EQ(entry[0] & ENTRY_CUSTOM_REGISTERS, ENTRY_CUSTOM_REGISTERS);
    const uint8_t* image = entry + 5;   // CR00-07, 09, 10, 11, 15, 16, 5D, 5E
    EXPECT_EQ(image[4], bios[0x04] + 2) << "horizontal retrace start two characters later";
    EXPECT_EQ(image[5] & 0x1F, (bios[0x05] + 2) & 0x1F);
    EXPECT_EQ(image[9], bios[0x10] + 3) << "vertical retrace start three lines later";
    EXPECT_EQ(image[10] & 0x0F, (bios[0x11] + 3) & 0x0F);
    EXPECT_EQ(image[0], bios[0x00]);
    EXPECT_EQ(image[6], bios[0x06]);

    // With the resident copy installed at exit, another program's mode set gets the stored values.
    const std::string show = run_binary("ogxsim", {"show"}, dir_).out;
    if (show.find("a resident OGXMODE") == std::string::npos)
        GTEST_SKIP() << "the exit left no resident copy in this build";
    ASSERT_EQ(run_binary("ogxsim", {"int10", "4F02", "0101"}, dir_).exit_code, 0);
    const std::vector<int> live = crtc_from_regs(run_binary("ogxsim", {"regs"}, dir_).out);
    ASSERT_GE(live.size(), 0x17u);
    EXPECT_EQ(live[0x04], image[4]);
    EXPECT_EQ(live[0x10], image[9]);
}

// A shell opened inside the utility (Ctrl-D): the hook the utility attached is no resident copy, so
// -U there finds none and MONITOR installs nothing that would chain into the running program.
// Both end normally, MEM still lists the running program, and after the run INT 10h is the BIOS's.
TEST_F(CenteringRun, ShellInsideTheUtilityLeavesTheRunningProgramAlone) {
    ASSERT_EQ(run_binary("ogxsim", {"init"}, dir_).exit_code, 0);
    configure_monitor(27);
    const std::string keys = INTO_THE_UTILITY + "\x04" + "OGXMODE -U\rMEM\rOGXMODE MONITOR\rexit\r" + "\x1B\x1B\r";
    RunResult r = run_binary("ogxmode", {}, dir_, keys);
    ASSERT_EQ(r.exit_code, 0) << r.err << r.out;
    const size_t unload = r.out.find("C:\\>OGXMODE -U");
    const size_t mem = r.out.find("C:\\>MEM");
    const size_t monitor = r.out.find("C:\\>OGXMODE MONITOR");
    ASSERT_TRUE(unload != std::string::npos && mem != std::string::npos && monitor != std::string::npos) << r.out;
    EXPECT_NE(r.out.substr(unload, mem - unload).find("CUSTOM MONITOR is not installed."), std::string::npos) << r.out;
    std::istringstream listing(r.out.substr(mem, monitor - mem));
    int program_blocks = 0;
    for (std::string line; std::getline(listing, line);) program_blocks += line.find("OGXMODE") != std::string::npos;
    EXPECT_EQ(program_blocks, 2) << "environment and program block of the running program\n" << r.out;
    EXPECT_NE(r.out.find("CUSTOM MONITOR is in use by a running OGXMODE; not installed.", monitor), std::string::npos)
        << r.out;
    EXPECT_NE(run_binary("ogxsim", {"show"}, dir_).out.find("INT 10h chain:    F000:F065 the video BIOS\n"),
              std::string::npos);
}

// The DOS build on the simulated CPU: Ctrl-C inside the utility reaches DOS at the program's next
// console call (^C, INT 23h). While the hook is attached the program owns INT 23h and ignores the
// break, so it carries on to its normal end and INT 10h leads to the BIOS again.
TEST_F(CenteringRun, CtrlCInsideTheUtilityOfTheDosBuildIsIgnored) {
    ASSERT_EQ(run_binary("ogxsim", {"init"}, dir_).exit_code, 0);
    RunResult r = run_binary("ogxsim", {"run", "C:\\OGXMODE.EXE"}, dir_, INTO_THE_UTILITY + "\x03" + "\x1B\x1B\r");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("^C"), std::string::npos) << r.out;
    EXPECT_NE(run_binary("ogxsim", {"screen"}, dir_).out.find("Quillon Orvanta GX PCI OGXMODE, Copyright"),
              std::string::npos)
        << "the exit banner of a normal end";
    EXPECT_NE(run_binary("ogxsim", {"show"}, dir_).out.find("INT 10h chain:    F000:F065 the video BIOS\n"),
              std::string::npos);
}

}  // namespace
