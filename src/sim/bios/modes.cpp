// The video BIOS's mode sets: the standard VGA modes, the board's 132-column text modes and its
// extended graphics modes (by board number and by VESA number), on the board or on a second
// adapter.
//
// Which display a mode set goes to (a PC with two displays):
//  - mode 07h or 0Fh while the equipment word (0040:0010 bits 4-5) says monochrome (11), and a
//    monochrome second adapter is present: mode 07h on that adapter; the board keeps its mode;
//  - mode 00h-03h while the equipment word says colour (01 or 10), and a colour second adapter is
//    present: that mode on the colour adapter; the board keeps its mode;
//  - everything else: the board. Monochrome modes put the board's CRTC at 3B4h (Miscellaneous
//    Output bit 0 = 0) and its text memory at B000h; all other modes put it at 3D4h.
// The BIOS data area then describes the display that was set.
//
// Memory: packed modes lay their lines out one after the other (width x bytes a pixel); planar
// modes keep width / 8 bytes a line in each plane, except 1024x768 with 256 (a 2048-pixel line).
//
// Timings: the text modes use 8-dot characters on the 25.175 MHz clock (31.5 kHz, 70 Hz); the
// 200- and 350-line modes keep the standard VGA values. The board's 640x480 and larger modes
// (mode 12h among them, the board's 640x480 16-colour mode) take the timing choice and sync
// polarity of the refresh table cell of the refresh code in CR5B bits 0-3 and their mode index;
// a code above 14 gives choice 0. After a mode set the extended registers are left open.
#include <algorithm>
#include <cstring>

#include "sim/board/board_timings.h"
#include "sim/machine/machine.h"

namespace sim::bios {

namespace {

// The standard VGA register sets: sequencer 01h-04h, Miscellaneous Output, CRTC 00h-18h,
// attribute controller 00h-13h, graphics controller 00h-08h.
struct StandardRegisters {
    uint8_t seq[4];
    uint8_t misc;
    uint8_t crtc[25];
    uint8_t attr[20];
    uint8_t gc[9];
};

// Text modes: 8-dot characters, 25.175 MHz (clock select 0).
const StandardRegisters regs_40x25 = {
    {0x09, 0x03, 0x00, 0x02}, 0x63,
    {0x2D, 0x27, 0x28, 0x90, 0x2B, 0xA0, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00, 0x00, 0x00, 0x00,
     0x9C, 0x8E, 0x8F, 0x14, 0x1F, 0x96, 0xB9, 0xA3, 0xFF},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
     0x08, 0x00, 0x0F, 0x00},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF}};
const StandardRegisters regs_80x25 = {
    {0x01, 0x03, 0x00, 0x02}, 0x63,
    {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00, 0x00, 0x00, 0x00,
     0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
     0x08, 0x00, 0x0F, 0x00},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF}};
const StandardRegisters regs_mono = {
    {0x01, 0x03, 0x00, 0x02}, 0x62,
    {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00, 0x00, 0x00, 0x00,
     0x9C, 0x8E, 0x8F, 0x28, 0x0F, 0x96, 0xB9, 0xA3, 0xFF},
    {0x00, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x10, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18,
     0x0A, 0x00, 0x0F, 0x00},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0A, 0x00, 0xFF}};
const StandardRegisters regs_cga4 = {
    {0x09, 0x03, 0x00, 0x02}, 0x63,
    {0x2D, 0x27, 0x28, 0x90, 0x2B, 0x80, 0xBF, 0x1F, 0x00, 0xC1, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
     0x9C, 0x8E, 0x8F, 0x14, 0x00, 0x96, 0xB9, 0xA2, 0xFF},
    {0x00, 0x13, 0x15, 0x17, 0x02, 0x04, 0x06, 0x07, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17,
     0x01, 0x00, 0x03, 0x00},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x30, 0x0F, 0x00, 0xFF}};
const StandardRegisters regs_cga2 = {
    {0x01, 0x01, 0x00, 0x06}, 0x63,
    {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0xC1, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
     0x9C, 0x8E, 0x8F, 0x28, 0x00, 0x96, 0xB9, 0xC2, 0xFF},
    {0x00, 0x17, 0x17, 0x17, 0x17, 0x17, 0x17, 0x17, 0x17, 0x17, 0x17, 0x17, 0x17, 0x17, 0x17, 0x17,
     0x01, 0x00, 0x01, 0x00},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0D, 0x00, 0xFF}};
