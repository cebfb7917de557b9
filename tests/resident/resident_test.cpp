// The resident timing module: MONITOR, -U and /U, finding and removing an installed copy, the
// memory walk, the interactive run that takes a copy away and puts it back, and the mode commands'
// tail that re-applies the configured monitor.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hw/crtc.h"
#include "hw/platform.h"
#include "records/config_block.h"
#include "records/resident_data.h"
#include "records/run_state.h"
#include "resident/resident.h"
#include "sim/dos/dos.h"
#include "tests/shell/shell_fixture.h"
#include "timing/tables.h"

using shell_testing::Outcome;
using shell_testing::ShellTest;

namespace {

const std::string BANNER =
    "\nOrvanta GX CUSTOM MONITOR, V1.0\nCopyright (C) 1994 Quillon Technology. All rights reserved. \n";
const std::string ALREADY = "\n  Orvanta GX CUSTOM MONITOR is already installed.\n\n";
const std::string INSTALLED = "\n  Orvanta GX CUSTOM MONITOR is installed.\n\n";
const std::string UNLOADED = "\n  Orvanta GX CUSTOM MONITOR is unloaded from memory.\n\n";
const std::string ABSENT = "\n  Orvanta GX CUSTOM MONITOR is not installed.\n\n";
const std::string ESC = "\x1B";

constexpr uint16_t HOOK_OFFSET = offsetof(ResidentData, hook_code);

struct Vector {
    uint16_t segment, offset;
    bool operator==(const Vector&) const = default;
};

class ResidentRun : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        configure_monitor(CUSTOM_MONITOR);
    }

    // The program file names the monitor; its flags already carry the board's memory size, so
    // that nothing asks to save.
    void configure_monitor(uint8_t index) {
        settle_file_block();
        edit_file_block([index](ConfigBlock& b) { b.monitor_index = index; });
    }

    Vector vector() const { return Vector{machine.read16(0, 0x42), machine.read16(0, 0x40)}; }
    void set_vector(Vector v) {
        machine.write16(0, 0x40, v.offset);
        machine.write16(0, 0x42, v.segment);
    }

    std::vector<sim::ArenaBlock> arena() const {
        std::vector<sim::ArenaBlock> blocks;
        EXPECT_TRUE(sim::arena_walk(machine, blocks));
        return blocks;
    }
    uint16_t owner_of(uint16_t segment) const { return machine.read16(static_cast<uint16_t>(segment - 1), 1); }

    // Blocks that hold a program prefix kept resident: a 99-paragraph block owned by itself.
    int resident_copies() const {
        int n = 0;
        for (const sim::ArenaBlock& b : arena())
            if (b.owner == b.mcb + 1 && b.size == RESIDENT_PARAGRAPHS) ++n;
        return n;
    }

    std::string read_drive_file(const char* name) const {
        std::ifstream in(dir / "drive_c" / name, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // MONITOR with the custom monitor configured; returns the PSP of the copy it leaves.
    uint16_t install() {
        Outcome o = run({"MONITOR"});
        EXPECT_TRUE(o.resident) << o.out;
        return machine.psp();
    }

    const Vector bios{sim::BIOS_INT10_SEGMENT, sim::BIOS_INT10_OFFSET};
};

}  // namespace

