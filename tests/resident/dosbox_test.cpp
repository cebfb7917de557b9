// The DOS build of the program under DOSBox: MONITOR keeps the video hook resident, a second MONITOR
// finds it, DOS's memory holds one 1,584-byte block for it, -U puts DOSBox's own INT 10h handler
// back and frees the block; with another monitor configured only its name is printed.
//
// The probe (probe.asm, assembled here) prints the INT 10h vector and the memory arena. The test is
// skipped when the DOS build (OGXMODE.EXE in the build folder), DOSBox or nasm is not available.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "records/config_block.h"
#include "tests/support/sim_fixture.h"
#include "timing/tables.h"

namespace fs = std::filesystem;

namespace {

const std::string BANNER =
    "\r\nOrvanta GX CUSTOM MONITOR, V1.0\r\nCopyright (C) 1994 Quillon Technology. All rights reserved. \r\n";

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool on_path(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// What the probe printed: the vector and the arena's blocks.
struct Probe {
    std::string vector;                       // "SSSS:OOOO"
    std::vector<std::string> blocks;          // "MCB SSSS OWNER OOOO SIZE PPPP NAME"
    int count_named(const std::string& tail) const {
        int n = 0;
        for (const std::string& b : blocks) n += b.size() >= tail.size() && b.compare(b.size() - tail.size(), tail.size(), tail) == 0;
        return n;
    }
};

Probe parse_probe(const std::string& text) {
    Probe p;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("INT10 ", 0) == 0) p.vector = line.substr(6);
        if (line.rfind("MCB ", 0) == 0) p.blocks.push_back(line);
    }
    return p;
}

class DosboxScenario : public ::testing::Test {
protected:
    void SetUp() override {
        const char* bin = std::getenv("OGX_BINARY_DIR");
        program = fs::path(bin ? bin : OGX_BINARY_DIR) / "OGXMODE.EXE";
        if (!fs::exists(program)) GTEST_SKIP() << "no DOS build at " << program;
        if (!on_path("dosbox") || !on_path("nasm")) GTEST_SKIP() << "DOSBox or nasm is not installed";
        drive = testing_support::make_temp_dir("dosbox");
        fs::copy_file(program, drive / "OGXMODE.EXE");
        const std::string assemble = "nasm -f bin -o " + (drive / "PROBE.COM").string() + " " +
                                     OGX_SOURCE_DIR "/tests/resident/probe.asm";
        ASSERT_EQ(std::system(assemble.c_str()), 0);
    }
    void TearDown() override {
        std::error_code ec;
        if (!drive.empty()) fs::remove_all(drive, ec);
    }

    // The program file's block names the monitor; its flags already carry the memory size code that
    // the program finds (a board query DOSBox does not answer leaves AL's 2), so nothing asks to save.
    void configure_monitor(uint8_t index) {
        std::fstream io(drive / "OGXMODE.EXE", std::ios::binary | std::ios::in | std::ios::out);
        uint8_t header[2] = {};
        io.seekg(8);
        io.read(reinterpret_cast<char*>(header), 2);
        const std::streamoff at = (header[0] | (header[1] << 8)) * 16 + 32;
        ConfigBlock block{};
        io.seekg(at);
        io.read(reinterpret_cast<char*>(block.bytes()), CONFIG_BLOCK_SIZE);
        block.monitor_index = index;
        block.config_flags = static_cast<uint8_t>((block.config_flags & ~CONFIG_MEMORY_MASK) | 0x20);
        uint8_t sum = 0;
        for (uint16_t i = 0; i < CONFIG_CHECKSUM_SPAN; ++i) sum = static_cast<uint8_t>(sum + block.bytes()[i]);
        block.checksum = static_cast<uint8_t>(0 - sum);
        io.seekp(at);
        io.write(reinterpret_cast<const char*>(block.bytes()), CONFIG_BLOCK_SIZE);
        ASSERT_TRUE(io.good());
    }

    ConfigBlock stored_block() {
        std::string file = slurp(drive / "OGXMODE.EXE");
        const size_t at = (static_cast<uint8_t>(file[8]) | (static_cast<uint8_t>(file[9]) << 8)) * 16u + 32;
        ConfigBlock block{};
        std::memcpy(block.bytes(), file.data() + at, CONFIG_BLOCK_SIZE);
        return block;
    }

    // Runs the batch lines in DOSBox with drive C: on the folder, then DOSBox ends.
    void run_dosbox(const std::vector<std::string>& lines) {
        std::string batch = "@ECHO OFF\r\n";
        for (const std::string& l : lines) batch += l + "\r\n";
        std::ofstream(drive / "RUN.BAT", std::ios::binary) << batch;
        std::ofstream(drive / "dosbox.conf", std::ios::binary)
            << "[sdl]\noutput=surface\n[cpu]\ncycles=max\n[autoexec]\nmount c \"" << drive.string()
            << "\"\nc:\nCALL RUN.BAT\nexit\n";
        const std::string command = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 120 dosbox -conf \"" +
                                    (drive / "dosbox.conf").string() + "\" -noconsole >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << "DOSBox did not end by itself";
    }

