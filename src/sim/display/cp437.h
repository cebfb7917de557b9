// Code page 437 as Unicode, for showing the text screen on a host terminal or in UTF-8.
#pragma once

#include <cstdint>
#include <string>

namespace sim {

extern const char32_t cp437_to_unicode[256];
// The character as UTF-8 (control codes 00h-1Fh as their CP437 glyphs; 00h as a space).
std::string cp437_utf8(uint8_t character);

}  // namespace sim