TEST_F(ResidentRun, MonitorKeepsTheProgramsOwnResidentPartInTheChain) {
    Outcome o = run({"monitor"});
    ASSERT_TRUE(o.ended);
    EXPECT_EQ(o.code, 0);
    EXPECT_TRUE(o.resident);
    EXPECT_EQ(o.resident_paragraphs, 99);
    EXPECT_EQ(o.out, BANNER + INSTALLED);

    const uint16_t psp = machine.psp();
    const uint16_t image = static_cast<uint16_t>(psp + 0x10);
    EXPECT_EQ(vector(), (Vector{image, HOOK_OFFSET}));

    // Only the program block stays, cut to the prefix and the resident part; the environment and
    // every other block the program held are free.
    for (const sim::ArenaBlock& b : arena()) {
        if (b.mcb + 1 == psp) {
            EXPECT_EQ(b.owner, psp);
            EXPECT_EQ(b.size, 99);
        } else {
            EXPECT_NE(b.owner, psp) << std::hex << b.mcb;
        }
    }
    EXPECT_EQ(machine.read16(psp, 0x2C), 0) << "the prefix still names the freed environment";

    // The copy is the program's data as it stood: the block loaded from the file, the handler that
    // was in the vector, the PSP in the signature record.
    std::vector<uint8_t> copy(sizeof(ResidentData));
    for (size_t i = 0; i < copy.size(); ++i) copy[i] = machine.read8(image, static_cast<uint16_t>(i));
    EXPECT_EQ(std::memcmp(copy.data(), &resident, copy.size()), 0);
    ResidentData stored;
    std::memcpy(&stored, copy.data(), sizeof stored);
    EXPECT_EQ(stored.config.monitor_index, CUSTOM_MONITOR);
    EXPECT_EQ(stored.saved_previous_handler[0] | (stored.saved_previous_handler[1] << 8), bios.offset);
    EXPECT_EQ(stored.saved_previous_handler[2] | (stored.saved_previous_handler[3] << 8), bios.segment);
    EXPECT_EQ(stored.signature_psp[0] | (stored.signature_psp[1] << 8), psp);
    EXPECT_EQ(stored.current_entry, 0xFF);
    EXPECT_TRUE(machine.interrupts_enabled);

    // The command interpreter's MEM names the block.
    EXPECT_EQ(machine.run_command("mem >MEM.TXT"), 0);
    char line[64];
    std::snprintf(line, sizeof line, " %04X         1,584  OGXMODE\r\n", psp);
    EXPECT_NE(read_drive_file("MEM.TXT").find(line), std::string::npos) << read_drive_file("MEM.TXT");
}

TEST_F(ResidentRun, MonitorTwiceLeavesOneCopy) {
    const uint16_t psp = install();
    const Vector installed = vector();
    Outcome o = run({"MONITOR"});
    ASSERT_TRUE(o.ended);
    EXPECT_EQ(o.code, 0);
    EXPECT_FALSE(o.resident);
    EXPECT_EQ(o.out, BANNER + ALREADY);
    EXPECT_EQ(vector(), installed);
    EXPECT_EQ(owner_of(psp), psp);
    EXPECT_EQ(resident_copies(), 1);
}

TEST_F(ResidentRun, UnloadPutsTheVectorBackAndFreesTheCopy) {
    for (const char* word : {"-U", "/u"}) {
        const uint16_t psp = install();
        Outcome o = run({word});
        ASSERT_TRUE(o.ended) << word;
        EXPECT_EQ(o.code, 0);
        EXPECT_EQ(o.out, BANNER + UNLOADED) << word;
        EXPECT_EQ(vector(), bios);
        EXPECT_EQ(owner_of(psp), 0);
        EXPECT_EQ(resident_copies(), 0);

        o = run({word});
        ASSERT_TRUE(o.ended);
        EXPECT_EQ(o.code, 0);
        EXPECT_EQ(o.out, BANNER + ABSENT) << word;
    }
}

TEST_F(ResidentRun, CopyUnderAnotherHandlerIsNeitherFoundNorTouched) {
    const uint16_t psp = install();
    const Vector copy = vector();
    // Another program hooks INT 10h over the copy: a far jump to the copy in a block of its own.
    sim::Regs alloc;
    alloc.ax = 0x4800;
    alloc.bx = 1;
    machine.int21(alloc);
    ASSERT_FALSE(alloc.carry());
    machine.write8(alloc.ax, 0, 0xEA);
    machine.write16(alloc.ax, 1, copy.offset);
    machine.write16(alloc.ax, 3, copy.segment);
    machine.write16(static_cast<uint16_t>(alloc.ax - 1), 1, alloc.ax);   // it stays, as a TSR would
    set_vector(Vector{alloc.ax, 0});

    Outcome o = run({"-U"});
    ASSERT_TRUE(o.ended);
    EXPECT_EQ(o.out, BANNER + ABSENT);
    EXPECT_EQ(vector(), (Vector{alloc.ax, 0}));
    EXPECT_EQ(owner_of(psp), psp);
    EXPECT_EQ(resident_copies(), 1);

    // MONITOR does not see it either, and installs a second copy above the other handler.
    o = run({"MONITOR"});
    EXPECT_EQ(o.out, BANNER + INSTALLED);
    EXPECT_EQ(resident_copies(), 2);
}

