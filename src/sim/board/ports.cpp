// I/O ports of the simulated PC: the board's VGA registers, its CRT controller with the extended
// registers behind their lock, the clock synthesizer's serial lines, the graphics engine, and the
// optional second adapter.
//
// Port map:
//   3C0h/3C1h  attribute controller (index/data flip-flop, reset by reading input status 1)
//   3C2h       Miscellaneous Output (write); input status 0 (read)
//   3C3h       video subsystem enable
//   3C4h/3C5h  sequencer        3CEh/3CFh  graphics controller
//   3C6h       DAC pixel mask   3C7h/3C8h/3C9h  DAC read index (and state) / write index / data
//   3CAh       feature control (read)        3CCh  Miscellaneous Output (read)
//   3D4h/3D5h or 3B4h/3B5h  the board's CRTC, as Miscellaneous Output bit 0 says; 3DAh / 3BAh
//              input status 1 likewise. A second adapter answers at its own ports (mono: 3B4h,
//              3B5h, 3B8h, 3BAh; colour: 3D4h, 3D5h, 3D8h, 3D9h, 3DAh) and has the priority
//              there, also while the board has been pointed at them.
//   x2E8h      the graphics engine (from 42E8h up), 16-bit registers, while CR40 bit 0 is set.
// Where nothing answers a read gives FFh.
//
// CRT controller: registers 00h-18h as on the VGA (CR11 bit 7 protects CR00-CR07: writes to
// CR00-CR06 are ignored and only CR07 bit 4 can change); 19h-2Fh do not exist; 30h-6Fh are the
// board's extended registers, which answer only while CR38 = 48h and CR39 = A5h (38h and 39h
// themselves always answer). A locked or absent register reads FFh and ignores writes. CR30 is the
// chip's read-only identification.
#include "sim/machine/machine.h"

