/*
 * Checks that term::console_bytes turns curses key codes and characters into the bytes a DOS
 * console reads. Plain characters give one byte, in code page 437 where they are not ASCII.
 * Function keys give a zero followed by a scan code. Keys with no console byte give nothing. Every
 * case goes through bytes_for and is compared as a string of bytes.
 */
#include <curses.h>
#include <gtest/gtest.h>

#include <string>

#include "term/keymap.h"

namespace {

// One case: the key code, whether it arrives as a function key, and the expected bytes. Two-byte
// results are built with an explicit length so the leading zero byte survives.
struct KeyCase {
    int code;
    bool function_key;
    std::string bytes;
};

std::string bytes_for(int code, bool function_key) {
    // Only the first n bytes become the string, so a count of zero compares equal to "".
    uint8_t out[2] = {0xEE, 0xEE};
    int n = term::console_bytes(code, function_key, out);
    return std::string(reinterpret_cast<char*>(out), static_cast<size_t>(n));
}

TEST(KeyMap, TerminalKeysBecomeConsoleBytes) {
    const KeyCase cases[] = {
        {KEY_UP, true, std::string("\0\x48", 2)},     {KEY_DOWN, true, std::string("\0\x50", 2)},
        {KEY_LEFT, true, std::string("\0\x4B", 2)},   {KEY_RIGHT, true, std::string("\0\x4D", 2)},
        {KEY_PPAGE, true, std::string("\0\x49", 2)},  {KEY_NPAGE, true, std::string("\0\x51", 2)},
        {KEY_HOME, true, std::string("\0\x47", 2)},   {KEY_END, true, std::string("\0\x4F", 2)},
        {KEY_IC, true, std::string("\0\x52", 2)},     {KEY_DC, true, std::string("\0\x53", 2)},
        {KEY_F(1), true, std::string("\0\x3B", 2)},   {KEY_F(9), true, std::string("\0\x43", 2)},
        {KEY_F(10), true, std::string("\0\x44", 2)},  {KEY_ENTER, true, "\x0D"},
        {KEY_BACKSPACE, true, "\x08"},                {'\r', false, "\x0D"},
        {0x1B, false, "\x1B"},                        {0x7F, false, "\x08"},
        {0x08, false, "\x08"},                        {0x02, false, "\x02"},   // Ctrl-B
        {0x04, false, "\x04"},                        {0x1A, false, "\x1A"},   // Ctrl-D, Ctrl-Z
        {'a', false, "a"},                            {'Y', false, "Y"},
        {'~', false, "~"},                            {0, false, std::string("\0\x03", 2)},
        {0x00E9, false, "\x82"},                      {0x2592, false, "\xB1"},  // é and a shade, CP437
        {term::PC_EXTENDED | 0x2D, true, std::string("\0\x2D", 2)},                // Alt+X from the decoder
    };
    // The key code in the message names the failing case among the table's rows.
    for (const KeyCase& c : cases)
        EXPECT_EQ(bytes_for(c.code, c.function_key), c.bytes) << "key " << c.code;
}

// Both an unknown function key and a character outside code page 437 must write no bytes at all.
TEST(KeyMap, KeysWithoutAConsoleByteGiveNothing) {
    EXPECT_EQ(bytes_for(KEY_RESIZE, true), "");
    EXPECT_EQ(bytes_for(KEY_F(30), true), "");
    EXPECT_EQ(bytes_for(term::PC_EXTENDED, true), "");   // no scan code
    EXPECT_EQ(bytes_for(0x4E2D, false), "");   // a character code page 437 does not have
}

}  // namespace