TEST_F(ResidentRun, AnyDifferentSignatureByteMeansNoCopy) {
    const uint16_t psp = install();
    const Vector copy = vector();
    const uint32_t signature = (uint32_t(copy.segment) << 4) + copy.offset + 0x12F;
    for (int i = 0; i < 25; ++i) {
        machine.memory[signature + i] ^= 0x01;
        Outcome o = run({"-U"});
        EXPECT_EQ(o.out, BANNER + ABSENT) << i;
        EXPECT_EQ(vector(), copy) << i;
        EXPECT_EQ(owner_of(psp), psp) << i;
        machine.memory[signature + i] ^= 0x01;
    }
    EXPECT_EQ(run({"-U"}).out, BANNER + UNLOADED);
}

TEST_F(ResidentRun, AnotherMonitorIsAppliedSavedAndNamed) {
    configure_monitor(8);   // NEC 5FG, class 7
    const std::string named = "\n Configured Monitor: NEC 5FG          \n";
    Outcome o = run({"MONITOR"});
    ASSERT_TRUE(o.ended);
    EXPECT_EQ(o.code, 0);
    EXPECT_FALSE(o.resident);
    EXPECT_EQ(o.out, named);
    EXPECT_EQ(file_block().entries[9].flags, 0x12);   // class 7, 1024x768 choice 2, saved
    EXPECT_EQ(row_text(0).substr(1, 11), std::string("  \xFE Quillon"));
    extended_enable();
    EXPECT_EQ(crtc_read(0x5B) & 0x0F, 7);
    extended_disable();
    EXPECT_EQ(vector(), bios);
    EXPECT_EQ(resident_copies(), 0);
}

TEST_F(ResidentRun, UnloadWithAnotherMonitorOnlyNamesIt) {
    const Vector copy = (install(), vector());
    configure_monitor(8);
    const ConfigBlock file_before = file_block();
    Outcome o = run({"-U"});
    ASSERT_TRUE(o.ended);
    EXPECT_EQ(o.code, 0);
    EXPECT_EQ(o.out, "\n Configured Monitor: NEC 5FG          \n");
    EXPECT_EQ(row_text(0).substr(1, 11), std::string("  \xFE Quillon"));
    // No copy is looked for: the installed one stays.
    EXPECT_EQ(vector(), copy);
    EXPECT_EQ(resident_copies(), 1);
    const ConfigBlock file_after = file_block();
    EXPECT_EQ(std::memcmp(file_before.bytes(), file_after.bytes(), CONFIG_BLOCK_SIZE), 0);
}

TEST_F(ResidentRun, InteractiveRunTakesTheCopyAwayAndPutsItBackAtItsExit) {
    const uint16_t first = install();
    // While the menus run, INT 10h is the BIOS's and the copy's memory is free.
    Outcome o = run({});
    ASSERT_TRUE(o.waiting);
    EXPECT_EQ(vector(), bios);
    EXPECT_EQ(owner_of(first), 0);
    EXPECT_NE(run_state.state_flags & STATE_RESIDENT_REMOVED, 0);

    // Esc ends the run through the start mode's keyword (03h), which installs the program again;
    // a start mode without a keyword (51h) ends the same way. Each run finds the copy that the
    // one before left.
    install();
    for (uint16_t start : {0x03, 0x51}) {
        Regs r;
        r.ax = start;
        video_bios(r);
        type(ESC);
        o = run({});
        ASSERT_TRUE(o.ended) << start;
        EXPECT_EQ(o.code, 0);
        EXPECT_TRUE(o.resident) << start;
        EXPECT_EQ(video_mode(), start);
        EXPECT_EQ(o.out, BANNER + INSTALLED) << start;
        EXPECT_EQ(vector(), (Vector{static_cast<uint16_t>(machine.psp() + 0x10), HOOK_OFFSET}));
        EXPECT_EQ(resident_copies(), 1);
    }

    // Without a copy at the start nothing is installed at the exit.
    ASSERT_EQ(run({"-U"}).out, BANNER + UNLOADED);
    type(ESC);
    o = run({});
    ASSERT_TRUE(o.ended);
    EXPECT_FALSE(o.resident);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(vector(), bios);
}

