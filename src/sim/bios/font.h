// The 8x16 code page 437 font of the video BIOS (generated at build time by scripts/make_font.py).
#pragma once

#include <cstdint>

namespace sim {

// 256 glyphs of 16 rows, one byte a row, the leftmost pixel in bit 7.
extern const uint8_t font8x16[4096];

}  // namespace sim