const StandardRegisters regs_0d = {
    {0x09, 0x0F, 0x00, 0x06}, 0x63,
    {0x2D, 0x27, 0x28, 0x90, 0x2B, 0x80, 0xBF, 0x1F, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
     0x9C, 0x8E, 0x8F, 0x14, 0x00, 0x96, 0xB9, 0xE3, 0xFF},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17,
     0x01, 0x00, 0x0F, 0x00},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x0F, 0xFF}};
const StandardRegisters regs_0e = {
    {0x01, 0x0F, 0x00, 0x06}, 0x63,
    {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
     0x9C, 0x8E, 0x8F, 0x28, 0x00, 0x96, 0xB9, 0xE3, 0xFF},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17,
     0x01, 0x00, 0x0F, 0x00},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x0F, 0xFF}};
const StandardRegisters regs_0f = {
    {0x01, 0x0F, 0x00, 0x06}, 0xA2,
    {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
     0x83, 0x85, 0x5D, 0x28, 0x0F, 0x63, 0xBA, 0xE3, 0xFF},
    {0x00, 0x08, 0x00, 0x00, 0x18, 0x18, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x18, 0x00, 0x00,
     0x0B, 0x00, 0x05, 0x00},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x05, 0xFF}};
const StandardRegisters regs_10 = {
    {0x01, 0x0F, 0x00, 0x06}, 0xA3,
    {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
     0x83, 0x85, 0x5D, 0x28, 0x0F, 0x63, 0xBA, 0xE3, 0xFF},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
     0x01, 0x00, 0x0F, 0x00},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x0F, 0xFF}};
const StandardRegisters regs_11 = {
    {0x01, 0x0F, 0x00, 0x06}, 0xE3,
    {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0x0B, 0x3E, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
     0xEA, 0x8C, 0xDF, 0x28, 0x00, 0xE7, 0x04, 0xC3, 0xFF},
    {0x00, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F,
     0x01, 0x00, 0x0F, 0x00},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x01, 0xFF}};
const StandardRegisters regs_12 = {
    {0x01, 0x0F, 0x00, 0x06}, 0xE3,
    {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0x0B, 0x3E, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
     0xEA, 0x8C, 0xDF, 0x28, 0x00, 0xE7, 0x04, 0xE3, 0xFF},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
     0x01, 0x00, 0x0F, 0x00},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x0F, 0xFF}};
const StandardRegisters regs_13 = {
    {0x01, 0x0F, 0x00, 0x0E}, 0x63,
    {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x41, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
     0x9C, 0x8E, 0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
     0x41, 0x00, 0x0F, 0x00},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF}};
// The board's graphics modes (timings come from the refresh table).
const StandardRegisters regs_planar = regs_12;
const StandardRegisters regs_packed = {
    {0x01, 0x0F, 0x00, 0x0E}, 0xEF,
    {},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
     0x41, 0x00, 0x0F, 0x00},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF}};
const StandardRegisters regs_wide_text = {
    {0x01, 0x03, 0x00, 0x02}, 0x6F,
    {},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
     0x08, 0x00, 0x0F, 0x00},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF}};

// One mode the BIOS can set on the board.
struct ModeDef {
    uint16_t number;        // AH=00h number (below 80h) or VESA number
    uint16_t bios_number;   // what 0449h holds
    ModeKind kind;
    uint8_t bytes_per_pixel;
    uint16_t width, height;
    uint8_t char_height;
    uint8_t mode_index;     // timing entry, 0xFF: a fixed standard timing
    const StandardRegisters* regs;
    uint8_t mode_control;   // 0465h
};

constexpr uint8_t NONE = 0xFF;
using K = ModeKind;

