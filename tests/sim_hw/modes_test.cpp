// Mode sets of the video BIOS: registers, timings from the refresh code, the BIOS data area,
// the board query.
#include <cmath>
#include <sstream>
#include <string>

#include "tests/sim_hw/board_fixture.h"

namespace simhw_test {
namespace {

// Mode 54h is programmed with its own totals (CR00 9Bh against 5Fh) yet all three cases are
// expected at about 31.47 kHz and 70 Hz.
TEST_F(Board, TextModesProgramTheStandardRegisters) {
    struct Case {
        uint8_t mode;
        uint16_t port;
        uint8_t cr00, cr01, cr06, cr09, cr12, cr13;
        uint16_t segment;
    };
    for (const Case& c : {Case{0x03, 0x3D4, 0x5F, 0x4F, 0xBF, 0x4F, 0x8F, 0x28, 0xB800},
                          Case{0x07, 0x3B4, 0x5F, 0x4F, 0xBF, 0x4F, 0x8F, 0x28, 0xB000},
                          Case{0x54, 0x3D4, 0x9B, 0x83, 0xBF, 0x47, 0x57, 0x42, 0xB800}}) {
        SCOPED_TRACE(c.mode);
        int10(c.mode);
        EXPECT_EQ(crtc_port(), c.port);
        EXPECT_EQ(crtc(0x00), c.cr00);
        EXPECT_EQ(crtc(0x01), c.cr01);
        EXPECT_EQ(crtc(0x06), c.cr06);
        EXPECT_EQ(crtc(0x09), c.cr09);
        EXPECT_EQ(crtc(0x12), c.cr12);
        EXPECT_EQ(crtc(0x13), c.cr13);
        // CR11 bit 7 is the write protection of the horizontal registers; after a text mode set it
        // must be on.
        EXPECT_EQ(crtc(0x11) & 0x80, 0x80);
        // The word is written through the mode's own segment (B800h or B000h) and must reach the
        // board's video memory, not a second adapter.
        m.write16(c.segment, 0, 0x1F41);
        EXPECT_EQ(m.vram[0], 0x41) << "text memory of the mode belongs to the board";
        sim::Machine::Timing t = m.live_timing();
        EXPECT_NEAR(t.h_khz, 31.47, 0.05);
        EXPECT_NEAR(t.v_hz, 70.0, 0.2);
    }
}

TEST_F(Board, ModeSetsKeepTheBiosDataAreaUpToDate) {
    struct Case {
        uint16_t ax, bx;
        uint8_t mode, columns, rows_less_one, char_height;
        uint16_t crtc, page_size;
    };
    for (const Case& c : {Case{0x0003, 0, 0x03, 80, 24, 16, 0x3D4, 0x1000},
                          Case{0x0007, 0, 0x07, 80, 24, 16, 0x3B4, 0x1000},
                          Case{0x0055, 0, 0x55, 132, 24, 16, 0x3D4, 0x1A00},
                          Case{0x0054, 0, 0x54, 132, 42, 8, 0x3D4, 0x2D00},
                          Case{0x0012, 0, 0x12, 80, 29, 16, 0x3D4, 0x9600},
                          Case{0x4F02, 0x0105, 0x6D, 128, 47, 16, 0x3D4, 0},
                          Case{0x4F02, 0x0107, 0x6F, 160, 63, 16, 0x3D4, 0}}) {
        SCOPED_TRACE(c.mode);
        // Cursor of page 0 is put at 0505h first, so the zero checked below proves the mode set
        // homed it rather than leaving it untouched.
        m.write16(0, 0x450, 0x0505);
        sim::Regs r = int10(c.ax, c.bx);
        // VBE calls report success as AX 004Fh; legacy mode sets return nothing to check.
        if (c.ax == 0x4F02) {
            EXPECT_EQ(r.ax, 0x004F);
        }
        EXPECT_EQ(bda(0x449), c.mode);
        EXPECT_EQ(bda16(0x44A), c.columns);
        EXPECT_EQ(bda(0x484), c.rows_less_one);
        EXPECT_EQ(bda(0x485), c.char_height);
        EXPECT_EQ(bda16(0x463), c.crtc);
        // Page size follows the mode: 80x25 text needs 4000 bytes and gets 1000h, 132x25 needs
        // 6600 and gets 1A00h, mode 12h gets 9600h = 38400 = 80 bytes x 480 lines; VBE modes leave
        // it 0.
        EXPECT_EQ(bda16(0x44C), c.page_size);
        EXPECT_EQ(bda16(0x44E), 0);
        EXPECT_EQ(bda16(0x450), 0) << "cursor home";
        EXPECT_EQ(bda(0x462), 0);
        sim::Regs g = int10(0x0F00);
        EXPECT_EQ(g.al(), c.mode);
        // AH of function 0Fh is the column count in eight bits; 132 and 160 still fit.
        EXPECT_EQ(g.ah(), static_cast<uint8_t>(c.columns));
    }
    // Checked once after the last mode set, since these bits must survive every mode set of the
    // loop.
    EXPECT_EQ(bda(0x489) & 1, 1) << "VGA active";
    EXPECT_EQ(bda16(0x410) & 0x30, 0x20) << "80x25 colour";
}

// Bit 7 of the mode number (83h) or bit 15 of the VBE mode (8101h) skips the clear, and the bit is
// reported back; a plain mode 03h clears to 0720h, a space with attribute 07h.
TEST_F(Board, BitSevenKeepsVideoMemoryAndIsReportedBack) {
    int10(0x0003);
    m.write16(0xB800, 0, 0x1E41);
    int10(0x0083);
    EXPECT_EQ(m.read16(0xB800, 0), 0x1E41);
    EXPECT_EQ(int10(0x0F00).al(), 0x83);
    int10(0x0003);
    EXPECT_EQ(m.read16(0xB800, 0), 0x0720);
    EXPECT_EQ(int10(0x0F00).al(), 0x03);
    sim::Regs r = int10(0x4F02, 0x8101);
    EXPECT_EQ(r.ax, 0x004F);
    EXPECT_EQ(int10(0x4F03).bx, 0x101);
}

// Unknown modes 09h and 46h and VBE mode 100h must leave mode, BDA and text memory as they were; a
// VBE failure reads back as AX 014Fh.
TEST_F(Board, UnknownAndOversizedModesChangeNothing) {
    int10(0x0003);
    m.write16(0xB800, 0, 0x1E41);
    int10(0x0009);
    int10(0x0046);
    EXPECT_EQ(int10(0x4F02, 0x0100).ax, 0x014F);
    EXPECT_EQ(bda(0x449), 0x03);
    EXPECT_EQ(m.read16(0xB800, 0), 0x1E41);

    // With 1 MB, mode 107h needs 1280 x 1024 = 1,310,720 bytes and is refused, while 105h needs
    // 1024 x 768 = 786,432 and is accepted.
    sim::BoardConfig small;
    small.memory_mb = 1;
    build(small);
    EXPECT_EQ(int10(0x4F02, 0x0107).ax, 0x014F) << "1280x1024x256 needs more than 1 MB";
    EXPECT_EQ(int10(0x4F02, 0x0105).ax, 0x004F);
}

// " 48.3 KHz    60.0 Hz      no " -> 48.3 and 60.0
double khz_of(const char* label) {
    // The first number of the label is the line rate in kHz; leading spaces are skipped by the
    // stream.
    std::istringstream in(label);
    double khz = 0;
    in >> khz;
    return khz;
}
double hz_of(const char* label) {
    std::istringstream in(label);
    double khz = 0, hz = 0;
    std::string unit;
    in >> khz >> unit >> hz;
    return hz;
}

// The code is written, then the registers are locked again, so the BIOS must read CR5B on its own.
// Misc output bits 6-7 give the sync polarity, bits 2-3 the clock select.
TEST_F(Board, RefreshCodePicksTheTimingOfTheTable) {
    struct Case {
        uint8_t code;
        double khz, hz;
        uint8_t polarity;
    };
    for (const Case& c : {Case{6, 48.3, 60.0, 3}, Case{3, 56.5, 70.0, 3}, Case{7, 58.1, 72.0, 0},
                          Case{2, 60.0, 75.0, 0}}) {
        SCOPED_TRACE(c.code);
        set_refresh_code(c.code);
        lock();
        EXPECT_EQ(int10(0x4F02, 0x0105).ax, 0x004F);
        sim::Machine::Timing t = m.live_timing();
        EXPECT_NEAR(t.h_khz, c.khz, 0.1);
        EXPECT_NEAR(t.v_hz, c.hz, 0.1);
        EXPECT_EQ(m.port_in(0x3CC) >> 6, c.polarity);
        EXPECT_EQ(m.port_in(0x3CC) & 0x0C, 0x0C) << "the synthesizer's clock";
    }
    // Mode 12h under code 8 gives totals 800 x 525; 31.5 kHz / 525 lines = 60.0 Hz.
    set_refresh_code(8);
    int10(0x0012);
    sim::Machine::Timing t = m.live_timing();
    EXPECT_NEAR(t.h_khz, 31.5, 0.1);
    EXPECT_NEAR(t.v_hz, 60.0, 0.1);
    EXPECT_EQ(t.h_total, 800);
    EXPECT_EQ(t.v_total, 525);
    set_refresh_code(0);
    int10(0x0012);
    EXPECT_NEAR(m.live_timing().v_hz, 72.0, 0.1);
}

// Every refresh code 0 to 15 is tried on one mode of each resolution; 4 MB lets all five modes be
// set. Each VESA number is paired with its index in the program's mode table.
TEST_F(Board, EveryTimingChoiceMatchesItsLabel) {
    struct Probe {
        uint16_t vesa;
        uint8_t mode_index;
    };
    sim::BoardConfig big;
    big.memory_mb = 4;
    build(big);
    for (const Probe& p : {Probe{0x101, 1}, Probe{0x103, 5}, Probe{0x105, 9}, Probe{0x207, 13}, Probe{0x107, 17}}) {
        uint8_t count = 0;
        const TimingChoice* choices = timing_choices(p.mode_index, &count);
        for (uint8_t code = 0; code <= 15; ++code) {
            set_refresh_code(code);
            ASSERT_EQ(int10(0x4F02, p.vesa).ax, 0x004F);
            // The program's table has rows for codes 0 to 14 only; code 15 is expected to fall to
            // choice 0.
            uint8_t choice = code <= 14 ? refresh_cell(code, p.mode_index).choice : 0;
            ASSERT_LT(choice, count);
            sim::Machine::Timing t = m.live_timing();
            SCOPED_TRACE(choices[choice].label);
            EXPECT_NEAR(t.h_khz, khz_of(choices[choice].label), 0.1);
            EXPECT_NEAR(t.v_hz, hz_of(choices[choice].label), 0.1);
        }
    }
}

TEST_F(Board, LiveTimingFollowsTheRegisters) {
    set_refresh_code(6);
    int10(0x4F02, 0x0105);
    double before = m.live_timing().h_khz;
    // CR00 can only change once CR11 bit 7 is cleared; a horizontal total 10 character clocks
    // longer lowers the line rate.
    crtc(0x11, static_cast<uint8_t>(crtc(0x11) & 0x7F));
    crtc(0x00, static_cast<uint8_t>(crtc(0x00) + 10));
    EXPECT_LT(m.live_timing().h_khz, before);
    int10(0x4F02, 0x0107);
    sim::Machine::Timing t = m.live_timing();
    EXPECT_GT(t.v_total, 1024) << "vertical total above 1024 lines needs CR5E bit 0";
    EXPECT_EQ(crtc(0x5E) & 1, 1);
}

// Function 1DAAh with BX FDECh answers AL = memory in MB and AH = bus in the high nibble and DAC
// type in the low, e.g. Vlb with DAC 5 gives (bus << 4) | 5. SI:DI points to a text read up to a
// zero byte or 80 characters.
TEST_F(Board, BoardQueryReportsMemoryBusDacAndVersion) {
    struct Case {
        sim::Bus bus;
        uint8_t memory, dac;
        bool name;
    };
    for (const Case& c : {Case{sim::Bus::Pci, 2, 2, true}, Case{sim::Bus::Vlb, 1, 5, true},
                          Case{sim::Bus::Pci, 4, 0, false}}) {
        sim::BoardConfig config;
        config.bus = c.bus;
        config.memory_mb = c.memory;
        config.dac_type = c.dac;
        config.board_name_in_rom = c.name;
        build(config);
        sim::Regs r = int10(0x1DAA, 0xFDEC);
        EXPECT_EQ(r.al(), c.memory);
        EXPECT_EQ(r.ah(), static_cast<uint8_t>((static_cast<int>(c.bus) << 4) | c.dac));
        std::string text;
        for (uint16_t i = 0; i < 80 && m.read8(r.si, static_cast<uint16_t>(r.di + i)); ++i)
            text.push_back(static_cast<char>(m.read8(r.si, static_cast<uint16_t>(r.di + i))));
        size_t start = 0;
        // The version is the fifth space-separated word: each pass moves start past the next
        // space, so after four passes it sits at the fifth word's first letter.
        for (int word = 0; word < 4; ++word) start = text.find(' ', start) + 1;
        EXPECT_EQ(text.substr(start, text.find(' ', start) - start), "1.03.07") << text;

        std::string rom;
        // The first 4 KB of the ROM at C000h are searched for the board name; it must be there
        // exactly when the config asks for it.
        for (uint16_t i = 0; i < 4096; ++i) rom.push_back(static_cast<char>(m.read8(0xC000, i)));
        EXPECT_EQ(rom.find(" Orvanta GX ") != std::string::npos, c.name);
    }
    // Any other BX/CX leaves the registers as given, so the query is recognised only by its BX
    // value.
    sim::Regs other = int10(0x1DAA, 0x1234, 0x5678);
    EXPECT_EQ(other.ax, 0x1DAA);
    EXPECT_EQ(other.bx, 0x1234);
    EXPECT_EQ(other.cx, 0x5678);
}

// Function 1130h with BH 06h gives the 8x16 font at ES:BP with CX = 16 bytes per glyph, so 'A'
// starts 65 x 16 = 1040 bytes in. Function 1A00h answers AL 1Ah and display code 08h; 1200h with
// BL 10h answers BH 0 and BL 3.
TEST_F(Board, FontPointerAndDisplayCombination) {
    int10(0x0012);
    sim::Regs r;
    r.ax = 0x1130;
    r.bx = 0x0600;
    m.int10(r);
    EXPECT_EQ(r.es, 0xC000);
    EXPECT_EQ(r.cx, 16);
    // 'A' has its top rows blank and a full-width crossbar somewhere below.
    uint16_t glyph = static_cast<uint16_t>(r.bp + 'A' * 16);
    EXPECT_EQ(m.read8(r.es, glyph), 0);
    EXPECT_NE(m.read8(r.es, static_cast<uint16_t>(glyph + 7)), 0);
    sim::Regs d = int10(0x1A00);
    EXPECT_EQ(d.al(), 0x1A);
    EXPECT_EQ(d.bl(), 0x08);
    sim::Regs e = int10(0x1200, 0x0010);
    EXPECT_EQ(e.bh(), 0);
    EXPECT_EQ(e.bl(), 3);
}

// Equipment bits 30h (80x25 mono) send mode 07h to the mono adapter: the board keeps mode 03h and
// its CRTC at 3D4h, while the BDA names 3B4h and teletype output goes to the adapter's memory.
TEST_F(Board, MonoAdapterTakesMonoModesWhenTheEquipmentWordSaysSo) {
    sim::BoardConfig config;
    config.second_adapter = sim::SecondAdapter::Mono;
    build(config);
    m.write16(0, 0x410, static_cast<uint16_t>(m.read16(0, 0x410) | 0x30));
    int10(0x0007);
    EXPECT_TRUE(m.second_adapter_active());
    EXPECT_EQ(bda16(0x463), 0x3B4);
    EXPECT_EQ(m.vga.mode.number, 0x03) << "the board keeps its mode";
    EXPECT_EQ(crtc_port(), 0x3D4);
    sim::Regs t;
    t.ax = 0x0E41;
    m.int10(t);
    EXPECT_EQ(m.vga.second.memory[0], 'A');
    EXPECT_EQ(int10(0x1A00).bl(), 0x01);

    // Back to equipment bits 20h, mode 03h returns to the board.
    m.write16(0, 0x410, static_cast<uint16_t>((m.read16(0, 0x410) & ~0x30) | 0x20));
    int10(0x0003);
    EXPECT_FALSE(m.second_adapter_active());
    EXPECT_EQ(bda16(0x463), 0x3D4);
}

// The power-on mode, CRTC address and BDA bits follow only colour_display; a second adapter of
// either kind is never active at power on.
TEST_F(Board, PowerOnStateFollowsTheDisplays) {
    struct Case {
        bool colour;
        sim::SecondAdapter second;
        uint8_t mode;
        uint16_t crtc;
        bool second_active;
    };
    for (const Case& c : {Case{true, sim::SecondAdapter::None, 0x03, 0x3D4, false},
                          Case{false, sim::SecondAdapter::None, 0x07, 0x3B4, false},
                          Case{true, sim::SecondAdapter::Mono, 0x03, 0x3D4, false},
                          Case{false, sim::SecondAdapter::Colour, 0x07, 0x3B4, false}}) {
        sim::BoardConfig config;
        config.colour_display = c.colour;
        config.second_adapter = c.second;
        build(config);
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(bda(0x449), c.mode);
        EXPECT_EQ(bda16(0x463), c.crtc);
        EXPECT_EQ(m.second_adapter_active(), c.second_active);
        EXPECT_EQ(bda16(0x410) & 0x30, c.colour ? 0x20 : 0x30);
        EXPECT_EQ(bda(0x487) & 0x02, c.colour ? 0 : 0x02);
        EXPECT_EQ(bda(0x488) & 0x02, c.colour ? 0 : 0x02);
        EXPECT_EQ(bda(0x489) & 0x07, c.colour ? 0x01 : 0x07);
        EXPECT_EQ((bda(0x48A) >> 1) & 3, c.colour ? 1 : 2);
        EXPECT_EQ(m.read16(c.mode == 0x07 ? 0xB000 : 0xB800, 0), 0x0720);
    }
}

// With the board on a mono display, equipment bits 20h send colour text mode 03h to the colour
// adapter, cursor included, while graphics mode 12h still goes to the board.
TEST_F(Board, ColourAdapterTakesColourTextModesBesideAMonoBoard) {
    sim::BoardConfig config;
    config.colour_display = false;
    config.second_adapter = sim::SecondAdapter::Colour;
    build(config);
    m.write16(0, 0x410, static_cast<uint16_t>((m.read16(0, 0x410) & ~0x30) | 0x20));
    int10(0x0003);
    EXPECT_TRUE(m.second_adapter_active());
    EXPECT_EQ(m.vga.mode.number, 0x07) << "the board keeps its mode";
    int10(0x0E5A);
    EXPECT_EQ(m.vga.second.memory[0], 'Z');
    EXPECT_EQ(m.vga.second.crtc[0x0F], 1) << "the cursor moved on the colour adapter";
    int10(0x0012);
    EXPECT_FALSE(m.second_adapter_active()) << "graphics modes go to the board";
    EXPECT_EQ(bda(0x449), 0x12);
}

}  // namespace
}  // namespace simhw_test
