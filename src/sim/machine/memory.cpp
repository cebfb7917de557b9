// The real-mode address space of the simulated PC.
//
// 00000h-9FFFFh   conventional memory (vector table, BIOS data area, DOS, programs)
// A0000h-BFFFFh   video memory: the board answers in the range its graphics controller maps
//                 (GC6 bits 2-3); a second adapter answers at B0000h (mono, 4 KB mirrored) or
//                 B8000h (colour, 16 KB mirrored) and has the priority there
// C0000h-C7FFFh   the board's video ROM (read only)
// C8000h-EFFFFh   nothing (reads FFh)
// F0000h-FFFFFh   system BIOS ROM (read only)
//
// The board's window: in chained modes (sequencer memory mode bit 3) a linear view of video
// memory through the bank (64 KB a bank); in planar modes four planes written through the
// graphics controller (write modes 0-3, set/reset, logical operation, bit mask, map mask) and
// read through the latches; in text and CGA modes (odd/even) a plain byte view of the text memory.
#include "sim/machine/machine.h"

namespace sim {

namespace {

uint32_t linear(uint16_t segment, uint16_t offset) {
    return ((static_cast<uint32_t>(segment) << 4) + offset) & (ADDRESS_SPACE - 1);
}

bool in_second_adapter(const Machine& m, uint32_t address, uint32_t& index) {
    switch (m.board.second_adapter) {
        case SecondAdapter::Mono:
            if (address >= 0xB0000 && address < 0xB8000) {
                index = (address - 0xB0000) & 0x0FFF;
                return true;
            }
            return false;
        case SecondAdapter::Colour:
            if (address >= 0xB8000 && address < 0xC0000) {
                index = (address - 0xB8000) & 0x3FFF;
                return true;
            }
            return false;
        default:
            return false;
    }
}

// Offset of the address in the board's window, false when the board does not map it.
bool board_window(const Vga& v, uint32_t address, uint32_t& offset) {
    switch ((v.gc[6] >> 2) & 3) {
        case 0: offset = address - VIDEO_START; return true;
        case 1: offset = address - VIDEO_START; return address < 0xB0000;
        case 2: offset = address - 0xB0000; return address >= 0xB0000 && address < 0xB8000;
        default: offset = address - 0xB8000; return address >= 0xB8000;
    }
}

enum class Access { Linear, Chained, Planar };

Access access_of(const Vga& v) {
    ModeKind k = v.mode.kind;
    if (k == ModeKind::Text || k == ModeKind::Cga4 || k == ModeKind::Cga2) return Access::Linear;
    if (v.seq[4] & 0x08) return Access::Chained;
    if ((v.gc[5] & 0x10) || !(v.seq[4] & 0x04)) return Access::Linear;
    return Access::Planar;
}

uint32_t plane_address(const Vga& v, uint32_t offset) {
    return (static_cast<uint32_t>(board::current_bank(v)) << v.mode.bank_shift) + offset;
}

uint8_t rotate_right(uint8_t value, unsigned count) {
    count &= 7;
    return static_cast<uint8_t>((value >> count) | (value << ((8 - count) & 7)));
}

uint8_t logical(uint8_t value, uint8_t latch, uint8_t op) {
    switch (op & 3) {
        case 1: return value & latch;
        case 2: return value | latch;
        case 3: return value ^ latch;
        default: return value;
    }
}

}  // namespace

uint8_t Machine::read8(uint16_t segment, uint16_t offset) const {
    uint32_t a = linear(segment, offset);
    if (a >= VIDEO_START && a < VIDEO_END) {
        // A read of planar memory loads the latches, as on the real board.
        return const_cast<Machine*>(this)->video_read(a);
    }
    if (a >= VIDEO_ROM_END && a < SYSTEM_ROM_START) return 0xFF;
    return memory[a];
}

void Machine::write8(uint16_t segment, uint16_t offset, uint8_t value) {
    uint32_t a = linear(segment, offset);
    if (a < VIDEO_START) {
        memory[a] = value;
    } else if (a < VIDEO_END) {
        video_write(a, value);
    }
    // ROM and empty upper memory ignore writes.
}

uint16_t Machine::read16(uint16_t segment, uint16_t offset) const {
    return static_cast<uint16_t>(read8(segment, offset) |
                                 (read8(segment, static_cast<uint16_t>(offset + 1)) << 8));
}

void Machine::write16(uint16_t segment, uint16_t offset, uint16_t value) {
    write8(segment, offset, static_cast<uint8_t>(value));
    write8(segment, static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(value >> 8));
}

uint8_t* Machine::video_span(uint16_t segment, uint16_t offset, size_t length) {
    if (length == 0 || static_cast<size_t>(offset) + length > 0x10000) return nullptr;
    const uint32_t first = (static_cast<uint32_t>(segment) << 4) + offset;
    const uint32_t last = first + static_cast<uint32_t>(length) - 1;
    if (first < VIDEO_START || last >= VIDEO_END) return nullptr;
    uint32_t index = 0;
    if (in_second_adapter(*this, first, index) || in_second_adapter(*this, last, index)) return nullptr;
    if (board.second_adapter == SecondAdapter::Mono && first < 0xB0000 && last >= 0xB8000) return nullptr;
    uint32_t offset_first = 0, offset_last = 0;
    if (!board_window(vga, first, offset_first) || !board_window(vga, last, offset_last)) return nullptr;
    uint32_t at = 0;
    switch (access_of(vga)) {
        case Access::Linear: at = offset_first; break;
        case Access::Chained: at = plane_address(vga, offset_first); break;
        case Access::Planar: return nullptr;
    }
    return static_cast<size_t>(at) + length <= vram.size() ? vram.data() + at : nullptr;
}

uint8_t Machine::video_read(uint32_t address) {
    address &= ADDRESS_SPACE - 1;
    if (address < VIDEO_START || address >= VIDEO_END) return memory[address];
    uint32_t index = 0;
    if (in_second_adapter(*this, address, index)) return vga.second.memory[index];
    uint32_t offset = 0;
    if (!board_window(vga, address, offset)) return 0xFF;
    switch (access_of(vga)) {
        case Access::Linear:
            return offset < vram.size() ? vram[offset] : 0xFF;
        case Access::Chained: {
            uint32_t at = plane_address(vga, offset);
            return at < vram.size() ? vram[at] : 0xFF;
        }
        case Access::Planar: {
            uint32_t pa = plane_address(vga, offset);
            if (board::plane_byte(pa, 3) >= vram.size()) return 0xFF;
            for (unsigned p = 0; p < 4; ++p) vga.latch[p] = vram[board::plane_byte(pa, p)];
            if (vga.gc[5] & 0x08) {
                // Read mode 1: colour compare.
                uint8_t result = 0xFF;
                for (unsigned p = 0; p < 4; ++p) {
                    if (!((vga.gc[7] >> p) & 1)) continue;
                    uint8_t want = ((vga.gc[2] >> p) & 1) ? 0xFF : 0x00;
                    result &= static_cast<uint8_t>(~(vga.latch[p] ^ want));
                }
                return result;
            }
            return vga.latch[vga.gc[4] & 3];
        }
    }
    return 0xFF;
}

void Machine::video_write(uint32_t address, uint8_t value) {
    address &= ADDRESS_SPACE - 1;
    if (address < VIDEO_START || address >= VIDEO_END) {
        if (address < VIDEO_START) memory[address] = value;
        return;
    }
    uint32_t index = 0;
    if (in_second_adapter(*this, address, index)) {
        vga.second.memory[index] = value;
        return;
    }
    uint32_t offset = 0;
    if (!board_window(vga, address, offset)) return;
    switch (access_of(vga)) {
        case Access::Linear:
            if (offset < vram.size()) vram[offset] = value;
            return;
        case Access::Chained: {
            uint32_t at = plane_address(vga, offset);
            if (at < vram.size()) vram[at] = value;
            return;
        }
        case Access::Planar: {
            uint32_t pa = plane_address(vga, offset);
            if (board::plane_byte(pa, 3) >= vram.size()) return;
            uint8_t mode = vga.gc[5] & 3;
            uint8_t op = (vga.gc[3] >> 3) & 3;
            uint8_t mask = vga.gc[8];
            uint8_t rotated = rotate_right(value, vga.gc[3] & 7);
            for (unsigned p = 0; p < 4; ++p) {
                if (!((vga.seq[2] >> p) & 1)) continue;
                uint8_t latch = vga.latch[p];
                uint8_t set_reset = ((vga.gc[0] >> p) & 1) ? 0xFF : 0x00;
                uint8_t out = 0;
                switch (mode) {
                    case 0: {
                        uint8_t data = ((vga.gc[1] >> p) & 1) ? set_reset : rotated;
                        out = logical(data, latch, op);
                        out = static_cast<uint8_t>((out & mask) | (latch & ~mask));
                        break;
                    }
                    case 1:
                        out = latch;
                        break;
                    case 2: {
                        uint8_t data = ((value >> p) & 1) ? 0xFF : 0x00;
                        out = logical(data, latch, op);
                        out = static_cast<uint8_t>((out & mask) | (latch & ~mask));
                        break;
                    }
                    default: {
                        uint8_t m3 = rotated & mask;
                        out = logical(set_reset, latch, op);
                        out = static_cast<uint8_t>((out & m3) | (latch & ~m3));
                        break;
                    }
                }
                vram[board::plane_byte(pa, p)] = out;
            }
            return;
        }
    }
}

}  // namespace sim