const ModeDef standard_modes[] = {
    {0x00, 0x00, K::Text, 0, 320, 400, 16, NONE, &regs_40x25, 0x2C},
    {0x01, 0x01, K::Text, 0, 320, 400, 16, NONE, &regs_40x25, 0x28},
    {0x02, 0x02, K::Text, 0, 640, 400, 16, NONE, &regs_80x25, 0x2D},
    {0x03, 0x03, K::Text, 0, 640, 400, 16, NONE, &regs_80x25, 0x29},
    {0x04, 0x04, K::Cga4, 0, 320, 200, 8, NONE, &regs_cga4, 0x2A},
    {0x05, 0x05, K::Cga4, 0, 320, 200, 8, NONE, &regs_cga4, 0x2E},
    {0x06, 0x06, K::Cga2, 0, 640, 200, 8, NONE, &regs_cga2, 0x1E},
    {0x07, 0x07, K::Text, 0, 640, 400, 16, NONE, &regs_mono, 0x29},
    {0x0D, 0x0D, K::Planar, 0, 320, 200, 8, NONE, &regs_0d, 0x29},
    {0x0E, 0x0E, K::Planar, 0, 640, 200, 8, NONE, &regs_0e, 0x29},
    {0x0F, 0x0F, K::Planar, 0, 640, 350, 14, NONE, &regs_0f, 0x29},
    {0x10, 0x10, K::Planar, 0, 640, 350, 14, NONE, &regs_10, 0x29},
    {0x11, 0x11, K::Planar, 0, 640, 480, 16, NONE, &regs_11, 0x29},
    {0x12, 0x12, K::Planar, 0, 640, 480, 16, 0, &regs_12, 0x29},
    {0x13, 0x13, K::Packed8, 1, 320, 200, 8, NONE, &regs_13, 0x29},
    // The board's 132-column text modes.
    {0x54, 0x54, K::Text, 0, 1056, 344, 8, NONE, &regs_wide_text, 0x29},
    {0x55, 0x55, K::Text, 0, 1056, 400, 16, NONE, &regs_wide_text, 0x29},
    {0x10A, 0x54, K::Text, 0, 1056, 344, 8, NONE, &regs_wide_text, 0x29},
    {0x109, 0x55, K::Text, 0, 1056, 400, 16, NONE, &regs_wide_text, 0x29},
};

