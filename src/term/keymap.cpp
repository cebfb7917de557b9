// Terminal keys to PC console bytes.
#include "term/keymap.h"

#include <curses.h>

#include "sim/display/cp437.h"

namespace term {
namespace {

struct ExtendedKey { int key; uint8_t scan; };

// Keys that a PC console delivers as 00h followed by the scan code.
constexpr ExtendedKey EXTENDED[] = {
    {KEY_UP, 0x48},    {KEY_DOWN, 0x50},  {KEY_LEFT, 0x4B},  {KEY_RIGHT, 0x4D},
    {KEY_PPAGE, 0x49}, {KEY_NPAGE, 0x51}, {KEY_HOME, 0x47},  {KEY_END, 0x4F},
    {KEY_IC, 0x52},    {KEY_DC, 0x53},    {KEY_BTAB, 0x0F},
    {KEY_A1, 0x47},    {KEY_A3, 0x49},    {KEY_C1, 0x4F},    {KEY_C3, 0x51},
    {KEY_F(11), 0x85}, {KEY_F(12), 0x86},
};

int one(uint8_t* out, uint8_t byte) {
    out[0] = byte;
    return 1;
}

int extended(uint8_t* out, uint8_t scan) {
    out[0] = 0x00;
    out[1] = scan;
    return 2;
}

}  // namespace

int console_bytes(int code, bool function_key, uint8_t out[2]) {
    if (function_key) {
        if ((code & ~0xFF) == PC_EXTENDED && (code & 0xFF) != 0) return extended(out, static_cast<uint8_t>(code));
        if (code >= KEY_F(1) && code <= KEY_F(10)) return extended(out, static_cast<uint8_t>(0x3B + code - KEY_F(1)));
        if (code == KEY_ENTER) return one(out, 0x0D);
        if (code == KEY_BACKSPACE) return one(out, 0x08);
        for (const ExtendedKey& k : EXTENDED)
            if (k.key == code) return extended(out, k.scan);
        return 0;
    }
    if (code == 0) return extended(out, 0x03);                  // Ctrl-@ (Ctrl-2 on a PC keyboard)
    if (code == 0x7F) return one(out, 0x08);                    // Backspace on most terminals
    if (code >= 0 && code < 0x80) return one(out, static_cast<uint8_t>(code));
    // A character beyond ASCII arrives as its code page 437 byte, as a national keyboard gives it.
    for (int byte = 0x80; byte < 0x100; ++byte)
        if (sim::cp437_to_unicode[byte] == static_cast<char32_t>(code)) return one(out, static_cast<uint8_t>(byte));
    return 0;
}

}  // namespace term
