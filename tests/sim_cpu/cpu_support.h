// Helpers of the CPU tests: real-mode code assembled with nasm, the test programs built with the
// tests, and a machine whose INT 10h vector leads to code in memory.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sim/machine/cpu.h"
#include "sim/machine/machine.h"
#include "tests/support/sim_fixture.h"

namespace cpu_test {

// Assembles the source (nasm, flat binary, 16-bit, org 0 unless it says otherwise).
inline std::vector<uint8_t> assemble(const std::string& source) {
    const std::filesystem::path dir = testing_support::make_temp_dir("nasm");
    const std::filesystem::path in = dir / "code.asm", out = dir / "code.bin";
    {
        std::ofstream f(in);
        f << "bits 16\n" << source << "\n";
    }
    const std::string command = "nasm -f bin -o '" + out.string() + "' '" + in.string() + "'";
    std::vector<uint8_t> bytes;
    if (std::system(command.c_str()) == 0) {
        std::ifstream f(out, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return bytes;
}

// A program built with the tests (tests/sim_cpu/programs).
inline std::string test_program(const std::string& name) {
    const char* bin = std::getenv("OGX_BINARY_DIR");
    std::ifstream f(std::filesystem::path(bin ? bin : OGX_BINARY_DIR) / "test_programs" / name, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

class CpuTest : public testing_support::SimTest {
protected:
    // Puts the code at segment:0000.
    void load(uint16_t segment, const std::vector<uint8_t>& code) {
        ASSERT_FALSE(code.empty()) << "nasm failed";
        for (size_t i = 0; i < code.size(); ++i) machine.write8(segment, static_cast<uint16_t>(i), code[i]);
    }
    void set_vector(uint8_t number, uint16_t segment, uint16_t offset) {
        machine.write16(0, static_cast<uint16_t>(number * 4), offset);
        machine.write16(0, static_cast<uint16_t>(number * 4 + 2), segment);
    }
    uint32_t vector(uint8_t number) {
        return static_cast<uint32_t>(machine.read16(0, static_cast<uint16_t>(number * 4 + 2))) << 16 |
               machine.read16(0, static_cast<uint16_t>(number * 4));
    }
    // Hooks the code at segment:0000 into INT 10h; its far pointer at `previous` gets the old vector.
    void hook_video(uint16_t segment, uint16_t previous) {
        machine.write16(segment, previous, machine.read16(0, 0x40));
        machine.write16(segment, static_cast<uint16_t>(previous + 2), machine.read16(0, 0x42));
        set_vector(0x10, segment, 0);
    }
    void put_file(const std::string& name, const std::string& bytes) {
        std::ofstream f(machine.drive_c / name, std::ios::binary | std::ios::trunc);
        f << bytes;
    }
    uint8_t crtc(uint8_t index) {
        machine.port_out(0x3D4, index);
        return machine.port_in(0x3D5);
    }
};

}  // namespace cpu_test
