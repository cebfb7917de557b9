// The BIOS text services on the text screen and in a graphics mode.
#include <string>

#include "tests/sim_hw/board_fixture.h"

namespace simhw_test {
namespace {

class Text : public Board {
protected:
    void SetUp() override {
        Board::SetUp();
        int10(0x0003);
    }
    // Cells are two bytes and rows 160 bytes, so (10, 3) is at offset 500.
    uint16_t cell(int column, int row) { return m.read16(0xB800, static_cast<uint16_t>(row * 160 + column * 2)); }
    std::string row_text(int row, int columns = 80) {
        std::string s;
        for (int c = 0; c < columns; ++c) s.push_back(static_cast<char>(cell(c, row) & 0xFF));
        return s;
    }
    void tty(const std::string& text) {
        for (unsigned char ch : text) int10(static_cast<uint16_t>(0x0E00 | ch));
    }
    // Function 02h takes the row in DH and the column in DL.
    void cursor(uint8_t row, uint8_t column) { int10(0x0200, 0, 0, static_cast<uint16_t>((row << 8) | column)); }
    uint16_t cursor_position() { return int10(0x0300).dx; }
    // CRTC registers 0Eh and 0Fh hold the cursor as a cell index, e.g. row 5, column 10 gives 410.
    uint16_t hardware_cursor() { return static_cast<uint16_t>((crtc(0x0E) << 8) | crtc(0x0F)); }
};

TEST_F(Text, CursorIsKeptInTheDataAreaAndTheCrtc) {
    cursor(5, 10);
    EXPECT_EQ(cursor_position(), 0x050A);
    EXPECT_EQ(bda16(0x450), 0x050A);
    EXPECT_EQ(hardware_cursor(), 5 * 80 + 10);
    // CX 2000h sets bit 5 of the start line, which hides the cursor.
    int10(0x0100, 0, 0x2000);
    EXPECT_EQ(int10(0x0300).cx, 0x2000);
    EXPECT_EQ(crtc(0x0A) & 0x20, 0x20) << "hidden";
    int10(0x0100, 0, 0x0707);
    EXPECT_EQ(bda16(0x460), 0x0707);
    EXPECT_EQ(crtc(0x0A) & 0x20, 0);
}

TEST_F(Text, TeletypeWrapsHandlesControlsAndScrolls) {
    cursor(0, 78);
    tty("AB");
    EXPECT_EQ(row_text(0).substr(78), "AB");
    EXPECT_EQ(cursor_position(), 0x0100) << "wrapped to the next row";
    // x and y land in columns 0 and 1, backspace goes back to 1 where Z replaces y, and carriage
    // return sends Q over x, giving "QZ ".
    tty("xy\bZ\rQ");
    EXPECT_EQ(row_text(1).substr(0, 3), "QZ ");
    unsigned bells = m.bell_count;
    tty("\a");
    EXPECT_EQ(m.bell_count, bells + 1);
    EXPECT_EQ(row_text(1).substr(0, 3), "QZ ") << "the bell writes nothing";

    // Colour the last row, then line feed past it: the screen moves up one row.
    m.write16(0xB800, 24 * 160, 0x4E4C);
    cursor(24, 0);
    // A line feed on row 24 scrolls instead of moving, so the cursor stays at 1800h and the
    // coloured row becomes row 23.
    tty("\n");
    EXPECT_EQ(cursor_position(), 0x1800);
    EXPECT_EQ(row_text(0).substr(0, 3), "QZ ");
    EXPECT_EQ(cell(0, 23), 0x4E4C);
    EXPECT_EQ(cell(5, 24), 0x4E20) << "the new row takes the attribute under the cursor";
}

TEST_F(Text, WriteCharacterAndAttributeKeepsTheCursor) {
    cursor(3, 4);
    // Function 09h writes 'X' with attribute 1Eh three times (CX), filling columns 4 to 6; column
    // 7 keeps the blank 0720h that the mode set left.
    int10(0x0958, 0x001E, 3);
    EXPECT_EQ(cell(4, 3), 0x1E58);
    EXPECT_EQ(cell(6, 3), 0x1E58);
    EXPECT_EQ(cell(7, 3), 0x0720);
    EXPECT_EQ(cursor_position(), 0x0304);
    // The 4Fh in BL is expected to be ignored.
    int10(0x0A59, 0x004F, 1);
    EXPECT_EQ(cell(4, 3), 0x1E59) << "function 0Ah keeps the attribute";
    sim::Regs r = int10(0x0800);
    EXPECT_EQ(r.ax, 0x1E59);
}

TEST_F(Text, WriteStringFromMemoryAndFromTheCallersData) {
    const char text[] = "Hi\r\nthere";
    for (unsigned i = 0; i < sizeof text - 1; ++i) m.write8(0x2000, static_cast<uint16_t>(0x100 + i), static_cast<uint8_t>(text[i]));
    cursor(0, 0);
    sim::Regs r;
    // AL 01h writes with BL's attribute and moves the cursor; the string comes from ES:BP, and its
    // carriage return and line feed start "there" at column 0 of row 11.
    r.ax = 0x1301;
    r.bx = 0x001F;
    r.cx = sizeof text - 1;
    r.dx = 0x0A05;
    r.es = 0x2000;
    r.bp = 0x100;
    m.int10(r);
    EXPECT_EQ(row_text(10).substr(5, 2), "Hi");
    EXPECT_EQ(row_text(11).substr(0, 5), "there");
    EXPECT_EQ(cell(0, 11), 0x1F74);
    EXPECT_EQ(cursor_position(), 0x0B05) << "mode 1 moves the cursor";

    char own[] = "OK";
    sim::Regs s;
    s.ax = 0x1300;
    s.bx = 0x0070;
    s.cx = 2;
    s.dx = 0x0000;
    // The string is taken from the caller's pointer, not ES:BP.
    s.data = own;
    m.int10(s);
    EXPECT_EQ(cell(0, 0), 0x704F);
    EXPECT_EQ(cell(1, 0), 0x704B);
    EXPECT_EQ(cursor_position(), 0x0B05) << "mode 0 leaves the cursor";
}

TEST_F(Text, ScrollWindowMovesOnlyTheRectangle) {
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column)
            m.write16(0xB800, static_cast<uint16_t>(row * 160 + column * 2), static_cast<uint16_t>(0x0700 | ('A' + row)));
    // Rows 2-6, columns 5-15 up by 2 in attribute 1Eh.
    int10(0x0602, 0x1E00, 0x0205, 0x060F);
    // Rows 2 to 6, columns 5 to 15 move up two, so row 2 now holds row 4's 'E' and the two freed
    // rows take blanks in 1Eh.
    EXPECT_EQ(cell(10, 2) & 0xFF, 'E');
    EXPECT_EQ(cell(10, 4) & 0xFF, 'G');
    EXPECT_EQ(cell(10, 5), 0x1E20);
    EXPECT_EQ(cell(10, 6), 0x1E20);
    EXPECT_EQ(cell(10, 7) & 0xFF, 'H') << "below the window";
    EXPECT_EQ(cell(4, 2) & 0xFF, 'C') << "left of the window";
    // Down by one, then a clear (AL = 0) and a count larger than the window.
    int10(0x0701, 0x7000, 0x0005, 0x020F);
    // The window is rows 0 to 2, columns 5 to 15; row 0 is freed and filled with 70h blanks, row 1
    // gets row 0's 'A'.
    EXPECT_EQ(cell(10, 0), 0x7020);
    EXPECT_EQ(cell(10, 1) & 0xFF, 'A');
    int10(0x0600, 0x1F00, 0x0000, 0x184F);
    EXPECT_EQ(cell(79, 24), 0x1F20);
    // A count of 63h, larger than the one-row window, clears it like AL 0.
    int10(0x0663, 0x0100, 0x0000, 0x0001);
    EXPECT_EQ(cell(0, 0), 0x0120);
}

TEST_F(Text, PagesMoveTheDisplayStart) {
    int10(0x0501);
    EXPECT_EQ(bda(0x462), 1);
    // The data area holds the page start as a byte offset, 1000h for page 1.
    EXPECT_EQ(bda16(0x44E), 0x1000);
    // The CRTC start address counts cells, half the byte offset: 1000h bytes give 800h.
    EXPECT_EQ((crtc(0x0C) << 8) | crtc(0x0D), 0x800);
    int10(0x0500);
    EXPECT_EQ((crtc(0x0C) << 8) | crtc(0x0D), 0);
}

TEST_F(Text, GraphicsModesDrawCharactersWithTheRomFont) {
    int10(0x0012);
    // In mode 12h a cell is 8 by 16 pixels, so row 1, column 3 covers x 24 to 31, y 16 to 31.
    cursor(1, 3);
    int10(0x0958, 0x0014, 1);   // 'X', red
    // Some pixel of the glyph is red (colour 4) and the cell's first row is black.
    bool found = false;
    for (int y = 16; y < 32; ++y)
        for (int x = 24; x < 32; ++x)
            if (sim::bios::get_pixel(m, x, y) == 4) found = true;
    EXPECT_TRUE(found);
    EXPECT_EQ(sim::bios::get_pixel(m, 24, 16), 0u);
    // With bit 7 the glyph is combined by exclusive-or: drawing it twice removes it.
    int10(0x0958, 0x0094, 1);
    for (int y = 16; y < 32; ++y)
        for (int x = 24; x < 32; ++x) EXPECT_EQ(sim::bios::get_pixel(m, x, y), 0u);
    // Teletype in a 256-colour mode: colour BL.
    int10(0x4F02, 0x0101);
    cursor(0, 0);
    // Teletype 'A' in colour C8h; the glyph bytes are looked for in vram at y * 640 + x, and the
    // cursor moves one column.
    int10(0x0E41, 0x00C8);
    found = false;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x)
            if (m.vram[static_cast<size_t>(y * 640 + x)] == 0xC8) found = true;
    EXPECT_TRUE(found);
    EXPECT_EQ(cursor_position(), 0x0001);
}

}  // namespace
}  // namespace simhw_test
