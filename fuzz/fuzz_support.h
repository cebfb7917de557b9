// Shared pieces of the fuzz targets: a scratch folder for the process, a host link without a
// terminal, and a fresh simulated PC with its drive C: and the program loaded as DOS loads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "sim/machine/machine.h"

namespace fuzz {

// A folder of this process below $TMPDIR, removed at exit.
const std::filesystem::path& scratch();

// Keys come from the machine's queue only; output is dropped.
struct QuietLink : sim::HostLink {
    bool pump_keys(bool) override { return false; }
    void console_output(const char*, size_t, bool) override {}
};

// A fresh default machine on a drive folder that holds exactly the standard files, bound to the
// platform operations, with a fixed calendar clock.
void fresh_machine(sim::Machine& machine, const std::filesystem::path& drive_c);

// How a run of the program ended: the program ended, it waited for a key that was never typed, or
// code on the simulated CPU did something the machine cannot carry on from (sim::CpuFault, a run
// that the host breaks off with a message).
enum class RunEnd { Terminated, KeysEnded, CpuFault };

// Runs the program as the host does: loads C:\OGXMODE.EXE into the resident part, starts the
// program with the words (argv[0] is the program's path), and returns how it ended. The program
// file must load (the caller checks it with host::load_program first when it may not).
RunEnd run_program(sim::Machine& machine, const std::vector<std::string>& words);

// Splits at spaces and tabs.
std::vector<std::string> split_words(const std::string& line);

std::string read_file(const std::filesystem::path& file);
void write_file(const std::filesystem::path& file, const std::string& bytes);

}  // namespace fuzz
