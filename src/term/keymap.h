// Keys typed at the terminal as the bytes a PC console delivers.
#pragma once

#include <cstdint>

namespace term {

// Console bytes of one key read by ncurses: `code` is what get_wch returned, `function_key` whether
// it came back as KEY_CODE_YES (a KEY_* value) rather than a character. Writes one or two bytes
// (00h + scan code for extended keys) and returns how many; 0 for a key the console has no byte for.
int console_bytes(int code, bool function_key, uint8_t out[2]);

// A function-key code that is a PC extended key itself (the terminal view's decoder gives these):
// PC_EXTENDED | scan code.
constexpr int PC_EXTENDED = 0x10000;

}  // namespace term
