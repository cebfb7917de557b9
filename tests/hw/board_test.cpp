// Board identification: the BIOS query's fields and version word, and the ROM name search.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hw/board.h"
#include "hw/platform.h"
#include "records/run_state.h"
#include "tests/support/sim_fixture.h"

namespace {

// Each test starts from a default RunState, so no field filled by an earlier query can satisfy a
// check.
class BoardTest : public testing_support::SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        run_state = RunState{};
    }
    // Rebuilds the machine with no board name in its ROM, so find_board can succeed only through
    // text placed by put_rom or through the flag bit.
    void without_name_in_rom() {
        sim::BoardConfig config;
        config.board_name_in_rom = false;
        reset_machine(config);
    }
    // Copies the text without its terminator to C0000h plus offset, so the offsets match the
    // positions the name search walks.
    void put_rom(uint16_t offset, const std::string& text) {
        std::memcpy(&machine.memory[0xC0000 + offset], text.data(), text.size());
    }
};

}  // namespace

// The VLB bus reads back as code 0 and the low five flag bits as 05h; the name lookups give
// "Unknown" for DAC 13 and "?" for 3 MB.
TEST_F(BoardTest, QueryFillsTheRunState) {
    sim::BoardConfig config;
    config.bus = sim::Bus::Vlb;
    config.memory_mb = 4;
    config.dac_type = 5;
    reset_machine(config);
    board_query();
    EXPECT_EQ(run_state.memory_mb, 4);
    EXPECT_EQ(run_state.bus, 0);
    EXPECT_EQ(run_state.dac_type, 5);
    EXPECT_EQ(run_state.board_flags & 0x1F, 0x05);
    EXPECT_GT(std::strlen(run_state.bios_version), 0u);
    EXPECT_STREQ(memory_name(run_state.memory_mb), "4M");
    EXPECT_STREQ(bus_name(run_state.bus), "VESA Local Bus");
    EXPECT_STREQ(board_name(1), "Orvanta GX PCI ");
    EXPECT_STREQ(dac_name(run_state.dac_type), "STG 1702");
    EXPECT_STREQ(dac_name(13), "Unknown");
    EXPECT_STREQ(memory_name(3), "?");
}

// Tabs, runs of spaces and CR LF all separate words, so the fifth word is "1234567890AB", cut to
// "123456789"; a text of four words gives an empty version.
TEST_F(BoardTest, VersionIsTheFifthWordCutToNineCharacters) {
    board_query();
    // Rewrite the text the BIOS points at and ask again.
    Regs r;
    r.ax = 0x1DAA;
    r.bx = 0xFDEC;
    video_bios(r);
    // Real-mode linear address: the segment in SI times 16 plus the offset in DI, e.g. 1000h:0020h
    // gives 10020h.
    uint32_t at = (uint32_t(r.si) << 4) + r.di;
    const std::string text = "one\ttwo  three\r\nfour 1234567890AB six";
    // The terminator is copied too, so the second query stops at the end of the new text.
    std::memcpy(&machine.memory[at], text.c_str(), text.size() + 1);
    board_query();
    EXPECT_STREQ(run_state.bios_version, "123456789");

    const std::string short_text = "a b c d";
    std::memcpy(&machine.memory[at], short_text.c_str(), short_text.size() + 1);
    board_query();
    EXPECT_STREQ(run_state.bios_version, "");
}

// The name is 12 characters, so placed at 0FF4h its last byte is 0FFFh, inside the window; at
// 0FF5h its last byte would be 1000h, outside it.
TEST_F(BoardTest, NameSearchCoversExactlyTheFirstFourKilobytes) {
    without_name_in_rom();
    board_query();
    // Clearing flag bit 02h leaves the ROM search as the only way to find the board.
    run_state.board_flags &= ~0x02;
    EXPECT_FALSE(find_board());

    put_rom(0x0FF4, " Orvanta GX ");   // ends at 0FFFh
    EXPECT_TRUE(find_board());
    // Blanks the name again so the next case is not found by the leftover text.
    put_rom(0x0FF4, "            ");

    put_rom(0x0FF5, " Orvanta GX ");   // begins too late
    EXPECT_FALSE(find_board());

    put_rom(0x0100, " Orvanta GY ");   // a near miss
    EXPECT_FALSE(find_board());

    run_state.board_flags |= 0x02;     // the BIOS vouches for the board
    EXPECT_TRUE(find_board());
}

TEST_F(BoardTest, DefaultRomCarriesTheName) {
    board_query();
    run_state.board_flags &= ~0x02;
    EXPECT_TRUE(find_board());
}