// ---- The memory walk ----------------------------------------------------------------------------

class MemoryWalk : public testing_support::SimTest {
protected:
    uint16_t allocate(uint16_t paragraphs) {
        Regs r;
        r.ax = 0x4800;
        r.bx = paragraphs;
        dos_call(r);
        EXPECT_FALSE(r.carry());
        return r.ax;
    }
    uint16_t owner_of(uint16_t segment) const { return machine.read16(static_cast<uint16_t>(segment - 1), 1); }
};

TEST_F(MemoryWalk, FreesTheProgramsOtherBlocksAndStopsAtTheFirstThatIsNotM) {
    const uint16_t psp = machine.psp();
    const uint16_t environment = machine.read16(psp, 0x2C);
    for (bool cut : {false, true}) {
        SCOPED_TRACE(cut ? "chain cut after the first block" : "whole chain");
        reset_machine(sim::BoardConfig{});
        ASSERT_EQ(machine.psp(), psp);
        const uint16_t a = allocate(4), b = allocate(4), c = allocate(4);
        // A block of another owner between them is left alone.
        machine.write16(static_cast<uint16_t>(b - 1), 1, 0x0222);
        if (cut) machine.write8(static_cast<uint16_t>(b - 1), 0, 'Z');
        release_program_blocks();
        EXPECT_EQ(owner_of(environment), 0);
        EXPECT_EQ(machine.read16(psp, 0x2C), 0);
        EXPECT_EQ(owner_of(a), 0);
        EXPECT_EQ(owner_of(b), 0x0222);
        EXPECT_EQ(owner_of(c), cut ? psp : 0);
        EXPECT_EQ(owner_of(psp), psp);   // the program's own block is spared
    }
}

// ---- The mode commands' tail --------------------------------------------------------------------

class ModeCommandTail : public testing_support::SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        run_state = RunState{};
        config_new_block(config_block());
    }
    std::string screen() const {
        std::string s;
        for (int r = 0; r < 25; ++r) s += row_text(r);
        return s;
    }
};

TEST_F(ModeCommandTail, ReappliesTheMonitorWhenTheRunTookACopyAwayOrSavedTimings) {
    for (uint8_t flags : {STATE_RESIDENT_REMOVED, STATE_CUSTOM_SAVED}) {
        config_new_block(config_block());
        config_block().monitor_index = 8;
        run_state.state_flags = flags;
        try {
            after_mode_command();
            FAIL() << "after_mode_command returned";
        } catch (const sim::ProgramTerminated& end) {
            EXPECT_EQ(end.code, 0);
            EXPECT_FALSE(end.resident);
        }
        extended_enable();
        EXPECT_EQ(crtc_read(0x5B) & 0x0F, 7);
        extended_disable();
        EXPECT_EQ(timing_entry(9).flags, 0x12);   // class 7, 1024x768 choice 2
        EXPECT_NE(screen().find("Configured Monitor: NEC 5FG          "), std::string::npos);
    }
}

TEST_F(ModeCommandTail, EndsQuietlyOtherwise) {
    for (uint8_t monitor : {uint8_t(8), CUSTOM_MONITOR}) {
        config_block().monitor_index = monitor;
        try {
            after_mode_command();
        } catch (const sim::ProgramTerminated& end) {
            EXPECT_FALSE(end.resident);
        }
        EXPECT_EQ(timing_entry(9).flags, 0x00);
        EXPECT_EQ(screen().find("Configured Monitor"), std::string::npos);
        EXPECT_EQ(machine.read16(0, 0x42), sim::BIOS_INT10_SEGMENT);
    }
}