#define PLANAR(num, bios, w, h, idx) {num, bios, K::Planar, 0, w, h, 16, idx, &regs_planar, 0x29}
#define PACKED(num, bios, kind, bpp, w, h, idx) {num, bios, kind, bpp, w, h, 16, idx, &regs_packed, 0x29}
const ModeDef extended_modes[] = {
    // 640x480
    PACKED(0x49, 0x49, K::Packed8, 1, 640, 480, 1), PACKED(0x69, 0x69, K::Packed8, 1, 640, 480, 1),
    PACKED(0x101, 0x69, K::Packed8, 1, 640, 480, 1), PACKED(0x201, 0x49, K::Packed8, 1, 640, 480, 1),
    PACKED(0x70, 0x70, K::Packed15, 2, 640, 480, 2), PACKED(0x110, 0x70, K::Packed15, 2, 640, 480, 2),
    PACKED(0x71, 0x71, K::Packed16, 2, 640, 480, 2), PACKED(0x111, 0x71, K::Packed16, 2, 640, 480, 2),
    PACKED(0x51, 0x51, K::Packed32, 4, 640, 480, 3), PACKED(0x72, 0x72, K::Packed32, 4, 640, 480, 3),
    PACKED(0x112, 0x72, K::Packed32, 4, 640, 480, 3), PACKED(0x212, 0x51, K::Packed32, 4, 640, 480, 3),
    // 800x600
    PLANAR(0x4A, 0x4A, 800, 600, 4), PLANAR(0x6A, 0x6A, 800, 600, 4),
    PLANAR(0x102, 0x6A, 800, 600, 4), PLANAR(0x202, 0x4A, 800, 600, 4),
    PACKED(0x4B, 0x4B, K::Packed8, 1, 800, 600, 5), PACKED(0x6B, 0x6B, K::Packed8, 1, 800, 600, 5),
    PACKED(0x103, 0x6B, K::Packed8, 1, 800, 600, 5), PACKED(0x203, 0x4B, K::Packed8, 1, 800, 600, 5),
    PACKED(0x73, 0x73, K::Packed15, 2, 800, 600, 6), PACKED(0x113, 0x73, K::Packed15, 2, 800, 600, 6),
    PACKED(0x74, 0x74, K::Packed16, 2, 800, 600, 6), PACKED(0x114, 0x74, K::Packed16, 2, 800, 600, 6),
    PACKED(0x75, 0x75, K::Packed32, 4, 800, 600, 7), PACKED(0x115, 0x75, K::Packed32, 4, 800, 600, 7),
    // 1024x768
    PLANAR(0x4C, 0x4C, 1024, 768, 8), PLANAR(0x6C, 0x6C, 1024, 768, 8),
    PLANAR(0x104, 0x6C, 1024, 768, 8), PLANAR(0x204, 0x4C, 1024, 768, 8),
    PACKED(0x4D, 0x4D, K::Packed8, 1, 1024, 768, 9), PACKED(0x6D, 0x6D, K::Packed8, 1, 1024, 768, 9),
    PACKED(0x105, 0x6D, K::Packed8, 1, 1024, 768, 9), PACKED(0x205, 0x4D, K::Packed8, 1, 1024, 768, 9),
    PACKED(0x76, 0x76, K::Packed15, 2, 1024, 768, 10), PACKED(0x116, 0x76, K::Packed15, 2, 1024, 768, 10),
    PACKED(0x77, 0x77, K::Packed16, 2, 1024, 768, 10), PACKED(0x117, 0x77, K::Packed16, 2, 1024, 768, 10),
    PACKED(0x78, 0x78, K::Packed32, 4, 1024, 768, 11), PACKED(0x118, 0x78, K::Packed32, 4, 1024, 768, 11),
    // 1152x864
    PACKED(0x4E, 0x4E, K::Packed8, 1, 1152, 864, 13), PACKED(0x207, 0x4E, K::Packed8, 1, 1152, 864, 13),
    PACKED(0x60, 0x60, K::Packed15, 2, 1152, 864, 14), PACKED(0x209, 0x60, K::Packed15, 2, 1152, 864, 14),
    PACKED(0x61, 0x61, K::Packed16, 2, 1152, 864, 14), PACKED(0x20A, 0x61, K::Packed16, 2, 1152, 864, 14),
    PACKED(0x62, 0x62, K::Packed32, 4, 1152, 864, 15), PACKED(0x20B, 0x62, K::Packed32, 4, 1152, 864, 15),
    // 1280x1024
    PLANAR(0x6E, 0x6E, 1280, 1024, 16), PLANAR(0x106, 0x6E, 1280, 1024, 16),
    PLANAR(0x4F, 0x4F, 1280, 1024, 16), PLANAR(0x208, 0x4F, 1280, 1024, 16),
    PACKED(0x6F, 0x6F, K::Packed8, 1, 1280, 1024, 17), PACKED(0x107, 0x6F, K::Packed8, 1, 1280, 1024, 17),
    PACKED(0x79, 0x79, K::Packed15, 2, 1280, 1024, 18), PACKED(0x119, 0x79, K::Packed15, 2, 1280, 1024, 18),
    PACKED(0x7A, 0x7A, K::Packed16, 2, 1280, 1024, 18), PACKED(0x11A, 0x7A, K::Packed16, 2, 1280, 1024, 18),
};
#undef PLANAR
#undef PACKED

const ModeDef* find_mode(uint16_t number) {
    for (const ModeDef& d : standard_modes)
        if (d.number == number) return &d;
    for (const ModeDef& d : extended_modes)
        if (d.number == number) return &d;
    return nullptr;
}

uint32_t pitch_of(const ModeDef& d) {
    switch (d.kind) {
        case K::Text: return (d.width / 8u) * 2u;
        case K::Cga4:
        case K::Cga2: return 80;
        // The 16-colour 1024x768 mode keeps its lines 2048 pixels apart (256 bytes a plane).
        case K::Planar: return d.width == 1024 ? 256u : d.width / 8u;
        default: return static_cast<uint32_t>(d.width) * d.bytes_per_pixel;
    }
}

// Bytes of board memory the mode's picture needs.
uint32_t memory_needed(const ModeDef& d) {
    if (d.kind == K::Planar) return pitch_of(d) * d.height * 4u;
    if (d.kind == K::Text || d.kind == K::Cga4 || d.kind == K::Cga2) return 0x8000;
    return pitch_of(d) * d.height;
}

bool is_mono_mode(uint16_t number) { return number == 0x07 || number == 0x0F; }

uint8_t equipment_display(const Machine& m) { return (m.read8(0, 0x410) >> 4) & 3; }

void bda_write16(Machine& m, uint16_t address, uint16_t value) { m.write16(0, address, value); }

uint16_t page_size(unsigned bytes) {
    unsigned rounded = (bytes + 0xFFu) & ~0xFFu;
    return rounded > 0xFFFF ? 0 : static_cast<uint16_t>(rounded);
}

