// INT 10h through the vector: the BIOS, another program's pass-through handler, native handlers.
#include "tests/sim_hw/board_fixture.h"

namespace simhw_test {
namespace {

class Chain : public Board {
protected:
    void TearDown() override { sim::unregister_video_handler("test"); }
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

TEST_F(Chain, PassThroughHandlersReachTheBios) {
    far_jump(0x1000, 0x0000, 0x1100, 0x0010);
    far_jump(0x1100, 0x0010, sim::BIOS_INT10_SEGMENT, sim::BIOS_INT10_OFFSET);
    vector(0x1000, 0x0000);
    int10(0x0012);
    EXPECT_EQ(bda(0x449), 0x12);
    EXPECT_EQ(int10(0x0F00).al(), 0x12);
}

TEST_F(Chain, EndlessOrUnknownChainsEndInTheBios) {
    far_jump(0x1000, 0x0000, 0x1000, 0x0000);   // jumps to itself
    vector(0x1000, 0x0000);
    int10(0x0007);
    EXPECT_EQ(bda(0x449), 0x07);
    vector(0x2000, 0x0000);                      // no handler there
    int10(0x0003);
    EXPECT_EQ(bda(0x449), 0x03);
}

TEST_F(Chain, NativeHandlersAreRecognisedByAddressAndCanCallOn) {
    int seen = 0;
    sim::register_video_handler("test", [&seen](sim::Machine& machine, uint16_t segment, uint16_t offset, Regs& r) {
        if (segment != 0x3000 || offset != 0x0100) return false;
        ++seen;
        if (r.ah() == 0x00) r.ax = 0x0003;   // this hook turns every mode set into mode 03h
        machine.call_video_handler(0x1000, 0x0000, r);
        return true;
    });
    far_jump(0x1000, 0x0000, sim::BIOS_INT10_SEGMENT, sim::BIOS_INT10_OFFSET);
    far_jump(0x2000, 0x0000, 0x3000, 0x0100);   // another program hooked over ours
    vector(0x2000, 0x0000);
    int10(0x0012);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(bda(0x449), 0x03);

    // A handler that calls itself ends in the BIOS after 16 nested calls.
    seen = 0;
    sim::register_video_handler("test", [&seen](sim::Machine& machine, uint16_t segment, uint16_t offset, Regs& r) {
        if (segment != 0x3000 || offset != 0x0100) return false;
        ++seen;
        machine.call_video_handler(0x3000, 0x0100, r);
        return true;
    });
    int10(0x0007);
    EXPECT_EQ(seen, 16);
    EXPECT_EQ(bda(0x449), 0x07);
}

}  // namespace
}  // namespace simhw_test