    // A file the batch wrote; "" when it wrote none. (DOSBox's shell opens the redirection of an
    // IF line before it tests the condition, so an exit code check leaves an empty file behind.)
    std::string out(const char* name) { return slurp(drive / name); }

    fs::path program, drive;
};

// "632 Kb free conventional memory" -> 632.
int free_kb(const std::string& mem) {
    size_t at = mem.find(" Kb free conventional memory");
    if (at == std::string::npos) return -1;
    size_t start = mem.rfind(' ', at - 1);
    return std::atoi(mem.substr(start + 1, at - start - 1).c_str());
}

}  // namespace

TEST_F(DosboxScenario, MonitorInstallsOnceAndUnloadPutsDosboxsHandlerBack) {
    configure_monitor(CUSTOM_MONITOR);
    run_dosbox({
        "PROBE > P0.TXT", "MEM > M0.TXT",
        "OGXMODE MONITOR > O1.TXT", "IF ERRORLEVEL 1 ECHO 1 > E1.TXT",
        "PROBE S > P1.TXT", "MEM > M1.TXT",   // the probe's mode sets go through the hook
        "OGXMODE MONITOR > O2.TXT", "IF ERRORLEVEL 1 ECHO 1 > E2.TXT",
        "PROBE > P2.TXT",
        "OGXMODE -U > O3.TXT", "IF ERRORLEVEL 1 ECHO 1 > E3.TXT",
        "PROBE > P3.TXT",
        "OGXMODE /U > O4.TXT", "IF ERRORLEVEL 1 ECHO 1 > E4.TXT",
    });
    for (const char* error : {"E1.TXT", "E2.TXT", "E3.TXT", "E4.TXT"}) EXPECT_EQ(out(error), "") << error;

    const Probe before = parse_probe(out("P0.TXT"));
    ASSERT_FALSE(before.vector.empty()) << out("P0.TXT");
    EXPECT_EQ(out("O1.TXT"), BANNER + "\r\n  Orvanta GX CUSTOM MONITOR is installed.\r\n\n");

    // The vector leads to the hook 3E0h bytes into the load image, 10h paragraphs after the PSP;
    // the block before the PSP is the program's, cut to 99 paragraphs.
    const Probe installed = parse_probe(out("P1.TXT"));
    ASSERT_EQ(installed.vector.size(), 9u) << out("P1.TXT");
    EXPECT_EQ(installed.vector.substr(4), ":03E0");
    const unsigned image = std::stoul(installed.vector.substr(0, 4), nullptr, 16);
    char block[64];
    std::snprintf(block, sizeof block, "MCB %04X OWNER %04X SIZE 0063 OGXMODE", image - 0x11, image - 0x10);
    EXPECT_EQ(installed.count_named(block), 1) << out("P1.TXT");
    EXPECT_LT(free_kb(out("M1.TXT")), free_kb(out("M0.TXT"))) << out("M1.TXT");

    EXPECT_EQ(out("O2.TXT"), BANNER + "\r\n  Orvanta GX CUSTOM MONITOR is already installed.\r\n\n");
    const Probe again = parse_probe(out("P2.TXT"));
    EXPECT_EQ(again.vector, installed.vector);
    EXPECT_EQ(again.count_named("SIZE 0063 OGXMODE"), 1);

    EXPECT_EQ(out("O3.TXT"), BANNER + "\r\n  Orvanta GX CUSTOM MONITOR is unloaded from memory.\r\n\n");
    const Probe unloaded = parse_probe(out("P3.TXT"));
    EXPECT_EQ(unloaded.vector, before.vector);
    EXPECT_EQ(unloaded.count_named("OGXMODE"), 0) << out("P3.TXT");
    EXPECT_EQ(out("O4.TXT"), BANNER + "\r\n  Orvanta GX CUSTOM MONITOR is not installed.\r\n\n");
}

TEST_F(DosboxScenario, AnotherMonitorIsSavedAndNamed) {
    configure_monitor(8);   // NEC 5FG, timing class 7
    run_dosbox({"OGXMODE MONITOR > O1.TXT", "IF ERRORLEVEL 1 ECHO 1 > E1.TXT", "OGXMODE -U > O2.TXT",
                "PROBE > P1.TXT"});
    EXPECT_EQ(out("E1.TXT"), "");
    const std::string named = "\r\n Configured Monitor: NEC 5FG          \r\n";
    EXPECT_EQ(out("O1.TXT"), named);
    EXPECT_EQ(out("O2.TXT"), named);
    const ConfigBlock block = stored_block();
    EXPECT_EQ(block.monitor_index, 8);
    EXPECT_EQ(block.entries[9].flags, 0x12);   // class 7, 1024x768 choice 2
    uint8_t sum = 0;
    for (uint16_t i = 0; i < CONFIG_CHECKSUM_SPAN; ++i) sum = static_cast<uint8_t>(sum + block.bytes()[i]);
    EXPECT_EQ(static_cast<uint8_t>(sum + block.checksum), 0);
    EXPECT_EQ(parse_probe(out("P1.TXT")).count_named("OGXMODE"), 0);
}