// Describes a text display in the BIOS data area (cursor positions, page and shape reset).
void bda_for_mode(Machine& m, uint8_t bios_number, uint8_t columns, uint8_t rows, uint8_t char_height,
                  uint16_t page_bytes, uint16_t crtc_base, uint8_t mode_control, uint8_t palette,
                  uint16_t cursor_shape) {
    m.write8(0, 0x449, bios_number);
    bda_write16(m, 0x44A, columns);
    bda_write16(m, 0x44C, page_bytes);
    bda_write16(m, 0x44E, 0);
    for (uint16_t a = 0x450; a < 0x460; ++a) m.write8(0, a, 0);
    bda_write16(m, 0x460, cursor_shape);
    m.write8(0, 0x462, 0);
    bda_write16(m, 0x463, crtc_base);
    m.write8(0, 0x465, mode_control);
    m.write8(0, 0x466, palette);
    m.write8(0, 0x484, static_cast<uint8_t>(rows - 1));
    bda_write16(m, 0x485, char_height);
}

void note_clear_flag(Machine& m, bool clear) {
    uint8_t info = m.read8(0, 0x487);
    m.write8(0, 0x487, static_cast<uint8_t>(clear ? (info & 0x7F) : (info | 0x80)));
}

// ---- The second adapter --------------------------------------------------------------------------

const uint8_t mda_crtc[16] = {0x61, 0x50, 0x52, 0x0F, 0x19, 0x06, 0x19, 0x19,
                              0x02, 0x0D, 0x0B, 0x0C, 0x00, 0x00, 0x00, 0x00};
const uint8_t cga_crtc_40[16] = {0x38, 0x28, 0x2D, 0x0A, 0x1F, 0x06, 0x19, 0x1C,
                                 0x02, 0x07, 0x06, 0x07, 0x00, 0x00, 0x00, 0x00};
const uint8_t cga_crtc_80[16] = {0x71, 0x50, 0x5A, 0x0A, 0x1F, 0x06, 0x19, 0x1C,
                                 0x02, 0x07, 0x06, 0x07, 0x00, 0x00, 0x00, 0x00};
const uint8_t cga_mode_control[4] = {0x2C, 0x28, 0x2D, 0x29};

void set_second_mode(Machine& m, uint8_t mode, bool clear, bool describe = true) {
    SecondDisplay& s = m.vga.second;
    bool mono = m.board.second_adapter == SecondAdapter::Mono;
    const uint8_t* table = mono ? mda_crtc : (mode <= 1 ? cga_crtc_40 : cga_crtc_80);
    std::memcpy(s.crtc, table, 16);
    s.crtc[16] = s.crtc[17] = 0;
    s.mode = mode;
    s.mode_control = mono ? 0x29 : cga_mode_control[mode & 3];
    s.colour_select = mono ? 0 : 0x30;
    size_t size = mono ? 4096 : 16384;
    if (clear)
        for (size_t i = 0; i < size; i += 2) {
            s.memory[i] = 0x20;
            s.memory[i + 1] = 0x07;
        }
    if (!describe) return;
    s.active = 1;
    uint8_t columns = (!mono && mode <= 1) ? 40 : 80;
    bda_for_mode(m, mode, columns, 25, mono ? 14 : 8, page_size(columns * 25u * 2u),
                 mono ? 0x3B4 : 0x3D4, s.mode_control, static_cast<uint8_t>(s.colour_select),
                 mono ? 0x0B0C : 0x0607);
    note_clear_flag(m, clear);
}

// ---- The board -----------------------------------------------------------------------------------

void write_crtc_image(Vga& v, const board::CrtcImage& img) {
    for (unsigned i = 0; i < 0x19; ++i) v.crtc[i] = img.r[i];
    v.crtc[0x5D] = img.cr5d;
    v.crtc[0x5E] = img.cr5e;
}

