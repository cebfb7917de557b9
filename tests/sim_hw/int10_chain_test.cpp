// INT 10h through the vector: the BIOS's own entry, and other programs' handlers in memory, which
// run on the CPU (tests/sim_cpu has more).
#include "sim/machine/cpu.h"
#include "tests/sim_hw/board_fixture.h"

namespace simhw_test {
namespace {

class Chain : public Board {
protected:
    void far_jump(uint16_t segment, uint16_t offset, uint16_t to_segment, uint16_t to_offset) {
        m.write8(segment, offset, 0xEA);
        m.write16(segment, static_cast<uint16_t>(offset + 1), to_offset);
        m.write16(segment, static_cast<uint16_t>(offset + 3), to_segment);
    }
    void vector(uint16_t segment, uint16_t offset) {
        m.write16(0, 0x40, offset);
        m.write16(0, 0x42, segment);
    }
};

TEST_F(Chain, TheVectorLeadsToTheBiosEntryOnAFreshMachine) {
    EXPECT_EQ(m.read16(0, 0x40), sim::BIOS_INT10_OFFSET);
    EXPECT_EQ(m.read16(0, 0x42), sim::BIOS_INT10_SEGMENT);
    int10(0x0012);
    EXPECT_EQ(bda(0x449), 0x12);
}

TEST_F(Chain, PassThroughHandlersReachTheBios) {
    far_jump(0x1000, 0x0000, 0x1100, 0x0010);
    far_jump(0x1100, 0x0010, sim::BIOS_INT10_SEGMENT, sim::BIOS_INT10_OFFSET);
    vector(0x1000, 0x0000);
    int10(0x0012);
    EXPECT_EQ(bda(0x449), 0x12);
    EXPECT_EQ(int10(0x0F00).al(), 0x12);
}

TEST_F(Chain, AHandlerThatNeverReturnsIsStopped) {
    m.cpu_budget = 10000;
    far_jump(0x1000, 0x0000, 0x1000, 0x0000);   // jumps to itself
    vector(0x1000, 0x0000);
    EXPECT_THROW(int10(0x0007), sim::CpuFault);
    vector(sim::BIOS_INT10_SEGMENT, sim::BIOS_INT10_OFFSET);
    int10(0x0003);
    EXPECT_EQ(bda(0x449), 0x03);
}

}  // namespace
}  // namespace simhw_test
