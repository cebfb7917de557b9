// The registers of a service call on the simulated PC (INT 10h, 16h, 21h and the others): they go
// in and come back.
#pragma once

#include <cstdint>

namespace sim {

struct Regs {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
    uint16_t si = 0, di = 0, bp = 0;
    uint16_t ds = 0, es = 0;
    uint16_t flags = 0;          // bit 0: carry (DOS: set on failure, AX = error code)
    // A native caller's own buffer standing for DS:DX (and ES:DI for the video BIOS): file names,
    // read and write buffers, '$' texts, returned tables. Unset, the addresses are in the
    // simulated memory.
    void* data = nullptr;

    uint8_t al() const { return static_cast<uint8_t>(ax & 0xFF); }
    uint8_t ah() const { return static_cast<uint8_t>(ax >> 8); }
    uint8_t bl() const { return static_cast<uint8_t>(bx & 0xFF); }
    uint8_t bh() const { return static_cast<uint8_t>(bx >> 8); }
    uint8_t cl() const { return static_cast<uint8_t>(cx & 0xFF); }
    uint8_t ch() const { return static_cast<uint8_t>(cx >> 8); }
    uint8_t dl() const { return static_cast<uint8_t>(dx & 0xFF); }
    uint8_t dh() const { return static_cast<uint8_t>(dx >> 8); }
    void set_ah(uint8_t v) { ax = static_cast<uint16_t>((ax & 0x00FF) | (v << 8)); }
    void set_al(uint8_t v) { ax = static_cast<uint16_t>((ax & 0xFF00) | v); }
    bool carry() const { return (flags & 1) != 0; }
};

}  // namespace sim
