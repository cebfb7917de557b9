// Register files of the board (and of an optional second adapter). Trivially copyable: it is
// stored as it stands in the machine directory.
#pragma once

#include <cstdint>

namespace sim {

struct Vga {
    uint8_t misc_output = 0x67;
    uint8_t crtc_index = 0;
    uint8_t crtc[256] = {};
    // ... filled in by the board model
};

}  // namespace sim