void set_board_mode(Machine& m, const ModeDef& d, bool clear, bool vesa) {
    Vga& v = m.vga;
    const StandardRegisters& r = *d.regs;
    bool mono = is_mono_mode(d.number);
    v.second.active = 0;
    uint32_t pitch = pitch_of(d);

    // Sequencer, graphics and attribute controllers.
    v.seq[0] = 0x03;
    for (int i = 0; i < 4; ++i) v.seq[1 + i] = r.seq[i];
    for (int i = 0; i < 9; ++i) v.gc[i] = r.gc[i];
    for (int i = 0; i < 20; ++i) v.attr[i] = r.attr[i];
    v.attr_index = 0x20;
    v.attr_flipflop = 0;

    // Timing.
    uint8_t misc = r.misc;
    bool extended_clock = false;
    uint8_t polarity = 0;
    board::CrtcImage img{};
    if (d.mode_index != NONE) {
        const uint8_t resolution = board::timing_resolution(d.width);
        const board::RefreshSetting setting =
            board::refresh_setting(v.crtc[0x5B] & 0x0F, resolution, d.kind == K::Packed32);
        polarity = setting.polarity & 3;
        const board::CrtTiming* t = board::extended_timing(resolution, setting.timing);
        if (!t) t = board::extended_timing(resolution, 0);
        uint8_t offset = static_cast<uint8_t>(d.kind == K::Planar ? pitch / 2 : pitch / 8);
        img = board::crtc_image(*t, 0, offset, false);
        v.pixel_clock_khz = t->clock_khz;
        extended_clock = true;
        v.crtc[0x51] = static_cast<uint8_t>((v.crtc[0x51] & 0xC3) |
                                            ((d.kind == K::Planar ? 0 : (pitch / 8) >> 8) & 3) << 4);
    } else if (d.regs == &regs_wide_text) {
        img = board::crtc_image(board::wide_text_timing, static_cast<uint8_t>(d.char_height - 1), 0x42, true);
        img.r[0x12] = static_cast<uint8_t>(d.height - 1);
        img.r[0x07] = static_cast<uint8_t>((img.r[0x07] & ~0x42) | (((d.height - 1) >> 8) & 1) << 1);
        if (d.char_height == 8) {
            img.r[0x0A] = 0x06;
            img.r[0x0B] = 0x07;
        }
        v.pixel_clock_khz = board::wide_text_timing.clock_khz;
        extended_clock = true;
        v.crtc[0x51] &= 0xC3;
    } else {
        for (int i = 0; i < 25; ++i) img.r[i] = r.crtc[i];
        v.pixel_clock_khz = (misc & 0x0C) == 0x04 ? board::CRYSTAL_28_KHZ : board::CRYSTAL_25_KHZ;
        v.crtc[0x51] &= 0xC3;
    }
    write_crtc_image(v, img);
    if (extended_clock) misc = static_cast<uint8_t>(misc | 0x0C);
    misc = static_cast<uint8_t>(mono ? (misc & ~1) : (misc | 1));
    if (d.mode_index != NONE) misc = static_cast<uint8_t>((misc & 0x3F) | (polarity << 6));
    v.misc_output = misc;

    // The board's extended registers: banking, enhanced mapping, engine, clock select.
    bool graphics_ext = d.mode_index != NONE && d.number != 0x12;
    v.crtc[0x31] = static_cast<uint8_t>(graphics_ext ? (0x01 | (d.kind == K::Planar ? 0 : 0x08)) : 0x00);
    v.crtc[0x35] &= 0xF0;
    v.crtc[0x51] &= 0xF3;
    bool engine_mode = d.kind == K::Packed8 && d.width == 1152;
    v.crtc[0x40] = static_cast<uint8_t>((v.crtc[0x40] & 0xFE) | (engine_mode ? 1 : 0));
    v.crtc[0x42] = static_cast<uint8_t>((v.crtc[0x42] & 0xFC) | (extended_clock ? 0x02 : 0x00));
    v.clock.lines = v.crtc[0x42] & 3;
    v.crtc[0x38] = board::UNLOCK_38;
    v.crtc[0x39] = board::UNLOCK_39;
    v.engine = Engine{};

    // What the views and the CPU window need to know.
    DisplayMode& dm = v.mode;
    dm.number = d.bios_number;
    dm.vesa = vesa ? d.number : 0;
    dm.kind = d.kind;
    dm.bytes_per_pixel = d.bytes_per_pixel;
    dm.width = d.width;
    dm.height = d.height;
    dm.pitch = static_cast<uint16_t>(pitch);
    dm.char_height = d.char_height;
    dm.columns = static_cast<uint8_t>(d.width / 8);
    dm.rows = static_cast<uint8_t>(d.height / d.char_height);
    // The 16-colour 1280x1024 mode banks in 16 KB steps of plane memory (four bank numbers a
    // window); every other mode in 64 KB steps.
    dm.bank_shift = (d.kind == K::Planar && d.width == 1280) ? 14 : 16;
    dm.mode_index = d.mode_index;
    dm.double_scan = d.height <= 200;

    // Memory.
    if (clear) {
        if (d.kind == K::Text) {
            // Through a pointer of its own: a byte store could alias the buffer's own fields, and
            // the loop would reload them at every cell.
            uint8_t* text = m.vram.data();
            const size_t end = std::min<size_t>(0x8000, m.vram.size() & ~size_t{1});
            for (size_t i = 0; i < end; i += 2) {
                text[i] = 0x20;
                text[i + 1] = 0x07;
            }
        } else {
            size_t used = std::min<size_t>(m.vram.size(), memory_needed(d));
            std::fill(m.vram.begin(), m.vram.begin() + static_cast<std::ptrdiff_t>(used), 0);
        }
    }
    load_palette(m);

    // BIOS data area.
    uint16_t bytes = d.kind == K::Text ? page_size(dm.columns * dm.rows * 2u)
                     : d.kind == K::Planar ? page_size(pitch * d.height)
                     : d.kind == K::Packed8 && d.width == 320 ? 0xFA00
                     : d.kind == K::Cga4 || d.kind == K::Cga2 ? 0x4000 : 0;
    uint16_t shape = mono ? 0x0B0C : 0x0607;
    bda_for_mode(m, static_cast<uint8_t>(d.bios_number), dm.columns, dm.rows, d.char_height, bytes,
                 mono ? 0x3B4 : 0x3D4, d.mode_control, d.number == 0x06 ? 0x3F : 0x30, shape);
    note_clear_flag(m, clear);
}

}  // namespace

