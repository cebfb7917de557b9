// Test support: an in-process simulated PC bound to the platform, and runs of the real binaries
// against a temporary machine directory.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "records/config_block.h"
#include "hw/platform.h"   // the program's operations, bound to the machine
#include "sim/machine/machine.h"

namespace testing_support {

std::filesystem::path make_temp_dir(const std::string& tag);

// A default machine (PCI, 2 MB, DAC 2, colour, text mode 03h) bound to the platform operations,
// its drive C: in a temporary folder with the standard files. Keys come from the queue only:
// a key wait on an empty queue ends as scripted input would (sim::KeySourceEnded).
class SimTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Rebuilds the machine with another configuration.
    void reset_machine(const sim::BoardConfig& config);

    void type(const std::string& bytes);            // PC console bytes into the key queue
    uint16_t cell(int column, int row, uint16_t segment = 0xB800) const;
    std::string row_text(int row, uint16_t segment = 0xB800) const;   // 80 characters

    sim::Machine machine;
    std::filesystem::path dir;
};

// Every regular file below the folder with its bytes, by relative path (the lock aside): a
// snapshot for telling that a run changed nothing.
std::map<std::string, std::string> directory_contents(const std::filesystem::path& dir);

struct RunResult {
    int exit_code = -1;
    std::string out;
    std::string err;
};

// Runs build/<binary> with the arguments, OGXMODE_MACHINE set to machine_dir, and the bytes as
// its standard input.
RunResult run_binary(const std::string& binary, const std::vector<std::string>& args,
                     const std::filesystem::path& machine_dir, const std::string& input = "");
// The same, with in_child called in the new process just before the binary starts (limits,
// other standard streams).
RunResult run_binary_with(const std::string& binary, const std::vector<std::string>& args,
                          const std::filesystem::path& machine_dir, const std::string& input,
                          const std::function<void()>& in_child);

// Edits the configuration block of the machine's C:\OGXMODE.EXE; the checksum is made to match and
// the flags carry the board's memory size (2 MB), so that no run asks to save. False when the
// file cannot be read or written.
bool edit_config_block(const std::filesystem::path& machine_dir, void (*edit)(ConfigBlock&));

// Scripted PC console bytes: an extended key (00h and its scan code), and a key repeated.
inline std::string ext(char scan) { return std::string(1, '\0') + scan; }
inline std::string repeat(const std::string& keys, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += keys;
    return out;
}

}  // namespace testing_support
