// Terminal escape sequences to PC keys.
#include "term/key_decoder.h"

#include <cstdlib>

namespace term {
namespace {

constexpr char32_t ESC = 0x1B;

// A key with its PC scan codes: plain (Shift adds nothing on a PC keyboard for these, or
// the PC's shifted code), with Ctrl, with Alt.
struct PcKey {
    uint8_t plain, shift, ctrl, alt;
};

// Cursor and editing keys, the PC's enhanced-keyboard codes for their Ctrl and Alt forms.
constexpr PcKey UP = {0x48, 0x48, 0x8D, 0x98}, DOWN = {0x50, 0x50, 0x91, 0xA0}, LEFT = {0x4B, 0x4B, 0x73, 0x9B},
                RIGHT = {0x4D, 0x4D, 0x74, 0x9D}, HOME = {0x47, 0x47, 0x77, 0x97}, END = {0x4F, 0x4F, 0x75, 0x9F},
                PAGE_UP = {0x49, 0x49, 0x84, 0x99}, PAGE_DOWN = {0x51, 0x51, 0x76, 0xA1},
                INSERT = {0x52, 0x52, 0x92, 0xA2}, DELETE = {0x53, 0x53, 0x93, 0xA3},
                BACK_TAB = {0x0F, 0x0F, 0x0F, 0x0F}, NONE = {0, 0, 0, 0};

PcKey function_key(int n) {   // F1-F12
    if (n >= 1 && n <= 10) {
        const uint8_t i = static_cast<uint8_t>(n - 1);
        return {static_cast<uint8_t>(0x3B + i), static_cast<uint8_t>(0x54 + i), static_cast<uint8_t>(0x5E + i),
                static_cast<uint8_t>(0x68 + i)};
    }
    if (n == 11) return {0x85, 0x87, 0x89, 0x8B};
    if (n == 12) return {0x86, 0x88, 0x8A, 0x8C};
    return NONE;
}

// The xterm modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta). Alt wins over Ctrl over
// Shift, as the PC's keyboard BIOS has it.
uint8_t with_modifier(const PcKey& key, int modifier) {
    const int bits = modifier > 1 ? modifier - 1 : 0;
    if (bits & (2 | 8)) return key.alt;
    if (bits & 4) return key.ctrl;
    if (bits & 1) return key.shift;
    return key.plain;
}

// "ESC [ n ~" and rxvt's "$" (Shift), "^" (Ctrl), "@" (Ctrl+Shift) forms.
PcKey numbered_key(int n) {
    switch (n) {
        case 1: case 7: return HOME;
        case 2: return INSERT;
        case 3: return DELETE;
        case 4: case 8: return END;
        case 5: return PAGE_UP;
        case 6: return PAGE_DOWN;
        case 11: case 12: case 13: case 14: case 15: return function_key(n - 10);
        case 17: case 18: case 19: case 20: case 21: return function_key(n - 11);
        case 23: case 24: return function_key(n - 12);
        default: return NONE;
    }
}

// The final letter of a CSI or SS3 key.
PcKey lettered_key(char final) {
    switch (final) {
        case 'A': return UP;
        case 'B': return DOWN;
        case 'C': return RIGHT;
        case 'D': return LEFT;
        case 'H': return HOME;
        case 'F': return END;
        case 'P': case 'Q': case 'R': case 'S': return function_key(final - 'P' + 1);
        case 'Z': return BACK_TAB;
        default: return NONE;
    }
}

DecodedKey extended(uint8_t scan) { return DecodedKey{true, scan}; }
DecodedKey character(char32_t c) { return DecodedKey{false, static_cast<uint32_t>(c)}; }

}  // namespace

uint8_t alt_scan_code(char32_t c) {
    if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
    static constexpr char LETTERS[] = "QWERTYUIOP";
    static constexpr char MIDDLE[] = "ASDFGHJKL";
    static constexpr char BOTTOM[] = "ZXCVBNM";
    for (int i = 0; LETTERS[i]; ++i)
        if (c == static_cast<char32_t>(LETTERS[i])) return static_cast<uint8_t>(0x10 + i);
    for (int i = 0; MIDDLE[i]; ++i)
        if (c == static_cast<char32_t>(MIDDLE[i])) return static_cast<uint8_t>(0x1E + i);
    for (int i = 0; BOTTOM[i]; ++i)
        if (c == static_cast<char32_t>(BOTTOM[i])) return static_cast<uint8_t>(0x2C + i);
    // The top row: Alt+1 ... Alt+= have codes of their own; the other keys their scan codes.
    static constexpr char TOP[] = "1234567890-=", TOP_SHIFTED[] = "!@#$%^&*()_+";
    for (int i = 0; TOP[i]; ++i)
        if (c == static_cast<char32_t>(TOP[i]) || c == static_cast<char32_t>(TOP_SHIFTED[i]))
            return static_cast<uint8_t>(0x78 + i);
    struct Punctuation { char plain, shifted; uint8_t scan; };
    static constexpr Punctuation OTHERS[] = {{'[', '{', 0x1A}, {']', '}', 0x1B}, {';', ':', 0x27}, {'\'', '"', 0x28},
                                             {'`', '~', 0x29}, {'\\', '|', 0x2B}, {',', '<', 0x33}, {'.', '>', 0x34},
                                             {'/', '?', 0x35}};
    for (const Punctuation& p : OTHERS)
        if (c == static_cast<char32_t>(p.plain) || c == static_cast<char32_t>(p.shifted)) return p.scan;
    return 0;
}

void KeyDecoder::add_terminal_key(const std::string& sequence, DecodedKey key) {
    if (sequence.size() < 2 || sequence[0] != '\x1b') return;   // single bytes are characters anyway
    terminal_keys_.push_back({sequence, key});
}

void KeyDecoder::feed(char32_t c) {
    if (sequence_.empty()) {
        if (c == ESC)
            sequence_ = "\x1b";
        else
            ready_.push_back(character(c));
        return;
    }
    const bool sequence_byte = c >= 0x20 && c < 0x7F;
    if (!sequence_byte) {
        if (sequence_.size() == 1) {
            sequence_.clear();
            if (c == ESC) {   // Esc typed twice: the first one is a key of its own
                ready_.push_back(character(ESC));
                sequence_ = "\x1b";
            } else if (c == '\r' || c == '\n') {
                ready_.push_back(extended(0x1C));   // Alt+Enter
            } else if (c == 0x7F || c == 0x08) {
                ready_.push_back(extended(0x0E));   // Alt+Backspace
            }
            // Alt with any other control or non-ASCII character has no PC code.
            return;
        }
        // A sequence broken off by another key: the part is dropped, the key counts.
        sequence_.clear();
        feed(c);
        return;
    }
    sequence_.push_back(static_cast<char>(c));
    if (complete()) finish();
}

bool KeyDecoder::complete() const {
    const size_t n = sequence_.size();
    if (n < 2) return false;
    const char kind = sequence_[1];
    if (kind != '[' && kind != 'O') return true;   // ESC and one character
    if (n == 2) return false;
    if (kind == '[' && sequence_[2] == '[') return n == 4;   // the Linux console's F1-F5
    const char last = sequence_[n - 1];
    return (last >= 0x40 && last <= 0x7E) || (kind == '[' && last == '$');
}

void KeyDecoder::finish() {
    DecodedKey key;
    if (lookup(sequence_, key)) ready_.push_back(key);
    sequence_.clear();
}

void KeyDecoder::expire() {
    if (sequence_ == "\x1b") {
        ready_.push_back(character(ESC));
    } else if (sequence_ == "\x1b[" || sequence_ == "\x1bO") {
        // Alt+[ or Alt+Shift+O typed alone.
        if (uint8_t scan = alt_scan_code(static_cast<unsigned char>(sequence_[1]))) ready_.push_back(extended(scan));
    }
    sequence_.clear();
}

bool KeyDecoder::next(DecodedKey& key) {
    if (ready_.empty()) return false;
    key = ready_.front();
    ready_.pop_front();
    return true;
}

bool KeyDecoder::lookup(const std::string& s, DecodedKey& key) const {
    for (const TerminalKey& k : terminal_keys_)
        if (k.sequence == s) {
            key = k.key;
            return true;
        }
    const char kind = s[1];
    if (kind != '[' && kind != 'O') {
        if (kind == ' ') {   // Alt+Space gives the space character
            key = character(' ');
            return true;
        }
        const uint8_t scan = alt_scan_code(static_cast<unsigned char>(kind));
        if (scan) key = extended(scan);
        return scan != 0;
    }
    const char final = s.back();
    if (kind == '[' && s[2] == '[') {
        if (final < 'A' || final > 'E') return false;
        key = extended(function_key(final - 'A' + 1).plain);
        return true;
    }
    // Parameters: decimal numbers separated by ';' (none: the key's default).
    int params[2] = {0, 0};
    int count = 0;
    const std::string body = s.substr(2, s.size() - 3);
    if (!body.empty()) {
        size_t at = 0;
        for (;;) {
            if (count == 2) return false;
            const size_t semicolon = body.find(';', at);
            const std::string part = body.substr(at, semicolon == std::string::npos ? std::string::npos : semicolon - at);
            if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string::npos)
                return false;
            params[count++] = atoi(part.c_str());
            if (semicolon == std::string::npos) break;
            at = semicolon + 1;
        }
    }
    uint8_t scan = 0;
    if (kind == '[' && (final == '~' || final == '$' || final == '^' || final == '@')) {
        if (count == 0) return false;
        const int modifier = final == '$' ? 2 : final == '^' ? 5 : final == '@' ? 6 : count == 2 ? params[1] : 1;
        scan = with_modifier(numbered_key(params[0]), modifier);
    } else if (final >= 'a' && final <= 'd' && count == 0) {
        // rxvt: ESC [ a-d Shift with an arrow, ESC O a-d Ctrl with one.
        const PcKey arrows[4] = {UP, DOWN, RIGHT, LEFT};
        scan = with_modifier(arrows[final - 'a'], kind == '[' ? 2 : 5);
    } else if (kind == 'O' && count == 0 && final == 'M') {
        key = character('\r');   // Enter of the keypad
        return true;
    } else if (kind == 'O' && count == 0 && final >= 'j' && final <= 'y') {
        key = character(static_cast<char32_t>("*+,-./0123456789"[final - 'j']));   // the keypad's characters
        return true;
    } else {
        // ESC [ 1 ; m X (xterm), ESC O m X (older xterm): the modifier is the last number.
        if (count == 2 && params[0] != 1) return false;
        const int modifier = count == 0 ? 1 : params[count - 1];
        scan = with_modifier(lettered_key(final), modifier);
    }
    if (!scan) return false;
    key = extended(scan);
    return true;
}

}  // namespace term
