// Helpers of the simulated DOS tests: INT 21h calls with registers, a host link that records.
#pragma once

#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "sim/machine/machine.h"
#include "tests/support/sim_fixture.h"

namespace dos_test {

// A host link that hands out prepared key batches and records console output.
struct RecordingHost : sim::HostLink {
    std::deque<std::string> batches;   // one batch per pump; the source ends when none is left
    std::string output;
    sim::Machine* machine = nullptr;

    bool pump_keys(bool) override {
        if (batches.empty()) return false;
        for (unsigned char c : batches.front()) machine->keys.push_back(c);
        batches.pop_front();
        return true;
    }
    void console_output(const char* text, size_t length, bool) override { output.append(text, length); }
};

inline std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void spit(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

class DosTest : public testing_support::SimTest {
protected:
    // INT 21h with AX, BX, CX, DX and the data pointer; returns the registers.
    sim::Regs dos(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0, const void* data = nullptr) {
        sim::Regs r;
        r.ax = ax;
        r.bx = bx;
        r.cx = cx;
        r.dx = dx;
        r.data = const_cast<void*>(data);
        machine.int21(r);
        return r;
    }
    // 0 and the handle, or the DOS error code (carry set).
    uint16_t open(const char* path, uint8_t mode, uint16_t* handle = nullptr) {
        sim::Regs r = dos(static_cast<uint16_t>(0x3D00 | mode), 0, 0, 0, path);
        if (r.carry()) return r.ax;
        if (handle) *handle = r.ax;
        return 0;
    }
    uint16_t create(const char* path, uint16_t* handle = nullptr, uint16_t attributes = 0) {
        sim::Regs r = dos(0x3C00, 0, attributes, 0, path);
        if (r.carry()) return r.ax;
        if (handle) *handle = r.ax;
        return 0;
    }
    uint16_t close(uint16_t handle) {
        sim::Regs r = dos(0x3E00, handle);
        return r.carry() ? r.ax : 0;
    }
    std::string read(uint16_t handle, uint16_t count) {
        std::string buf(count, '\0');
        sim::Regs r = dos(0x3F00, handle, count, 0, buf.data());
        EXPECT_FALSE(r.carry());
        buf.resize(r.carry() ? 0 : r.ax);
        return buf;
    }
    uint16_t write(uint16_t handle, const std::string& bytes) {
        sim::Regs r = dos(0x4000, handle, static_cast<uint16_t>(bytes.size()), 0, bytes.data());
        return r.carry() ? r.ax : 0;
    }
    std::filesystem::path drive() const { return machine.drive_c; }

    void attach_host() {
        host.machine = &machine;
        machine.host = &host;
    }

    RecordingHost host;
};

}  // namespace dos_test
