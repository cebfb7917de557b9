// CRT controller access, the refresh code, the timing registers and the entry working set, against
// the simulated board.
#include <gtest/gtest.h>

#include <cstring>

#include "records/config_block.h"
#include "hw/crtc.h"
#include "hw/platform.h"
#include "records/resident_data.h"
#include "tests/support/sim_fixture.h"
#include "timing/tables.h"

namespace {

// Each test starts from a new config block; unlocked_read opens the extended registers for one
// read only and closes them again.
class CrtcTest : public testing_support::SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        config_new_block(config_block());
    }
    uint8_t unlocked_read(uint8_t index) {
        extended_enable();
        uint8_t v = crtc_read(index);
        extended_disable();
        return v;
    }
};

}  // namespace

// Misc Output bit 0 selects the CRTC at 3D4h or 3B4h. crtc_update keeps the masked bits and ORs in
// the value: 5Ah & F0h = 50h, and 50h | 03h = 53h.
TEST_F(CrtcTest, PortPairFollowsMiscOutputBitZero) {
    port_out(0x3C2, port_in(0x3CC) | 0x01);
    EXPECT_EQ(crtc_base(), 0x3D4);
    port_out(0x3C2, port_in(0x3CC) & 0xFE);
    EXPECT_EQ(crtc_base(), 0x3B4);
    crtc_write(0x0E, 0x5A);
    EXPECT_EQ(machine.vga.crtc[0x0E], 0x5A);
    port_out(0x3B4, 0x0E);
    EXPECT_EQ(port_in(0x3B5), 0x5A);
    crtc_update(0x0E, 0xF0, 0x03);
    EXPECT_EQ(crtc_read(0x0E), 0x53);
}

// CR5B keeps its high nibble: with A6h there, code 1Fh gives AFh and code 03h gives A3h. The call
// works with the lock closed and leaves it closed.
TEST_F(CrtcTest, RefreshCodeTakesOnlyTheLowNibbleAndRelocks) {
    extended_enable();
    crtc_write(0x5B, 0xA6);
    extended_disable();
    set_refresh_code(0x1F);
    EXPECT_EQ(unlocked_read(0x5B), 0xAF);
    set_refresh_code(0x03);
    EXPECT_EQ(unlocked_read(0x5B), 0xA3);
    // The lock is closed again: a write to an extended register does not take.
    crtc_write(0x5B, 0x00);
    EXPECT_EQ(unlocked_read(0x5B), 0xA3);
}

// The 15 registers go from CR00 to CR5E. Writing sets bit 7 of CR11 (0Ch becomes 8Ch), and reading
// clears it in the copy, so the two copies match.
TEST_F(CrtcTest, TimingRegistersRoundTripWithProtectionRestored) {
    TimingEntry written{};
    for (int i = 0; i < 15; ++i) written.registers[i] = static_cast<uint8_t>(0x20 + 3 * i);
    written.registers[10] = 0x0C;   // CR11 with bit 7 clear
    extended_enable();              // CR5D/CR5E are written in whatever lock state is left open
    write_timing_registers(written);
    EXPECT_EQ(crtc_read(0x11), 0x8C);
    EXPECT_EQ(crtc_read(0x00), 0x20);
    EXPECT_EQ(crtc_read(0x5E), 0x20 + 3 * 14);

    TimingEntry read{};
    read_timing_registers(read);
    extended_disable();
    EXPECT_EQ(0, std::memcmp(read.registers, written.registers, 15));
    EXPECT_EQ(read.registers[10] & 0x80, 0);
    // The protection bit set during the write stays set in the hardware.
    EXPECT_EQ(crtc_read(0x11) & 0x80, 0x80);
}

// Bank 2Bh puts its low nibble B into CR35 and its bits 4-5 (value 2) into CR51 bits 2-3, which
// gives 08h. Engine access sets CR31 bit 3 and CR40 bit 0.
TEST_F(CrtcTest, BankAndEngineAccessBits) {
    select_bank(0x2B);
    EXPECT_EQ(crtc_read(0x31) & 0x01, 0x01);
    EXPECT_EQ(crtc_read(0x35) & 0x0F, 0x0B);
    EXPECT_EQ(crtc_read(0x51) & 0x0C, 0x08);
    enable_engine_access();
    EXPECT_EQ(crtc_read(0x31) & 0x09, 0x09);
    EXPECT_EQ(crtc_read(0x40) & 0x01, 0x01);
    extended_disable();
}

// Polarity is flags bits 6-7: 52h gives 1. apply_polarity(3) writes C0h into Misc Output bits 6-7
// and keeps the low six flag bits, 12h. restore_entry returns the saved flags and refresh code.
TEST_F(CrtcTest, WorkingSetSaveRestoreAndPolarity) {
    TimingEntry& entry = timing_entry(5);
    entry.flags = 0x52;
    entry.refresh_code = 0x1;
    select_entry(5);
    EXPECT_EQ(working_set.current_entry, 5);
    EXPECT_EQ(working_set.refresh_index, 2);
    EXPECT_EQ(working_set.polarity, 1);
    save_entry();

    uint8_t misc = port_in(0x3CC);
    apply_polarity(3);
    EXPECT_EQ(port_in(0x3CC), (misc & 0x3F) | 0xC0);
    EXPECT_EQ(entry.polarity(), 3);
    EXPECT_EQ(entry.flags & 0x3F, 0x12);
    entry.refresh_code = 0x9;

    restore_entry();
    EXPECT_EQ(entry.flags, 0x52);
    EXPECT_EQ(entry.refresh_code, 0x1);
}
