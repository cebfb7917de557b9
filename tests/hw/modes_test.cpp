// Text modes through the equipment word, the second-adapter probe, and the colour and mono switches:
// their effects on the simulated board's Miscellaneous Output register and the BIOS data area.
#include <gtest/gtest.h>

#include "records/config_block.h"
#include "hw/modes.h"
#include "hw/platform.h"
#include "records/resident_data.h"
#include "records/run_state.h"
#include "tests/support/sim_fixture.h"

namespace {

class ModesTest : public testing_support::SimTest {
protected:
    void with_second_adapter(sim::SecondAdapter adapter) {
        sim::BoardConfig config;
        config.second_adapter = adapter;
        reset_machine(config);
    }
    uint8_t bda(uint16_t address) { return bios_data_read(address); }
    uint8_t misc() { return port_in(0x3CC); }
};

}  // namespace

TEST_F(ModesTest, EquipmentBitsFollowTheMode) {
    struct Case { uint8_t mode, bits; };
    const Case cases[] = {{0, 0x10}, {1, 0x10}, {2, 0x20}, {6, 0x20}, {7, 0x30}, {0x12, 0x30}};
    for (const Case& c : cases) {
        bios_data_write(0x410, 0xC3);
        bios_data_write(0x411, 0x5A);
        set_mode_with_equipment(c.mode);
        EXPECT_EQ(bda(0x410), 0xC3 | c.bits) << int(c.mode);
        EXPECT_EQ(bda(0x411), 0x5A);
    }
    set_mode_with_equipment(3);
    EXPECT_EQ(bda(0x449), 3);
}

TEST_F(ModesTest, ProbeWithoutSecondAdapterFindsNothingAndRestores) {
    uint8_t before = misc();
    EXPECT_FALSE(probe_other_adapter(0x3B4));   // the board sits at 3D4h; nothing at 3B4h
    EXPECT_EQ(misc(), before);
    EXPECT_FALSE(probe_other_adapter(0x3D4));   // the board moves to 3B4h for the probe
    EXPECT_EQ(misc(), before);
}

TEST_F(ModesTest, ProbeFindsMonoAdapterAndKeepsItsRegister) {
    with_second_adapter(sim::SecondAdapter::Mono);
    port_out(0x3B4, 0x0E);
    port_out(0x3B5, 0x07);
    uint8_t before = misc();
    EXPECT_TRUE(probe_other_adapter(0x3B4));
    EXPECT_EQ(misc(), before);
    port_out(0x3B4, 0x0E);
    EXPECT_EQ(port_in(0x3B5), 0x07);
}

TEST_F(ModesTest, MonoAndColourSwitchesOnTheBoardAlone) {
    bios_data_write(0x48A, 0xF9);   // other bits of the combination byte must be kept
    switch_to_mono();
    EXPECT_EQ(misc() & 0x01, 0);
    EXPECT_EQ(bda(0x487) & 0x02, 0x02);
    EXPECT_EQ(bda(0x488) & 0x02, 0x02);
    EXPECT_EQ(bda(0x489) & 0x06, 0x06);
    EXPECT_EQ(bda(0x48A), 0xFD);
    EXPECT_EQ(bda(0x410) & 0x30, 0x30);
    EXPECT_EQ(bda(0x449), 7);

    switch_to_colour();
    EXPECT_EQ(misc() & 0x01, 0x01);
    EXPECT_EQ(bda(0x487) & 0x02, 0);
    EXPECT_EQ(bda(0x488) & 0x02, 0);
    EXPECT_EQ(bda(0x489) & 0x06, 0);
    EXPECT_EQ(bda(0x48A), 0xFB);
    EXPECT_EQ(bda(0x410) & 0x30, 0x20);
    EXPECT_EQ(bda(0x449), 3);
}

TEST_F(ModesTest, SwitchesLeaveTheBoardAloneWithASecondAdapter) {
    with_second_adapter(sim::SecondAdapter::Mono);
    uint8_t board_misc = misc();
    uint8_t flags_487 = bda(0x487), flags_489 = bda(0x489);
    switch_to_mono();
    EXPECT_EQ(misc() & 0x01, board_misc & 0x01);
    EXPECT_EQ(bda(0x487), flags_487);
    EXPECT_EQ(bda(0x489), flags_489);
    EXPECT_EQ(bda(0x410) & 0x30, 0x30);
}

TEST_F(ModesTest, ColourSwitchWithColourAdapterSkipsThePatch) {
    with_second_adapter(sim::SecondAdapter::Colour);
    // Put the board on the monochrome display first, as the mono switch does.
    switch_to_mono();
    ASSERT_EQ(misc() & 0x01, 0);
    uint8_t flags_487 = bda(0x487);
    switch_to_colour();
    EXPECT_EQ(misc() & 0x01, 0);                // the board stays monochrome
    EXPECT_EQ(bda(0x487), flags_487);
    EXPECT_EQ(bda(0x410) & 0x30, 0x20);
}

TEST_F(ModesTest, TextModeFollowsTheColourFlag) {
    set_text_mode(0);
    EXPECT_EQ(bda(0x449), 7);
    EXPECT_EQ(run_state.text_segment, 0xB000);
    set_text_mode(CONFIG_COLOUR);
    EXPECT_EQ(bda(0x449), 3);
    EXPECT_EQ(run_state.text_segment, 0xB800);
}