namespace sim {

namespace board {

uint8_t current_bank(const Vga& vga) {
    if (!(vga.crtc[0x31] & 0x01)) return 0;
    return static_cast<uint8_t>((vga.crtc[0x35] & 0x0F) | (((vga.crtc[0x51] >> 2) & 3) << 4));
}

bool extended_open(const Vga& vga) {
    return vga.crtc[0x38] == UNLOCK_38 && vga.crtc[0x39] == UNLOCK_39;
}

bool engine_enabled(const Vga& vga) { return (vga.crtc[0x40] & 0x01) != 0; }

}  // namespace board

namespace {

constexpr uint8_t CHIP_ID = 0xC1;

// ---- The clock synthesizer's serial interface ------------------------------------------------
//
// The synthesizer samples its data line at the clock edges. An unlock sequence of at least five
// rising edges with data high, then a start bit (two rising edges with data low), then 24 bits,
// least significant first, each sent as the inverted bit on a falling edge followed by the true
// bit on the next rising edge; a stop bit (data high on both edges) latches the word into the
// register its bits 21-23 name. Anything else discards what was received.

enum ClockState : uint8_t { CLOCK_UNLOCK = 0, CLOCK_START = 1, CLOCK_DATA = 2, CLOCK_STOP = 3 };

void clock_reset(ClockSynth& c, bool rising_one) {
    c.state = CLOCK_UNLOCK;
    c.ones = rising_one ? 1 : 0;
    c.bits = 0;
    c.shift = 0;
    c.falling_data = -1;
}

void clock_lines(ClockSynth& c, uint8_t lines) {
    uint8_t old = c.lines;
    c.lines = lines & 3;
    bool old_clock = old & 1, clock = lines & 1;
    if (old_clock == clock) return;   // data changes while the clock holds are not sampled
    uint8_t data = (lines >> 1) & 1;
    bool rising = clock;
    switch (c.state) {
        case CLOCK_UNLOCK:
            if (!rising) return;
            if (data) {
                if (c.ones < 255) ++c.ones;
            } else if (c.ones >= 5) {
                c.state = CLOCK_START;
            } else {
                c.ones = 0;
            }
            return;
        case CLOCK_START:
            if (data) {
                clock_reset(c, rising);
            } else if (rising) {
                c.state = CLOCK_DATA;
                c.bits = 0;
                c.shift = 0;
                c.falling_data = -1;
            }
            return;
        case CLOCK_DATA:
        case CLOCK_STOP:
            if (!rising) {
                c.falling_data = static_cast<int8_t>(data);
                return;
            }
            if (c.falling_data < 0) {
                clock_reset(c, data);
                return;
            }
            if (c.state == CLOCK_STOP) {
                if (c.falling_data == 1 && data == 1) {
                    uint8_t address = static_cast<uint8_t>((c.shift >> 21) & 7);
                    c.words[address] = c.shift;
                    c.latched = static_cast<uint8_t>(c.latched | (1u << address));
                }
                clock_reset(c, false);
                return;
            }
            if (c.falling_data == data) {   // not a bit: a stop too early or a broken stream
                clock_reset(c, false);
                return;
            }
            c.shift |= static_cast<uint32_t>(data) << c.bits;
            c.falling_data = -1;
            if (++c.bits == 24) c.state = CLOCK_STOP;
            return;
    }
}

// The clock lines follow CR42 bits 0-1 while the clock select (Miscellaneous Output bits 2-3) is 3.
void update_clock_lines(Vga& v) {
    if (((v.misc_output >> 2) & 3) != 3) {
        v.clock.lines = v.crtc[0x42] & 3;
        clock_reset(v.clock, false);
        return;
    }
    clock_lines(v.clock, v.crtc[0x42] & 3);
}

// ---- The board's CRT controller ------------------------------------------------------------------

uint8_t crtc_read(const Vga& v, uint8_t index) {
    if (index <= 0x18) return v.crtc[index];
    if (index == 0x38 || index == 0x39) return v.crtc[index];
    if (index >= 0x30 && index <= 0x6F) {
        if (!board::extended_open(v)) return board::LOCKED_READ;
        if (index == 0x30) return CHIP_ID;
        return v.crtc[index];
    }
    return board::LOCKED_READ;
}

void crtc_write(Vga& v, uint8_t index, uint8_t value) {
    if (index <= 0x18) {
        bool protect = (v.crtc[0x11] & 0x80) != 0;
        if (protect && index <= 0x06) return;
        if (protect && index == 0x07) value = static_cast<uint8_t>((v.crtc[0x07] & ~0x10) | (value & 0x10));
        v.crtc[index] = value;
        return;
    }
    if (index == 0x38 || index == 0x39) {
        v.crtc[index] = value;
        return;
    }
    if (index > 0x30 && index <= 0x6F && board::extended_open(v)) {
        v.crtc[index] = value;
        if (index == 0x42) update_clock_lines(v);
    }
}

// ---- The graphics engine -------------------------------------------------------------------------

bool is_engine_port(uint16_t port) {
    return port >= 0x4000 && ((port & 0x03FF) == 0x02E8 || (port & 0x03FF) == 0x02E9 ||
                              (port & 0x03FF) == 0x02EA || (port & 0x03FF) == 0x02EB);
}

uint32_t mix(uint8_t function, uint32_t source, uint32_t dest) {
    switch (function & 0x0F) {
        case 0x0: return ~dest;
        case 0x1: return 0;
        case 0x2: return 0xFFFFFFFFu;
        case 0x3: return dest;
        case 0x4: return ~source;
        case 0x5: return source ^ dest;
        case 0x6: return ~(source ^ dest);
        case 0x7: return source;
        case 0x8: return ~source | ~dest;
        case 0x9: return dest | ~source;
        case 0xA: return source | ~dest;
        case 0xB: return source | dest;
        case 0xC: return source & dest;
        case 0xD: return ~source & dest;
        case 0xE: return source & ~dest;
        default: return ~source & ~dest;
    }
}

void engine_pixel(Machine& m, int x, int y, bool foreground) {
    Engine& e = m.vga.engine;
    const DisplayMode& d = m.vga.mode;
    if (d.kind < ModeKind::Packed8) return;
    if (x < 0 || y < 0 || x >= d.width || y >= d.height) return;
    if (x < e.scissor_left || x > e.scissor_right || y < e.scissor_top || y > e.scissor_bottom) return;
    unsigned bpp = d.bytes_per_pixel ? d.bytes_per_pixel : 1;
    uint32_t at = static_cast<uint32_t>(y) * d.pitch + static_cast<uint32_t>(x) * bpp;
    if (at + bpp > m.vram.size()) return;
    uint32_t dest = 0;
    for (unsigned i = 0; i < bpp; ++i) dest |= static_cast<uint32_t>(m.vram[at + i]) << (8 * i);
    uint16_t mix_register = foreground ? e.fg_mix : e.bg_mix;
    uint32_t source = 0;
    switch ((mix_register >> 5) & 3) {
        case 0: source = e.bg_colour; break;
        case 1: source = e.fg_colour; break;
        default: source = dest; break;
    }
    uint32_t out = mix(static_cast<uint8_t>(mix_register), source, dest);
    for (unsigned i = 0; i < bpp; ++i) m.vram[at + i] = static_cast<uint8_t>(out >> (8 * i));
}

// Pixel (dx, dy) of the command's rectangle, in the command's drawing directions.
void engine_rect_pixel(Machine& m, unsigned dx, unsigned dy, bool foreground) {
    Engine& e = m.vga.engine;
    int x = (e.command & 0x20) ? e.cur_x + static_cast<int>(dx) : e.cur_x - static_cast<int>(dx);
    int y = (e.command & 0x80) ? e.cur_y + static_cast<int>(dy) : e.cur_y - static_cast<int>(dy);
    engine_pixel(m, x, y, foreground);
}

void engine_command(Machine& m, uint16_t command) {
    Engine& e = m.vga.engine;
    e.command = command;
    e.transfer_active = 0;
    if ((command >> 13) != 2) return;           // only the rectangle command is modelled
    if (!(command & 0x01)) return;              // not a write
    if (command & 0x0100) {                     // the pixels come from the CPU
        e.transfer_active = 1;
        e.transfer_x = e.transfer_y = 0;
        return;
    }
    for (unsigned dy = 0; dy <= (e.minor & 0x0FFFu); ++dy)
        for (unsigned dx = 0; dx <= (e.major & 0x0FFFu); ++dx) engine_rect_pixel(m, dx, dy, true);
}

// One word of CPU data for the pixel transfer in progress.
void engine_data(Machine& m, uint16_t word) {
    Engine& e = m.vga.engine;
    if (!e.transfer_active) return;
    bool swap = (e.command & 0x1000) != 0;
    uint8_t first = static_cast<uint8_t>(swap ? word : word >> 8);
    uint8_t second = static_cast<uint8_t>(swap ? word >> 8 : word);
    bool monochrome = ((e.pixel_control >> 6) & 3) == 2;
    auto advance = [&]() -> bool {
        if (++e.transfer_x > (e.major & 0x0FFFu)) {
            e.transfer_x = 0;
            if (++e.transfer_y > (e.minor & 0x0FFFu)) e.transfer_active = 0;
            return false;   // a row ends a word: the rest of it is padding
        }
        return true;
    };
    if (monochrome) {
        uint16_t bits = static_cast<uint16_t>((first << 8) | second);
        for (int b = 15; b >= 0 && e.transfer_active; --b) {
            engine_rect_pixel(m, e.transfer_x, e.transfer_y, (bits >> b) & 1);
            if (!advance()) break;
        }
    } else {
        // Colour data: one byte a pixel, foreground mix with the data as the colour.
        for (uint8_t colour : {first, second}) {
            if (!e.transfer_active) break;
            uint16_t saved = e.fg_colour, saved_mix = e.fg_mix;
            e.fg_colour = colour;
            e.fg_mix = static_cast<uint16_t>((e.fg_mix & 0x0F) | 0x20);
            engine_rect_pixel(m, e.transfer_x, e.transfer_y, true);
            e.fg_colour = saved;
            e.fg_mix = saved_mix;
            if (!advance()) break;
        }
    }
}

void engine_write(Machine& m, uint16_t port, uint16_t value) {
    Engine& e = m.vga.engine;
    switch (port) {
        case 0x42E8: e.subsystem = value; break;
        case 0x82E8: e.cur_y = value & 0x0FFF; break;
        case 0x86E8: e.cur_x = value & 0x0FFF; break;
        case 0x96E8: e.major = value & 0x0FFF; break;
        case 0x9AE8: engine_command(m, value); break;
        case 0xA2E8: e.bg_colour = value; break;
        case 0xA6E8: e.fg_colour = value; break;
        case 0xB6E8: e.bg_mix = value; break;
        case 0xBAE8: e.fg_mix = value; break;
        case 0xBEE8:
            switch (value >> 12) {
                case 0x0: e.minor = value & 0x0FFF; break;
                case 0x1: e.scissor_top = value & 0x0FFF; break;
                case 0x2: e.scissor_left = value & 0x0FFF; break;
                case 0x3: e.scissor_bottom = value & 0x0FFF; break;
                case 0x4: e.scissor_right = value & 0x0FFF; break;
                case 0xA: e.pixel_control = value; break;
                default: break;
            }
            break;
        case 0xE2E8: engine_data(m, value); break;
        default: break;
    }
}

uint16_t engine_read(const Machine& m, uint16_t port) {
    (void)m;
    switch (port) {
        case 0x9AE8: return 0x0000;    // idle, FIFO empty
        case 0x42E8: return 0x0000;
        default: return 0xFFFF;
    }
}

// ---- The second adapter ----------------------------------------------------------------------

uint16_t second_base(const Machine& m) {
    switch (m.board.second_adapter) {
        case SecondAdapter::Mono: return 0x3B0;
        case SecondAdapter::Colour: return 0x3D0;
        default: return 0;
    }
}

// True when the second adapter answers the port (reads give value).
bool second_in(Machine& m, uint16_t port, uint8_t& value) {
    uint16_t base = second_base(m);
    if (!base || (port & 0xFFF0) != base) return false;
    SecondDisplay& s = m.vga.second;
    switch (port & 0x0F) {
        case 0x4: case 0x6: case 0x0: case 0x2:
            value = 0xFF;          // the index register is write-only
            return true;
        case 0x5: case 0x7: case 0x1: case 0x3:
            value = s.crtc_index < 18 ? s.crtc[s.crtc_index] : 0xFF;
            return true;
        case 0xA:
            s.status_toggle ^= 1;
            value = static_cast<uint8_t>(0xF0 | (s.status_toggle ? 0x09 : 0x00));
            return true;
        default:
            return false;
    }
}

bool second_out(Machine& m, uint16_t port, uint8_t value) {
    uint16_t base = second_base(m);
    if (!base || (port & 0xFFF0) != base) return false;
    SecondDisplay& s = m.vga.second;
    switch (port & 0x0F) {
        case 0x4: case 0x6: case 0x0: case 0x2:
            s.crtc_index = value;
            return true;
        case 0x5: case 0x7: case 0x1: case 0x3:
            if (s.crtc_index < 18) s.crtc[s.crtc_index] = value;
            return true;
        case 0x8:
            s.mode_control = value;
            return true;
        case 0x9:
            if (m.board.second_adapter == SecondAdapter::Colour) {
                s.colour_select = value;
                return true;
            }
            return false;
        default:
            return false;
    }
}

uint16_t board_crtc_port(const Vga& v) { return (v.misc_output & 1) ? 0x3D4 : 0x3B4; }

}  // namespace

uint8_t Machine::port_in(uint16_t port) {
    uint8_t value = 0xFF;
    if (second_in(*this, port, value)) return value;
    if (is_engine_port(port)) {
        if (!board::engine_enabled(vga)) return 0xFF;
        uint16_t w = engine_read(*this, static_cast<uint16_t>(port & ~1));
        return static_cast<uint8_t>((port & 1) ? w >> 8 : w);
    }
    uint16_t crtc = board_crtc_port(vga);
    if (port == crtc) return vga.crtc_index;
    if (port == crtc + 1) return crtc_read(vga, vga.crtc_index);
    if (port == crtc + 6) {   // input status 1
        vga.attr_flipflop = 0;
        vga.status_toggle ^= 1;
        return static_cast<uint8_t>(vga.status_toggle ? 0x09 : 0x00);
    }
    switch (port) {
        case 0x3C0: return vga.attr_index;
        case 0x3C1: return (vga.attr_index & 0x1F) < 0x15 ? vga.attr[vga.attr_index & 0x1F] : 0xFF;
        case 0x3C2: return 0x10;   // input status 0: monitor sense
        case 0x3C3: return 0x01;
        case 0x3C4: return vga.seq_index;
        case 0x3C5: return vga.seq_index < 8 ? vga.seq[vga.seq_index] : 0xFF;
        case 0x3C6: return vga.pel_mask;
        case 0x3C7: return vga.dac_reading ? 0x03 : 0x00;
        case 0x3C8: return vga.dac_write_index;
        case 0x3C9: {
            uint8_t v = vga.dac[vga.dac_read_index][vga.dac_component];
            if (++vga.dac_component == 3) {
                vga.dac_component = 0;
                ++vga.dac_read_index;
            }
            return v;
        }
        case 0x3CA: return vga.feature_control;
        case 0x3CC: return vga.misc_output;
        case 0x3CE: return vga.gc_index;
        case 0x3CF: return vga.gc_index < 9 ? vga.gc[vga.gc_index] : 0xFF;
        default: return 0xFF;
    }
}

void Machine::port_out(uint16_t port, uint8_t value) {
    if (second_out(*this, port, value)) return;
    if (is_engine_port(port)) {
        if (!board::engine_enabled(vga)) return;
        // Byte access: the low byte is held until the high byte completes the register.
        if (!(port & 1)) {
            vga.engine.latch_low = value;
        } else {
            engine_write(*this, static_cast<uint16_t>(port & ~1),
                         static_cast<uint16_t>(vga.engine.latch_low | (value << 8)));
        }
        return;
    }
    uint16_t crtc = board_crtc_port(vga);
    if (port == crtc) {
        vga.crtc_index = value;
        return;
    }
    if (port == crtc + 1) {
        crtc_write(vga, vga.crtc_index, value);
        return;
    }
    if (port == crtc + 6) {
        vga.feature_control = value;
        return;
    }
    switch (port) {
        case 0x3C0:
            if (!vga.attr_flipflop) {
                vga.attr_index = value & 0x3F;
            } else if ((vga.attr_index & 0x1F) < 0x15) {
                vga.attr[vga.attr_index & 0x1F] = value;
            }
            vga.attr_flipflop ^= 1;
            return;
        case 0x3C2:
            vga.misc_output = value;
            update_clock_lines(vga);
            return;
        case 0x3C4: vga.seq_index = value; return;
        case 0x3C5:
            if (vga.seq_index < 8) vga.seq[vga.seq_index] = value;
            return;
        case 0x3C6: vga.pel_mask = value; return;
        case 0x3C7:
            vga.dac_read_index = value;
            vga.dac_component = 0;
            vga.dac_reading = 1;
            return;
        case 0x3C8:
            vga.dac_write_index = value;
            vga.dac_component = 0;
            vga.dac_reading = 0;
            return;
        case 0x3C9:
            vga.dac[vga.dac_write_index][vga.dac_component] = value;   // kept as written; 6 bits are used
            if (++vga.dac_component == 3) {
                vga.dac_component = 0;
                ++vga.dac_write_index;
            }
            return;
        case 0x3CE: vga.gc_index = value; return;
        case 0x3CF:
            if (vga.gc_index < 9) vga.gc[vga.gc_index] = value;
            return;
        default:
            return;
    }
}

uint16_t Machine::port_in_word(uint16_t port) {
    if (is_engine_port(port) && !(port & 1))
        return board::engine_enabled(vga) ? engine_read(*this, port) : 0xFFFF;
    uint8_t low = port_in(port);
    uint8_t high = port_in(static_cast<uint16_t>(port + 1));
    return static_cast<uint16_t>(low | (high << 8));
}

void Machine::port_out_word(uint16_t port, uint16_t value) {
    if (is_engine_port(port) && !(port & 1)) {
        if (board::engine_enabled(vga)) engine_write(*this, port, value);
        return;
    }
    port_out(port, static_cast<uint8_t>(value));
    port_out(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}

}  // namespace sim
