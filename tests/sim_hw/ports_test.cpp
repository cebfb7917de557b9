// The board's register ports: CRTC addressing, the extended-register lock, register protection,
// the second adapter, the clock synthesizer's serial interface.
#include <vector>

#include "tests/sim_hw/board_fixture.h"

namespace simhw_test {
namespace {

// At power on misc bit 0 is set, so the CRTC answers at 3D4h/3D5h and reads at 3B5h give FFh;
// clearing the bit moves the same registers, CR0E still 12h, to 3B4h.
TEST_F(Board, CrtcAnswersAtThePortMiscOutputBitZeroNames) {
    uint8_t misc = m.port_in(0x3CC);
    ASSERT_EQ(misc & 1, 1);
    m.port_out(0x3D4, 0x0E);
    m.port_out(0x3D5, 0x12);
    EXPECT_EQ(m.port_in(0x3D5), 0x12);
    m.port_out(0x3B4, 0x0E);
    EXPECT_EQ(m.port_in(0x3B5), 0xFF) << "nothing answers at the other pair";

    m.port_out(0x3C2, static_cast<uint8_t>(misc & ~1));
    m.port_out(0x3B4, 0x0E);
    EXPECT_EQ(m.port_in(0x3B5), 0x12) << "the same register file, now at 3B4h";
    m.port_out(0x3D4, 0x0E);
    EXPECT_EQ(m.port_in(0x3D5), 0xFF);
}

// Both keys are needed, 48h to CR38 and A5h to CR39. While locked, extended registers read FFh and
// drop writes, and values written while unlocked survive a lock and unlock.
TEST_F(Board, ExtendedRegistersAnswerOnlyWhileUnlocked) {
    unlock();
    crtc(0x5B, 0x37);
    crtc(0x35, 0x05);
    EXPECT_EQ(crtc(0x5B), 0x37);
    lock();
    EXPECT_EQ(crtc(0x5B), 0xFF) << "a locked register reads FFh";
    crtc(0x5B, 0x11);
    crtc(0x31, 0x0F);
    EXPECT_EQ(crtc(0x38), 0x00) << "the lock registers themselves always answer";
    crtc(0x38, 0x48);
    EXPECT_EQ(crtc(0x5B), 0xFF) << "half an unlock is no unlock";
    crtc(0x39, 0xA5);
    EXPECT_EQ(crtc(0x5B), 0x37) << "writes while locked were ignored";
    EXPECT_EQ(crtc(0x35), 0x05);
    crtc(0x5B, 0x22);
    EXPECT_EQ(crtc(0x5B), 0x22);
    lock();
    unlock();
    EXPECT_EQ(crtc(0x5B), 0x22);
}

// With CR11 bit 7 set, CR00 and CR06 drop writes and CR07 takes only bit 4: writing ~cr07 must
// read back as cr07 with bit 4 flipped, i.e. cr07 ^ 10h.
TEST_F(Board, Cr11BitSevenProtectsTheHorizontalRegisters) {
    crtc(0x11, static_cast<uint8_t>(crtc(0x11) | 0x80));
    uint8_t cr00 = crtc(0x00), cr06 = crtc(0x06), cr07 = crtc(0x07);
    crtc(0x00, static_cast<uint8_t>(cr00 + 1));
    crtc(0x06, static_cast<uint8_t>(cr06 + 1));
    crtc(0x07, static_cast<uint8_t>(~cr07));
    EXPECT_EQ(crtc(0x00), cr00);
    EXPECT_EQ(crtc(0x06), cr06);
    EXPECT_EQ(crtc(0x07), static_cast<uint8_t>((cr07 & ~0x10) | (~cr07 & 0x10))) << "only bit 4 of CR07 changes";
    crtc(0x09, 0x4F);
    EXPECT_EQ(crtc(0x09), 0x4F) << "CR09 is not protected";

    crtc(0x11, static_cast<uint8_t>(crtc(0x11) & 0x7F));
    crtc(0x00, 0x77);
    crtc(0x07, 0xFF);
    EXPECT_EQ(crtc(0x00), 0x77);
    EXPECT_EQ(crtc(0x07), 0xFF);
}

TEST_F(Board, WordWritesGoToIndexAndDataAndUnansweredPortsReadFF) {
    // 0F02h puts index 02h at 3C4h and data 0Fh at 3C5h.
    m.port_out_word(0x3C4, 0x0F02);
    EXPECT_EQ(m.port_in(0x3C4), 0x02);
    EXPECT_EQ(m.port_in(0x3C5), 0x0F);
    EXPECT_EQ(m.port_in(0x0300), 0xFF);
    EXPECT_EQ(m.port_in_word(0x9AE8), 0xFFFF) << "the engine does not answer while CR40 bit 0 is clear";
}

TEST_F(Board, DacStoresWhatIsWrittenAndReadsItBack) {
    // Six component writes from index 10h fill entries 10h and 11h, three each, so the last value
    // 15h is entry 11h's third component; reading from 3C7h 10h returns them in the same order.
    m.port_out(0x3C8, 0x10);
    for (uint8_t v : {0xFF, 0x01, 0x3F, 0x20, 0x00, 0x15}) m.port_out(0x3C9, v);
    m.port_out(0x3C7, 0x10);
    std::vector<uint8_t> back;
    for (int i = 0; i < 6; ++i) back.push_back(m.port_in(0x3C9));
    EXPECT_EQ(back, (std::vector<uint8_t>{0xFF, 0x01, 0x3F, 0x20, 0x00, 0x15}));
    EXPECT_EQ(m.vga.dac[0x11][2], 0x15);
}

// The adapter probe: point the board away, then write 0 and 2Ah to CR0E at the probed port.
bool probe(sim::Machine& m, uint16_t port) {
    uint8_t misc = m.port_in(0x3CC);
    // The board's CRTC is moved to the pair not probed, so only a second adapter can answer; CR0E
    // is saved, tested with 00h then 2Ah, and restored along with misc.
    m.port_out(0x3C2, static_cast<uint8_t>(port == 0x3D4 ? (misc & ~1) : (misc | 1)));
    m.port_out(port, 0x0E);
    uint8_t kept = m.port_in(static_cast<uint16_t>(port + 1));
    bool found = false;
    m.port_out(port, 0x0E);
    m.port_out(static_cast<uint16_t>(port + 1), 0x00);
    if (m.port_in(static_cast<uint16_t>(port + 1)) == 0) {
        m.port_out(static_cast<uint16_t>(port + 1), 0x2A);
        found = m.port_in(static_cast<uint16_t>(port + 1)) == 0x2A;
    }
    m.port_out(port, 0x0E);
    m.port_out(static_cast<uint16_t>(port + 1), kept);
    m.port_out(0x3C2, misc);
    return found;
}

TEST_F(Board, SecondAdapterIsFoundExactlyWhereItIs) {
    struct Case {
        sim::SecondAdapter second;
        bool at_3d4, at_3b4;
    };
    // A mono adapter beside a board on a colour display; a colour adapter beside a board on a
    // monochrome display.
    for (Case c : {Case{sim::SecondAdapter::None, false, false}, Case{sim::SecondAdapter::Mono, false, true},
                   Case{sim::SecondAdapter::Colour, true, false}}) {
        sim::BoardConfig config;
        config.second_adapter = c.second;
        // A mono adapter sits beside a board on a colour display (board at 3D4h), a colour adapter
        // beside one on a mono display (board at 3B4h), so the pairs never clash.
        config.colour_display = c.second != sim::SecondAdapter::Colour;
        build(config);
        uint8_t misc = m.port_in(0x3CC);
        EXPECT_EQ(probe(m, 0x3D4), c.at_3d4) << static_cast<int>(c.second);
        EXPECT_EQ(probe(m, 0x3B4), c.at_3b4) << static_cast<int>(c.second);
        EXPECT_EQ(m.port_in(0x3CC), misc);
    }
}

TEST_F(Board, MonoAdapterOwnsItsPortsAndMemoryBesideTheBoard) {
    sim::BoardConfig config;
    config.second_adapter = sim::SecondAdapter::Mono;
    build(config);
    m.port_out(0x3B4, 0x0E);
    m.port_out(0x3B5, 0x2A);
    EXPECT_EQ(m.vga.second.crtc[0x0E], 0x2A);
    m.port_out(0x3D4, 0x0E);
    EXPECT_NE(m.port_in(0x3D5), 0x2A) << "the board's own CR0E is untouched";
    m.write16(0xB000, 0, 0x0741);
    m.write16(0xB800, 0, 0x1E42);
    EXPECT_EQ(m.vga.second.memory[0], 0x41);
    // The mono adapter's 4 KB repeats across its segment: offset 1000h reads what offset 0 holds.
    EXPECT_EQ(m.read16(0xB000, 0x1000), 0x0741) << "4 KB mirrored";
    EXPECT_EQ(m.vram[0], 0x42);
}

// Sends a clock synthesizer word the way the program does: CR42 writes, clock in bit 0, data in
// bit 1, with the clock lines following CR42 (clock select 3).
std::vector<uint8_t> clock_stream(uint32_t word) {
    // Writes are 2 start, 6 pairs of clock pulses with data high, 4 more, 24 bits of 4 writes each
    // lowest first, then 3 stop: 2 + 12 + 4 + 96 + 3 = 117.
    std::vector<uint8_t> s{0, 2};
    for (int i = 0; i < 6; ++i) s.insert(s.end(), {3, 2});
    s.insert(s.end(), {0, 1, 0, 1});
    for (int bit = 0; bit < 24; ++bit) {
        if ((word >> bit) & 1) s.insert(s.end(), {1, 0, 2, 3});
        else s.insert(s.end(), {3, 2, 0, 1});
    }
    s.insert(s.end(), {3, 2, 3});
    return s;
}

void send(Board& b, sim::Machine& m, const std::vector<uint8_t>& stream) {
    (void)b;
    uint8_t misc = m.port_in(0x3CC);
    // Misc bits 2-3 set to clock select 3, so the clock lines follow CR42; CR42 is saved, set to
    // 03h first, and restored afterwards with misc.
    m.port_out(0x3C2, static_cast<uint8_t>(misc | 0x0C));
    m.port_out(0x3D4, 0x42);
    uint8_t cr42 = m.port_in(0x3D5);
    m.port_out(0x3D5, 0x03);
    for (uint8_t v : stream) m.port_out(0x3D5, v);
    m.port_out(0x3D5, cr42);
    m.port_out(0x3C2, misc);
}

// Before any word arrives no memory clock is known; a latched word lands in words[3], and 659C35h
// gives 2 x 14.31818 x 106 / 55 MHz.
TEST_F(Board, ClockSynthesizerLatchesTheMemoryClockWord) {
    double mhz = 0;
    EXPECT_FALSE(m.memory_clock_mhz(mhz));
    unlock();
    std::vector<uint8_t> stream = clock_stream(0x659C35);
    ASSERT_EQ(stream.size(), 117u);
    send(*this, m, stream);
    ASSERT_TRUE(m.memory_clock_mhz(mhz));
    EXPECT_EQ(m.vga.clock.words[3], 0x659C35u);
    EXPECT_NEAR(mhz, 2 * 14.31818 * 106 / 55, 1e-9);

    send(*this, m, clock_stream(0x6BA02D));
    ASSERT_TRUE(m.memory_clock_mhz(mhz));
    EXPECT_NEAR(mhz, 65.0, 0.3);
}

TEST_F(Board, ClockSynthesizerIgnoresAGarbledStream) {
    unlock();
    std::vector<uint8_t> good = clock_stream(0x659C35);
    std::vector<uint8_t> broken = good;
    // 18 = 2 start + 12 unlock + 4 more writes; bit 10's four writes start at 18 + 4 x 10, and its
    // fourth becomes 1.
    broken[18 + 4 * 10 + 3] = 1;   // bit 10 (a one): data low at both clock edges
    send(*this, m, broken);
    // Dropping the first 8 writes removes the start and three of the six unlock pairs.
    std::vector<uint8_t> short_preamble(good.begin() + 8, good.end());   // three unlock edges only
    send(*this, m, short_preamble);
    // The three stop writes are replaced by 1, 0, 1, so the word never closes.
    std::vector<uint8_t> no_stop(good.begin(), good.end() - 3);
    no_stop.insert(no_stop.end(), {1, 0, 1});
    send(*this, m, no_stop);
    double mhz = 0;
    EXPECT_FALSE(m.memory_clock_mhz(mhz));

    lock();
    send(*this, m, good);
    EXPECT_FALSE(m.memory_clock_mhz(mhz)) << "CR42 does not answer while locked";
}

}  // namespace
}  // namespace simhw_test