void power_on_displays(Machine& m) {
    bool colour = m.board.colour_display;
    set_board_mode(m, *find_mode(colour ? 0x03 : 0x07), true, false);
    switch (m.board.second_adapter) {
        case SecondAdapter::Mono: set_second_mode(m, 0x07, true, !colour); break;
        case SecondAdapter::Colour: set_second_mode(m, 0x03, true, colour); break;
        default: break;
    }
}

bool set_mode(Machine& m, uint16_t number, bool clear, bool vesa) {
    if (!vesa || number < 0x100) number &= 0x7F;
    uint8_t display = equipment_display(m);
    if (number < 0x100) {
        if (m.board.second_adapter == SecondAdapter::Mono && is_mono_mode(number) && display == 3) {
            set_second_mode(m, 0x07, clear);
            return true;
        }
        if (m.board.second_adapter == SecondAdapter::Colour && number <= 3 && display != 3) {
            set_second_mode(m, static_cast<uint8_t>(number), clear);
            return true;
        }
    }
    const ModeDef* d = find_mode(number);
    if (!d || memory_needed(*d) > m.vram.size()) return false;
    set_board_mode(m, *d, clear, vesa && number >= 0x100);
    return true;
}

}  // namespace sim::bios

namespace sim::bios {

bool mode_facts(const Machine& m, uint16_t number, ModeFacts& out) {
    const ModeDef* d = find_mode(number);
    if (!d) return false;
    out.kind = d->kind;
    switch (d->kind) {
        case K::Text: out.bits_per_pixel = 0; break;
        case K::Cga4: out.bits_per_pixel = 2; break;
        case K::Cga2: out.bits_per_pixel = 1; break;
        case K::Planar: out.bits_per_pixel = 4; break;
        case K::Packed8: out.bits_per_pixel = 8; break;
        case K::Packed15: out.bits_per_pixel = 15; break;
        case K::Packed16: out.bits_per_pixel = 16; break;
        case K::Packed32: out.bits_per_pixel = 32; break;
    }
    out.width = d->width;
    out.height = d->height;
    out.pitch = static_cast<uint16_t>(pitch_of(*d));
    out.char_height = d->char_height;
    out.fits = memory_needed(*d) <= m.vram.size();
    return true;
}

unsigned vesa_mode_list(const Machine& m, uint16_t* out, unsigned max) {
    unsigned n = 0;
    auto add = [&](const ModeDef& d) {
        if (d.number >= 0x100 && memory_needed(d) <= m.vram.size() && n < max) out[n++] = d.number;
    };
    for (const ModeDef& d : standard_modes) add(d);
    for (const ModeDef& d : extended_modes) add(d);
    return n;
}

}  // namespace sim::bios
