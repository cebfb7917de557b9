// A simulated PC built directly (no program, no drive) and helpers that talk to its ports.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "sim/machine/machine.h"
#include "timing/tables.h"

namespace simhw_test {

// Each test starts from a machine built with a default BoardConfig; a test that needs another
// board calls build, which resets the same Machine m, so nothing from the default build carries
// over.
class Board : public ::testing::Test {
protected:
    void SetUp() override { build(sim::BoardConfig{}); }
    void build(const sim::BoardConfig& config) { m.reset(config); }

    // Bit 0 of the misc output register (read at 3CCh) picks the CRTC pair: set gives 3D4h, clear
    // gives 3B4h. It is re-read on every call, so tests that flip the bit reach the registers at
    // their new port.
    uint16_t crtc_port() { return (m.port_in(0x3CC) & 1) ? 0x3D4 : 0x3B4; }
    uint8_t crtc(uint8_t index) {
        m.port_out(crtc_port(), index);
        return m.port_in(static_cast<uint16_t>(crtc_port() + 1));
    }
    // One word write carries both index and data: index 38h with value 48h goes out as 4838h, the
    // low byte landing at the index port and the high byte at the data port.
    void crtc(uint8_t index, uint8_t value) { m.port_out_word(crtc_port(), static_cast<uint16_t>(index | (value << 8))); }
    void unlock() {
        crtc(0x38, 0x48);
        crtc(0x39, 0xA5);
    }
    void lock() {
        crtc(0x38, 0x00);
        crtc(0x39, 0x00);
    }
    sim::Regs int10(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
        sim::Regs r;
        r.ax = ax;
        r.bx = bx;
        r.cx = cx;
        r.dx = dx;
        m.int10(r);
        return r;
    }
    // CR5B answers only while unlocked, so this unlocks first and leaves the registers unlocked;
    // only the low nibble is replaced, e.g. CR5B 37h with code 6 becomes 36h.
    void set_refresh_code(uint8_t code) {
        unlock();
        crtc(0x5B, static_cast<uint8_t>((crtc(0x5B) & 0xF0) | (code & 0x0F)));
    }
    uint8_t bda(uint16_t address) { return m.read8(0, address); }
    uint16_t bda16(uint16_t address) { return m.read16(0, address); }

    sim::Machine m;
};

}  // namespace simhw_test
