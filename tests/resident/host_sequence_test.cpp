// The resident module across runs of the real binaries on one machine directory: MONITOR installs,
// the copy stays in the saved machine, a second MONITOR finds it, -U takes it away, and an
// interactive run removes it and puts it back at its exit.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "records/config_block.h"
#include "tests/support/sim_fixture.h"
#include "timing/tables.h"

namespace fs = std::filesystem;
using testing_support::run_binary;

namespace {

const char INSTALLED[] = "  Orvanta GX CUSTOM MONITOR is installed.";
const char ALREADY[] = "  Orvanta GX CUSTOM MONITOR is already installed.";
const char UNLOADED[] = "  Orvanta GX CUSTOM MONITOR is unloaded from memory.";

class HostSequence : public ::testing::Test {
protected:
    void SetUp() override {
        machine_dir = testing_support::make_temp_dir("resident") / "machine";
        ASSERT_EQ(run_binary("ogxsim", {"init", "--force"}, machine_dir).exit_code, 0);
    }
    void TearDown() override { fs::remove_all(machine_dir.parent_path()); }

    void edit_block(void (*edit)(ConfigBlock&)) {
        ASSERT_TRUE(testing_support::edit_config_block(machine_dir, edit));
    }

    testing_support::RunResult ogxmode(const std::vector<std::string>& words, const std::string& keys = "") {
        return run_binary("ogxmode", words, machine_dir, keys);
    }
    std::string show() { return run_binary("ogxsim", {"show"}, machine_dir).out; }

    fs::path machine_dir;
};

}  // namespace

// The custom timing of mode 12h (entry 0): refresh code 9 and fifteen CRTC values, four of them
// unlike the BIOS's own mode 12h values.
constexpr uint8_t MODE_12_CODE = 9;
constexpr uint8_t MODE_12_VALUES[15] = {0x63, 0x4F, 0x50, 0x86, 0x55, 0x9A, 0x0B, 0x3E,
                                        0x40, 0xEA, 0x8C, 0xE7, 0x04, 0x00, 0x00};
constexpr uint8_t TIMING_REGISTERS[15] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                                          0x09, 0x10, 0x11, 0x15, 0x16, 0x5D, 0x5E};

// The CRT controller's registers as `ogxsim regs` prints them.
std::map<int, int> crtc_registers(const std::string& regs) {
    std::map<int, int> values;
    std::istringstream in(regs);
    std::string line;
    bool crtc = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] != ' ') {
            crtc = line.rfind("CRT controller", 0) == 0;
            continue;
        }
        if (!crtc) continue;
        std::istringstream words(line);
        std::string first;
        words >> first;
        int index = std::stoi(first, nullptr, 16);
        std::string value;
        while (words >> value) values[index++] = std::stoi(value, nullptr, 16);
    }
    return values;
}

TEST_F(HostSequence, InstallFindUnloadAndTheInteractiveRun) {
    edit_block([](ConfigBlock& b) {
        b.monitor_index = CUSTOM_MONITOR;
        b.entries[0].flags = ENTRY_LISTED | ENTRY_CUSTOM_REGISTERS;
        b.entries[0].refresh_code = MODE_12_CODE;
        std::memcpy(b.entries[0].registers, MODE_12_VALUES, sizeof MODE_12_VALUES);
    });

    // The BIOS alone: what a mode set gives back to its caller.
    const std::string bios_alone = run_binary("ogxsim", {"int10", "0012"}, machine_dir).out;
    ASSERT_EQ(run_binary("ogxsim", {"int10", "0003"}, machine_dir).exit_code, 0);

    testing_support::RunResult r = ogxmode({"MONITOR"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find(INSTALLED), std::string::npos) << r.out;
    std::string shown = show();
    EXPECT_NE(shown.find(", a resident OGXMODE\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("resident OGXMODE (PSP "), std::string::npos) << shown;
    EXPECT_NE(shown.find(" -> F000:F065 the video BIOS\n"), std::string::npos) << shown;

    // Another program's mode set goes through the copy: the entry's refresh code and its values.
    // Its registers and flags come back as from the BIOS alone.
    testing_support::RunResult set = run_binary("ogxsim", {"int10", "0012"}, machine_dir);
    ASSERT_EQ(set.exit_code, 0);
    EXPECT_EQ(set.out, bios_alone);
    EXPECT_NE(show().find("Refresh code:     9h"), std::string::npos);
    std::map<int, int> crtc = crtc_registers(run_binary("ogxsim", {"regs"}, machine_dir).out);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(crtc[TIMING_REGISTERS[i]], MODE_12_VALUES[i]) << std::hex << int(TIMING_REGISTERS[i]);
    // So does a DOS program's, run on the simulated processor.
    ASSERT_EQ(run_binary("ogxsim", {"int10", "0003"}, machine_dir).exit_code, 0);
    fs::copy_file(fs::path(OGX_BINARY_DIR) / "PROBE.COM", machine_dir / "drive_c" / "PROBE.COM");
    r = run_binary("ogxsim", {"run", "PROBE.COM", "S"}, machine_dir);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("SIZE 0063 OGXMODE"), std::string::npos) << r.out;
    EXPECT_EQ(crtc_registers(run_binary("ogxsim", {"regs"}, machine_dir).out)[0x00], 0x5F);   // mode 03h
    // And the next run of the program itself.
    r = ogxmode({"12"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(crtc_registers(run_binary("ogxsim", {"regs"}, machine_dir).out)[0x00], MODE_12_VALUES[0]);
    ASSERT_EQ(run_binary("ogxsim", {"int10", "0003"}, machine_dir).exit_code, 0);

    r = ogxmode({"MONITOR"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.out.find(ALREADY), std::string::npos) << r.out;

    // An interactive run takes the copy away and, leaving through Esc, installs itself again.
    r = ogxmode({}, "\x1B");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find(INSTALLED), std::string::npos) << r.out;
    EXPECT_NE(show().find(", a resident OGXMODE\n"), std::string::npos);

    r = ogxmode({"-U"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.out.find(UNLOADED), std::string::npos) << r.out;
    shown = show();
    EXPECT_NE(shown.find("INT 10h vector:   F000:F065, the video BIOS\n"), std::string::npos) << shown;
    // Mode 12h is the BIOS's own again.
    ASSERT_EQ(run_binary("ogxsim", {"int10", "0012"}, machine_dir).exit_code, 0);
    EXPECT_NE(crtc_registers(run_binary("ogxsim", {"regs"}, machine_dir).out)[0x00], MODE_12_VALUES[0]);
}
