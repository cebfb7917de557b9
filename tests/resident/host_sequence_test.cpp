// The resident module across runs of the real binaries on one machine directory: MONITOR installs,
// the copy stays in the saved machine, a second MONITOR finds it, -U takes it away, and an
// interactive run removes it and puts it back at its exit.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "records/config_block.h"
#include "sim/program_file.h"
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

    // Edits the configuration block of C:\OGXMODE.EXE; the checksum is made to match and the
    // flags carry the board's memory size (2 MB), so that no run asks to save.
    void edit_block(void (*edit)(ConfigBlock&)) {
        fs::path file = machine_dir / "drive_c" / "OGXMODE.EXE";
        std::fstream io(file, std::ios::binary | std::ios::in | std::ios::out);
        const std::streamoff at = sim::PROGRAM_HEADER_PARAGRAPHS * 16 + 32;
        ConfigBlock block{};
        io.seekg(at);
        io.read(reinterpret_cast<char*>(block.bytes()), CONFIG_BLOCK_SIZE);
        block.config_flags = static_cast<uint8_t>((block.config_flags & ~CONFIG_MEMORY_MASK) | 0x20);
        edit(block);
        uint8_t sum = 0;
        for (uint16_t i = 0; i < CONFIG_CHECKSUM_SPAN; ++i) sum = static_cast<uint8_t>(sum + block.bytes()[i]);
        block.checksum = static_cast<uint8_t>(0 - sum);
        io.seekp(at);
        io.write(reinterpret_cast<const char*>(block.bytes()), CONFIG_BLOCK_SIZE);
        ASSERT_TRUE(io.good());
    }

    testing_support::RunResult ogxmode(const std::vector<std::string>& words, const std::string& keys = "") {
        return run_binary("ogxmode", words, machine_dir, keys);
    }
    std::string show() { return run_binary("ogxsim", {"show"}, machine_dir).out; }

    fs::path machine_dir;
};

}  // namespace

TEST_F(HostSequence, InstallFindUnloadAndTheInteractiveRun) {
    edit_block([](ConfigBlock& b) { b.monitor_index = CUSTOM_MONITOR; });

    testing_support::RunResult r = ogxmode({"MONITOR"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find(INSTALLED), std::string::npos) << r.out;
    std::string shown = show();
    EXPECT_NE(shown.find(", a resident OGXMODE\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("resident OGXMODE (PSP "), std::string::npos) << shown;
    EXPECT_NE(shown.find(" -> F000:F065 the video BIOS\n"), std::string::npos) << shown;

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
}
