// The keys in what a terminal sends: characters, and the escape sequences of its cursor, editing
// and function keys taken whole.
//
// A sequence is taken to its end by its form (CSI "ESC [ ... final", SS3 "ESC O final", ESC plus
// one character), then looked up among the terminal's own keys (terminfo) and the common forms of
// xterm, rxvt, the Linux console, screen/tmux and VT terminals, modifiers included. ESC plus a
// printable character is Alt with that key, as on a PC keyboard. A sequence that names no key is
// dropped whole. An ESC with nothing after it is the Esc key once the caller's wait is over
// (expire()); the decoder itself keeps no time.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace term {

// A key as the PC console has it: a character (code page byte or Unicode, as read), or an
// extended key given by its PC scan code (the console delivers 00h and the scan code).
struct DecodedKey {
    bool extended = false;
    uint32_t code = 0;   // the character, or the scan code of an extended key
};

class KeyDecoder {
public:
    // A key of the terminal's own description: the bytes and the PC scan code (or character)
    // they stand for. Looked up before the common forms.
    void add_terminal_key(const std::string& sequence, DecodedKey key);

    // One character as read (a Unicode code point; the bytes of a sequence are ASCII).
    void feed(char32_t c);
    // The wait for the rest of a sequence is over: a lone ESC becomes Esc, a partial sequence is
    // dropped.
    void expire();
    // An ESC or a part of a sequence waits for more.
    bool pending() const { return !sequence_.empty(); }
    // A lone ESC waits (the shorter wait); else a sequence has begun.
    bool lone_escape() const { return sequence_.size() == 1; }

    bool next(DecodedKey& key);

private:
    void finish();
    bool complete() const;
    bool lookup(const std::string& sequence, DecodedKey& key) const;

    struct TerminalKey {
        std::string sequence;
        DecodedKey key;
    };
    std::vector<TerminalKey> terminal_keys_;
    std::string sequence_;   // from the ESC on
    std::deque<DecodedKey> ready_;
};

// The PC scan code of the key of a printable ASCII character when Alt is held (00h: none).
uint8_t alt_scan_code(char32_t c);

}  // namespace term
