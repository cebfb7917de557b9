// Finding and removing an installed resident copy, and the tail of the mode commands that re-applies
// the configured monitor.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "records/config_block.h"
#include "hw/crtc.h"
#include "hw/platform.h"
#include "resident/resident.h"
#include "records/resident_data.h"
#include "records/run_state.h"
#include "tests/support/sim_fixture.h"
#include "timing/tables.h"

namespace {

// Offset within the allocated block that INT 10h is pointed at; the copy is laid out so that its
// signature text begins 0x12F bytes past this offset, the same place the signature test below
// alters.
constexpr uint16_t COPY_HOOK_OFFSET = 0x0400;

class ResidentTest : public testing_support::SimTest {
protected:
    // Each test starts from an empty run state and a freshly built configuration block, so flags
    // set by one test never reach the next.
    void SetUp() override {
        SimTest::SetUp();
        run_state = RunState{};
        config_new_block(config_block());
    }

    // DOS function 35h with AL=10h returns the current INT 10h vector in ES:BX.
    void get_vector(uint16_t& segment, uint16_t& offset) {
        Regs r;
        r.ax = 0x3510;
        dos_call(r);
        segment = r.es;
        offset = r.bx;
    }

    // Lays a copy of the resident data into a memory block of its own and points INT 10h at its hook.
    // Returns the block's segment.
    uint16_t install_fake_copy(uint16_t previous_segment, uint16_t previous_offset) {
        // DOS function 48h allocates 100h paragraphs (4 KB); the new block's segment comes back in
        // AX, and carry set would mean the allocation failed.
        Regs alloc;
        alloc.ax = 0x4800;
        alloc.bx = 0x100;
        dos_call(alloc);
        EXPECT_FALSE(alloc.carry());
        uint16_t segment = alloc.ax;

        ResidentData copy = resident;
        // The previous handler is stored as a far pointer, low byte first: offset in bytes 0-1,
        // segment in bytes 2-3.
        copy.saved_previous_handler[0] = previous_offset & 0xFF;
        copy.saved_previous_handler[1] = previous_offset >> 8;
        copy.saved_previous_handler[2] = previous_segment & 0xFF;
        copy.saved_previous_handler[3] = previous_segment >> 8;
        // The copy names its own block as its PSP, and the removal test expects that block's owner
        // to be cleared.
        copy.signature_psp[0] = segment & 0xFF;
        copy.signature_psp[1] = segment >> 8;
        // Subtracting the field offset makes signature_text land exactly at hook offset + 0x12F
        // within the block.
        uint16_t base = COPY_HOOK_OFFSET + 0x12F - offsetof(ResidentData, signature_text);
        std::memcpy(&machine.memory[(uint32_t(segment) << 4) + base], &copy, sizeof copy);

        Regs set;
        set.ax = 0x2510;
        set.ds = segment;
        set.dx = COPY_HOOK_OFFSET;
        dos_call(set);
        return segment;
    }

    // Reads the owner word at bytes 1-2 of the DOS memory control block one paragraph below the
    // block; zero marks the block free.
    uint16_t block_owner(uint16_t segment) {
        return uint16_t(machine.memory[(uint32_t(segment - 1) << 4) + 1] |
                        (machine.memory[(uint32_t(segment - 1) << 4) + 2] << 8));
    }
};

}  // namespace

TEST_F(ResidentTest, RemovesAnInstalledCopy) {
    uint16_t bios_segment, bios_offset;
    get_vector(bios_segment, bios_offset);
    uint16_t copy = install_fake_copy(bios_segment, bios_offset);
    ASSERT_NE(block_owner(copy), 0);

    // Removal must restore the saved vector, free the copy's block and leave interrupts enabled; a
    // second call then finds no copy behind INT 10h and returns false.
    EXPECT_TRUE(remove_if_installed());
    uint16_t segment, offset;
    get_vector(segment, offset);
    EXPECT_EQ(segment, bios_segment);
    EXPECT_EQ(offset, bios_offset);
    EXPECT_EQ(block_owner(copy), 0);
    EXPECT_TRUE(machine.interrupts_enabled);

    EXPECT_FALSE(remove_if_installed());
}

TEST_F(ResidentTest, AnyDifferentSignatureByteMeansNoCopy) {
    uint16_t bios_segment, bios_offset;
    get_vector(bios_segment, bios_offset);
    uint16_t copy = install_fake_copy(bios_segment, bios_offset);
    uint32_t signature = (uint32_t(copy) << 4) + COPY_HOOK_OFFSET + 0x12F;
    for (int i : {0, 12, 24}) {
        // XOR 0x20 alters one byte at the start, middle and end of the 25-byte signature; each
        // change alone must defeat detection, leaving the vector and block untouched, and the
        // second XOR restores the byte before the next one is tried.
        machine.memory[signature + i] ^= 0x20;
        EXPECT_FALSE(remove_if_installed()) << i;
        uint16_t segment, offset;
        get_vector(segment, offset);
        EXPECT_EQ(segment, copy);
        EXPECT_EQ(block_owner(copy) != 0, true);
        machine.memory[signature + i] ^= 0x20;
    }
}

TEST_F(ResidentTest, ModeCommandTailReappliesTheMonitorWhenTheRunTookACopyAway) {
    config_block().monitor_index = 8;
    run_state.state_flags = STATE_RESIDENT_REMOVED;
    try {
        // after_mode_command does not return normally: the simulator ends the program by throwing
        // ProgramTerminated, here with code 0 and without staying resident.
        after_mode_command();
        FAIL() << "after_mode_command returned";
    } catch (const sim::ProgramTerminated& end) {
        EXPECT_EQ(end.code, 0);
        EXPECT_FALSE(end.resident);
    }
    extended_enable();
    // Re-applying monitor 8 sets the low nibble of CR5B to timing class 7; the extended registers
    // are opened only around the read.
    EXPECT_EQ(crtc_read(0x5B) & 0x0F, 7);
    extended_disable();
    EXPECT_EQ(timing_entry(9).flags, 0x12);   // class 7, 1024x768 choice 2
    std::string screen;
    for (int r = 0; r < 25; ++r) screen += row_text(r);
    EXPECT_NE(screen.find("Configured Monitor: NEC 5FG          "), std::string::npos);
}

TEST_F(ResidentTest, ModeCommandTailEndsQuietlyOtherwise) {
    // Neither a run with no state flags nor one that only saved a custom monitor re-applies
    // anything: entry 9 stays clear and no monitor line is printed.
    for (uint8_t flags : {uint8_t(0x00), uint8_t(STATE_CUSTOM_SAVED)}) {
        config_block().monitor_index = flags ? CUSTOM_MONITOR : 8;
        run_state.state_flags = flags;
        EXPECT_THROW(after_mode_command(), sim::ProgramTerminated);
        EXPECT_EQ(timing_entry(9).flags, 0x00);
        std::string screen;
        for (int r = 0; r < 25; ++r) screen += row_text(r);
        EXPECT_EQ(screen.find("Configured Monitor"), std::string::npos);
    }
}

TEST_F(ResidentTest, SignatureRecordHoldsThePsp) {
    store_signature_psp(0x1234);
    EXPECT_EQ(resident.signature_psp[0], 0x34);
    EXPECT_EQ(resident.signature_psp[1], 0x12);
    EXPECT_EQ(std::string(resident.signature_text, 25), "Orvanta GX CUSTOM MONITOR");
    EXPECT_EQ(resident.signature_length[0], 25);
    EXPECT_EQ(resident.current_entry, 0xFF);
}
