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

// On the board alone each switch patches the Miscellaneous Output register and the BIOS data area;
// the colour switch runs after the mono switch, from the monochrome state.
TEST_F(ModesTest, MonoAndColourSwitchesOnTheBoardAlone) {
    struct Case {
        const char* what;
        void (*switch_to)();
        uint8_t misc_bit0, flags_487, flags_488, flags_489, byte_48a, equipment, mode;
    };
    const Case cases[] = {
        {"mono", switch_to_mono, 0x00, 0x02, 0x02, 0x06, 0xFD, 0x30, 7},
        {"colour", switch_to_colour, 0x01, 0x00, 0x00, 0x00, 0xFB, 0x20, 3},
    };
    bios_data_write(0x48A, 0xF9);   // other bits of the combination byte must be kept
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.switch_to();
        EXPECT_EQ(misc() & 0x01, c.misc_bit0);
        EXPECT_EQ(bda(0x487) & 0x02, c.flags_487);
        EXPECT_EQ(bda(0x488) & 0x02, c.flags_488);
        EXPECT_EQ(bda(0x489) & 0x06, c.flags_489);
        EXPECT_EQ(bda(0x48A), c.byte_48a);
        EXPECT_EQ(bda(0x410) & 0x30, c.equipment);
        EXPECT_EQ(bda(0x449), c.mode);
    }
}

// With a second adapter of the kind switched to, the board and its BIOS flags stay as they are:
// the mode goes to the other adapter.
TEST_F(ModesTest, SwitchesLeaveTheBoardAloneWithASecondAdapter) {
    struct Case {
        const char* what;
        sim::SecondAdapter adapter;
        void (*before)();
        void (*switch_to)();
        uint8_t equipment;
    };
    const Case cases[] = {
        {"mono adapter, mono switch", sim::SecondAdapter::Mono, nullptr, switch_to_mono, 0x30},
        // The board on the monochrome display first, as the mono switch leaves it.
        {"colour adapter, colour switch", sim::SecondAdapter::Colour, switch_to_mono, switch_to_colour, 0x20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        with_second_adapter(c.adapter);
        if (c.before) c.before();
        const uint8_t board_misc = misc(), flags_487 = bda(0x487), flags_489 = bda(0x489);
        c.switch_to();
        EXPECT_EQ(misc() & 0x01, board_misc & 0x01);
        EXPECT_EQ(bda(0x487), flags_487);
        EXPECT_EQ(bda(0x489), flags_489);
        EXPECT_EQ(bda(0x410) & 0x30, c.equipment);
    }
}

TEST_F(ModesTest, TextModeFollowsTheColourFlag) {
    set_text_mode(0);
    EXPECT_EQ(bda(0x449), 7);
    EXPECT_EQ(run_state.text_segment, 0xB000);
    set_text_mode(CONFIG_COLOUR);
    EXPECT_EQ(bda(0x449), 3);
    EXPECT_EQ(run_state.text_segment, 0xB800);
}
