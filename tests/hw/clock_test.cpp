// The memory clock: lookups by MHz, the configured clock, and the serial programming as the
// simulated synthesizer decodes it.
#include <gtest/gtest.h>

#include <cstring>

#include "records/config_block.h"
#include "hw/clock.h"
#include "hw/crtc.h"
#include "hw/platform.h"
#include "records/resident_data.h"
#include "tests/support/sim_fixture.h"
#include "ui/text.h"

namespace {

// Each test gets a fresh config block, so clock words stored by one test do not reach the next.
class ClockTest : public testing_support::SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        config_new_block(config_block());
    }
};

}  // namespace

// The argument is cut to 16 bits and its low byte is the key: 311 is 137h, giving 37h = 55, and
// 286 is 11Eh, giving 1Eh = 30.
TEST_F(ClockTest, LookupsByMegahertz) {
    struct Case { const char* argument; bool found; uint32_t word; uint8_t mhz; };
    const Case cases[] = {
        {"55", true, 0x00659C35, 55},
        {"80", false, 0, 0},
        {"311", true, 0x00659C35, 55},    // low 8 bits: 55
        {"286", true, 0x0067C4B5, 30},    // low 8 bits: 30
        {"ABC", false, 0, 0},             // reads as 0
        {"29", false, 0, 0},
        {"255", false, 0, 0},             // the end byte is never a key
        {"75", true, 0x006FEC2E, 75},
    };
    for (const Case& c : cases) {
        config_new_block(config_block());
        // A known word is seeded so that any write made by a failed lookup shows up in the byte
        // comparison.
        clock_word_store(config_block().clock_word, 0x00123456);
        ConfigBlock before = config_block();
        bool found = find_clock_word(static_cast<uint16_t>(text_to_long(c.argument)));
        EXPECT_EQ(found, c.found) << c.argument;
        if (c.found) {
            EXPECT_EQ(clock_word_value(config_block().clock_word), c.word) << c.argument;
            EXPECT_EQ(clock_speed(), c.mhz);
        } else {
            EXPECT_EQ(0, std::memcmp(&before, &config_block(), sizeof before)) << c.argument;
        }
    }
}

TEST_F(ClockTest, EveryRowReportsItsOwnMegahertz) {
    // Rows are 5 bytes with the MHz key first, and the table ends at an FFh byte; clock_speed maps
    // each stored word back to the key of its row.
    for (const uint8_t* row = clock_word_table; *row != 0xFF; row += 5) {
        ASSERT_TRUE(find_clock_word(row[0]));
        EXPECT_EQ(clock_speed(), row[0]);
    }
    // A word that matches no row makes clock_speed give 255.
    clock_word_store(config_block().clock_word, 0x00659C34);
    EXPECT_EQ(clock_speed(), 255);
    EXPECT_EQ(clock_word_table[CLOCK_ROWS * 5], 0xFF);
}

TEST_F(ClockTest, ProgrammingSendsTheConfiguredWordAndRestoresRegisters) {
    ASSERT_TRUE(find_clock_word(61));
    extended_enable();
    // CR42 is set to 01h behind the lock, so the test can check that programming gives back the
    // value it found.
    crtc_write(0x42, 0x01);
    extended_disable();
    uint8_t misc = port_in(0x3CC);

    program_memory_clock();

    EXPECT_TRUE(machine.vga.clock.latched & (1u << sim::board::MEMORY_CLOCK_REGISTER));
    // Only the low 24 bits are compared, and they must equal the word of the 61 MHz row.
    EXPECT_EQ(machine.vga.clock.words[sim::board::MEMORY_CLOCK_REGISTER] & 0xFFFFFF, 0x69A831u);
    double mhz = 0;
    ASSERT_TRUE(machine.memory_clock_mhz(mhz));
    EXPECT_NEAR(mhz, 61.0, 0.3);
    EXPECT_EQ(port_in(0x3CC), misc);
    extended_enable();
    EXPECT_EQ(crtc_read(0x42), 0x01);
    extended_disable();
    // With the lock closed, the extended register reads FFh.
    EXPECT_EQ(crtc_read(0x42), 0xFF);   // the lock is closed again
    EXPECT_TRUE(machine.interrupts_enabled);
}
