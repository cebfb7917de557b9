// The host build against OGXMODE.EXE on the CPU: the same words on two fresh machines, once by
// ogxmode and once by `ogxsim run C:\OGXMODE.EXE`, must leave everything observable the same.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sim/machine/machine.h"
#include "sim/store/store.h"
#include "tests/support/sim_fixture.h"

namespace {

namespace fs = std::filesystem;
using testing_support::run_binary;
using testing_support::RunResult;

struct Outcome {
    RunResult run;
    std::string screen, program_file, bios_data, registers;
};

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// What the run left: its output, the text screen (the picture in a graphics mode), the program file, the BIOS data area, and the
// register files (CRT controller with the extended registers, sequencer, graphics controller,
// Miscellaneous Output, clock synthesizer).
Outcome outcome(const fs::path& dir, const RunResult& run) {
    Outcome o;
    o.run = run;
    o.screen = run_binary("ogxsim", {"screen"}, dir).out;
    if (o.screen.empty()) o.screen = run_binary("ogxsim", {"screen", "--png", "-"}, dir).out;   // a graphics mode
    o.program_file = slurp(dir / "drive_c" / "OGXMODE.EXE");
    sim::MachineDir store(dir);
    sim::Machine m;
    store.load(m);
    o.bios_data.assign(reinterpret_cast<const char*>(&m.memory[0x400]), 0x100);
    const sim::Vga& v = m.vga;
    o.registers.append(reinterpret_cast<const char*>(v.crtc), sizeof v.crtc);
    o.registers.append(reinterpret_cast<const char*>(v.seq), sizeof v.seq);
    o.registers.append(reinterpret_cast<const char*>(v.gc), sizeof v.gc);
    o.registers.push_back(static_cast<char>(v.misc_output));
    o.registers.append(reinterpret_cast<const char*>(&v.clock), sizeof v.clock);
    return o;
}

class Differential : public ::testing::Test {
protected:
    void SetUp() override {
        host_ = testing_support::make_temp_dir("diff-host");
        cpu_ = testing_support::make_temp_dir("diff-cpu");
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(host_, ec);
        fs::remove_all(cpu_, ec);
    }
    // Both machines are built with the same init options; `prepare` may change both drives alike.
    // Both runs must end with the exit code the scenario expects (3: its keys ran out at a wait).
    void compare(int expected_exit, const std::vector<std::string>& words, const std::string& keys,
                 const std::vector<std::string>& init = {},
                 void (*prepare)(const fs::path& drive_c) = nullptr) {
        std::string line;
        for (const auto& w : init) line += w + " ";
        for (const auto& w : words) line += w + " ";
        std::vector<std::string> init_args{"init"};
        init_args.insert(init_args.end(), init.begin(), init.end());
        for (const fs::path& d : {host_, cpu_}) {
            fs::remove_all(d);
            fs::create_directories(d);
            ASSERT_EQ(run_binary("ogxsim", init_args, d).exit_code, 0);
            if (prepare) prepare(d / "drive_c");
        }
        Outcome native = outcome(host_, run_binary("ogxmode", words, host_, keys));
        std::vector<std::string> run{"run", "C:\\OGXMODE.EXE"};
        run.insert(run.end(), words.begin(), words.end());
        Outcome emulated = outcome(cpu_, run_binary("ogxsim", run, cpu_, keys));
        EXPECT_EQ(native.run.exit_code, expected_exit) << line << native.run.err;
        EXPECT_FALSE(native.screen.empty()) << line;
        EXPECT_EQ(emulated.run.out, native.run.out) << line;
        EXPECT_EQ(emulated.run.exit_code, native.run.exit_code) << line;
        EXPECT_EQ(emulated.screen, native.screen) << line;
        EXPECT_TRUE(emulated.program_file == native.program_file) << line << ": program file";
        EXPECT_TRUE(emulated.bios_data == native.bios_data) << line << ": BIOS data area";
        EXPECT_TRUE(emulated.registers == native.registers) << line << ": register files";
    }
    fs::path host_, cpu_;
};

TEST_F(Differential, CommandLineKeywordsGiveTheSameMachine) {
    struct Scenario { std::vector<std::string> words; std::string keys; int exit; };
    const Scenario scenarios[] = {
        {{"TELL"}, "\r", 0},
        {{"VERSION"}, "\r", 0},
        {{"132x43"}, "\r", 0},
        {{"12"}, "\r", 0},
        {{"4D"}, "\r", 0},
        {{"MCLK", "40"}, "\r", 0},
        {{"5FG"}, "\r", 0},
        {{"MONO"}, "\r", 0},
        {{"-H"}, "\r", 0},
        {{"FIXED"}, "\r", 0},
        {{"4FG"}, "\r", 0},
        {{"CTX"}, "\r", 0},
        {{"COLOR"}, "\r", 0},
        {{"80X25M"}, "\r", 0},
        {{"6F"}, "\r", 0},
        {{"7A"}, "\r", 0},
        {{"CHKSUM"}, "\r", 0},
        {{}, "\r\x1b", 0},                  // the menu, then Esc
        {{}, std::string("\x00\x4d", 2), 3},   // the MONITOR page, then the keys run out
    };
    for (const Scenario& s : scenarios) compare(s.exit, s.words, s.keys);
}

TEST_F(Differential, EveryModeKeywordGivesTheSameMachine) {
    const char* const keywords[] = {
        "0", "1", "2", "3", "4", "5", "6", "7", "D", "E", "F", "10", "11", "12", "13", "VGA", "80X25",
        "80X25M", "40X25", "132X43", "132X25", "54", "55", "49", "69", "70", "71", "72", "4A", "4B", "6A",
        "6B", "73", "74", "75", "4C", "6C", "4D", "6D", "76", "77", "78", "4E", "60", "61", "62", "6E",
        "4F", "6F", "79", "7A"};
    for (const char* keyword : keywords) compare(0, {keyword}, "\r");
}

TEST_F(Differential, BoardsAndAdaptersGiveTheSameMachine) {
    struct Scenario { std::vector<std::string> init; std::vector<std::string> words; };
    const Scenario scenarios[] = {
        {{"--bus", "vlb"}, {"TELL"}},
        {{"--bus", "vlb"}, {"69"}},
        {{"--bus", "vlb", "--memory", "1", "--dac", "0"}, {"-H"}},
        {{"--second-adapter", "mono"}, {"MONO"}},
        {{"--second-adapter", "mono"}, {"COLOR"}},
        {{"--second-adapter", "colour", "--display", "mono"}, {"COLOR"}},
        {{"--second-adapter", "colour", "--display", "mono"}, {"MONO"}},
        {{"--no-board-name"}, {"VERSION"}},
    };
    for (const Scenario& s : scenarios) compare(0, s.words, "\r", s.init);
}

TEST_F(Differential, ADamagedBlockIsRepairedAlike) {
    // One byte of the first timing entry changed: the checksum no longer matches, and the start
    // applies the configured monitor's class again.
    compare(0, {"TELL"}, "\r", {}, [](const fs::path& drive_c) {
        fs::path file = drive_c / "OGXMODE.EXE";
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        char header[10];
        f.read(header, sizeof header);
        uint16_t paragraphs = static_cast<uint16_t>(static_cast<uint8_t>(header[8]) |
                                                    (static_cast<uint8_t>(header[9]) << 8));
        f.seekp(static_cast<std::streamoff>(paragraphs) * 16 + 32 + 1);
        f.put(static_cast<char>(0x5A));
    });
}

TEST_F(Differential, AMonitorChosenOnItsPageIsSavedAlike) {
    // The MONITOR page (Right), the second monitor (Down, Enter), Esc, Enter at the save prompt.
    compare(0, {}, std::string("\x00\x4d\x00\x50\r\x1b\r", 7));
}

}  // namespace
