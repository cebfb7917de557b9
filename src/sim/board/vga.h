// Register files of the board (and of an optional second adapter). Trivially copyable: it is
// stored as it stands in the machine directory.
#pragma once

#include <cstdint>
#include <type_traits>

#include "sim/board/board_timings.h"

namespace sim {

class Machine;

// How the board lays out the picture of its current mode (what the BIOS last set).
enum class ModeKind : uint8_t {
    Text = 0,       // character/attribute cells
    Cga4 = 1,       // 320x200, 2 bits a pixel, even lines at offset 0, odd lines at 2000h
    Cga2 = 2,       // 640x200, 1 bit a pixel, the same interleave
    Planar = 3,     // 16 colours in four planes (one bit of each a pixel)
    Packed8 = 4,    // one byte a pixel (DAC index)
    Packed15 = 5,   // two bytes a pixel, 5-5-5, low byte first
    Packed16 = 6,   // two bytes a pixel, 5-6-5, low byte first
    Packed32 = 7,   // four bytes a pixel: blue, green, red, unused
};

struct DisplayMode {
    uint16_t number = 0x03;     // BIOS mode number as 0449h holds it (the board's own number for VESA sets)
    uint16_t vesa = 0;          // VESA number when the mode was set through 4F02h, else 0
    ModeKind kind = ModeKind::Text;
    uint8_t bytes_per_pixel = 0;    // packed modes only
    uint16_t width = 640, height = 400;     // pixels (text: columns x 8, rows x character height)
    uint16_t pitch = 160;       // bytes a line (planar: of one plane; text: of one character row)
    uint8_t columns = 80, rows = 25, char_height = 16;
    uint8_t bank_shift = 16;    // bank k starts at k << bank_shift of the mode's address space
    uint8_t mode_index = 0xFF;  // timing entry index of the mode, 0xFF for none
    uint8_t double_scan = 0;    // the CRTC shows every line twice (200-line modes)
};

// The clock synthesizer's serial port and registers (programmed through CR42 bits 0-1).
struct ClockSynth {
    uint8_t lines = 0;          // bit 0 clock, bit 1 data, as last driven
    uint8_t state = 0;          // decoder state (sim/board/ports.cpp)
    uint8_t ones = 0;           // unlock: rising clock edges seen with data high
    uint8_t bits = 0;           // data bits received
    int8_t falling_data = -1;   // data on the falling edge of the bit in progress (-1: none yet)
    uint32_t shift = 0;         // word being received, least significant bit first
    uint32_t words[8] = {};     // last word latched per register address (bits 21-23)
    uint8_t latched = 0;        // bit n: register n has been programmed
};

// The graphics engine (8514/A register map).
struct Engine {
    uint16_t cur_x = 0, cur_y = 0;
    uint16_t major = 0;         // 96E8h: width - 1
    uint16_t minor = 0;         // BEE8h index 0: height - 1
    uint16_t fg_colour = 0, bg_colour = 0;
    uint16_t fg_mix = 0, bg_mix = 0;
    uint16_t pixel_control = 0; // BEE8h index A
    uint16_t scissor_top = 0, scissor_left = 0, scissor_bottom = 0x0FFF, scissor_right = 0x0FFF;
    uint16_t subsystem = 0;
    uint16_t command = 0;
    // Pixel transfer in progress (a command that waits for CPU data).
    uint8_t transfer_active = 0;
    uint16_t transfer_x = 0, transfer_y = 0;   // next pixel, relative to the rectangle
    uint16_t latch_low = 0;                    // byte writes to the data port
};

// The optional second adapter: monochrome (MDA-like) or colour (CGA-like) text display.
struct SecondDisplay {
    uint8_t crtc_index = 0;
    uint8_t crtc[18] = {};
    uint8_t mode_control = 0;
    uint8_t colour_select = 0;
    uint8_t mode = 0xFF;        // mode set on it, 0xFF = never set
    uint8_t active = 0;         // the last mode set went to this adapter (the BIOS data area describes it)
    uint8_t status_toggle = 0;
    uint8_t memory[16384] = {}; // 4 KB used by the monochrome adapter
};

struct Vga {
    uint8_t misc_output = 0x67;
    uint8_t crtc_index = 0;
    uint8_t crtc[256] = {};
    uint8_t seq_index = 0;
    uint8_t seq[8] = {};
    uint8_t gc_index = 0;
    uint8_t gc[16] = {};
    uint8_t attr_index = 0;
    uint8_t attr_flipflop = 0;  // 0: the next write to 3C0h is an index
    uint8_t attr[32] = {};
    uint8_t feature_control = 0;
    uint8_t pel_mask = 0xFF;
    uint8_t dac_write_index = 0, dac_read_index = 0, dac_component = 0;
    uint8_t dac_reading = 0;    // 3C7h state: the last index written was a read index
    uint8_t dac[256][3] = {};   // 6-bit components as written
    uint8_t latch[4] = {};      // planar read latches
    uint8_t status_toggle = 0;  // input status: alternates retrace so that waits end
    uint32_t pixel_clock_khz = board::CRYSTAL_25_KHZ;  // the video clock synthesizer's output
    DisplayMode mode;
    ClockSynth clock;
    Engine engine;
    SecondDisplay second;
};

static_assert(std::is_trivially_copyable_v<Vga>, "Vga is stored as raw bytes");

// Board facts shared by the hardware model, the BIOS and the views.
namespace board {

// The CRT controller's extended registers answer only while CR38 = 48h and CR39 = A5h.
constexpr uint8_t UNLOCK_38 = 0x48;
constexpr uint8_t UNLOCK_39 = 0xA5;
// A locked (or absent) register reads as the open bus.
constexpr uint8_t LOCKED_READ = 0xFF;
// Register address of the memory clock in a clock synthesizer word (bits 21-23).
constexpr uint8_t MEMORY_CLOCK_REGISTER = 3;
// Reference frequency of the clock synthesizer, MHz.
constexpr double CLOCK_REFERENCE_MHZ = 14.31818;

// Output of a clock synthesizer word: 2 * fref * P / Q / 2^M,
// P = bits 10-16 + 3, Q = bits 0-6 + 2, M = bits 7-9.
double clock_word_mhz(uint32_t word);

// The bank selected for the 64 KB window: CR35 bits 0-3, CR51 bits 2-3 as bits 4-5; 0 while
// CR31 bit 0 (bank enable) is clear.
uint8_t current_bank(const Vga& vga);
// The extended CRTC registers are open (CR38/CR39 hold the unlock values).
bool extended_open(const Vga& vga);
// The graphics engine's ports answer (CR40 bit 0).
bool engine_enabled(const Vga& vga);

// Planar video memory: the four planes are interleaved, byte a of plane p at vram[a * 4 + p]
// (so that chained and packed modes see memory linearly).
inline uint32_t plane_byte(uint32_t plane_address, unsigned plane) { return plane_address * 4 + plane; }

}  // namespace board

// Operations of the video BIOS that other parts of the simulated PC use (sim/bios/).
namespace bios {

// Sets a mode on the display the equipment word and the mode choose (the board or the second
// adapter). number: an AH=00h mode (bit 7 ignored) or a VESA number (100h and up). False when
// the mode does not exist or does not fit the board's memory; nothing changes then.
bool set_mode(Machine& m, uint16_t number, bool clear, bool vesa);
// Power-on state of the displays: the board in mode 03h (colour display) or 07h (monochrome
// display), a second adapter in its own text mode; the BIOS data area describes the board, or
// the second adapter when both drive the same kind of display.
void power_on_displays(Machine& m);
// Facts of a mode the BIOS can set (for the VESA mode information); false for an unknown number.
struct ModeFacts {
    ModeKind kind;
    uint8_t bits_per_pixel;
    uint16_t width, height;     // pixels
    uint16_t pitch;             // bytes a line (planar: of one plane)
    uint8_t char_height;
    bool fits;                  // fits the board's memory
};
bool mode_facts(const Machine& m, uint16_t number, ModeFacts& out);
// The VESA numbers the BIOS can set on this board, in table order; returns how many (up to max).
unsigned vesa_mode_list(const Machine& m, uint16_t* out, unsigned max);
// Loads the DAC and the attribute palette the BIOS gives the current board mode.
void load_palette(Machine& m);
// Video ROM contents: header, the board's texts, VESA mode list, fonts (sim/bios/video_rom.cpp).
void build_video_rom(Machine& m);
// Offsets of the fonts in the video ROM (segment C000h).
constexpr uint16_t ROM_FONT_8X16 = 0x2000;
constexpr uint16_t ROM_FONT_8X14 = 0x3000;
constexpr uint16_t ROM_FONT_8X8 = 0x3E00;
constexpr uint16_t ROM_QUERY_TEXT = 0x0080;
constexpr uint16_t ROM_VBE_DATA = 0x0100;
// A pixel of the current graphics mode of the board: colour in the mode's terms (palette index,
// or 16 / 32-bit value); with xor_mode the colour is combined by exclusive-or.
void put_pixel(Machine& m, int x, int y, uint32_t colour, bool xor_mode);
uint32_t get_pixel(const Machine& m, int x, int y);

}  // namespace bios

}  // namespace sim
