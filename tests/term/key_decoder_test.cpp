#include <gtest/gtest.h>

#include <string>

#include "term/key_decoder.h"

namespace {

// The keys of the bytes as text: "c61" a character (hex), "x47" an extended key's scan code.
std::string keys_of(term::KeyDecoder& decoder, const std::string& bytes, bool expire = true) {
    for (unsigned char b : bytes) decoder.feed(b);
    if (expire) decoder.expire();
    std::string out;
    term::DecodedKey key;
    char text[16];
    while (decoder.next(key)) {
        snprintf(text, sizeof text, "%s%02X ", key.extended ? "x" : "c", key.code);
        out += text;
    }
    return out;
}

std::string keys_of(const std::string& bytes) {
    term::KeyDecoder decoder;
    return keys_of(decoder, bytes);
}

// The sequences of the common terminals, whatever the terminal type says.
TEST(KeyDecoder, WholeSequencesOfTheCommonTerminals) {
    struct Case { const char* bytes; const char* keys; };
    const Case cases[] = {
        {"\x1b[A", "x48 "},       {"\x1bOB", "x50 "},       {"\x1b[D", "x4B "},      {"\x1bOC", "x4D "},
        {"\x1b[1~", "x47 "},      {"\x1b[4~", "x4F "},      {"\x1b[H", "x47 "},      {"\x1bOF", "x4F "},
        {"\x1b[7~", "x47 "},      {"\x1b[8~", "x4F "},      {"\x1b[2~", "x52 "},     {"\x1b[3~", "x53 "},
        {"\x1b[5~", "x49 "},      {"\x1b[6~", "x51 "},      {"\x1bOP", "x3B "},      {"\x1b[11~", "x3B "},
        {"\x1b[[A", "x3B "},      {"\x1b[[E", "x3F "},      {"\x1b[15~", "x3F "},    {"\x1b[17~", "x40 "},
        {"\x1b[20~", "x43 "},     {"\x1b[21~", "x44 "},     {"\x1b[23~", "x85 "},    {"\x1b[24~", "x86 "},
        {"\x1b[Z", "x0F "},       {"\x1bOM", "c0D "},       {"\x1bOq", "c31 "},
        // Modifiers: xterm's parameter, older xterm's SS3 form, rxvt's suffixes and letters.
        {"\x1b[1;5D", "x73 "},    {"\x1b[1;5C", "x74 "},    {"\x1b[1;3A", "x98 "},   {"\x1b[1;2A", "x48 "},
        {"\x1b[1;2P", "x54 "},    {"\x1b[15;5~", "x62 "},   {"\x1b[24;3~", "x8C "},  {"\x1b[5;5~", "x84 "},
        {"\x1bO5D", "x73 "},      {"\x1b[2$", "x52 "},      {"\x1b[7^", "x77 "},     {"\x1bOd", "x73 "},
        {"\x1b[a", "x48 "},
        // Alt with a key: the PC's Alt code (scan code, character 00h).
        {"\x1bx", "x2D "},        {"\x1bh", "x23 "},        {"\x1bH", "x23 "},       {"\x1b" "1", "x78 "},
        {"\x1b=", "x83 "},        {"\x1b/", "x35 "},        {"\x1b\r", "x1C "},      {"\x1b ", "c20 "},
        // Unknown sequences go whole: no Esc, no letters.
        {"\x1b[99~", ""},         {"\x1b[1;5X", ""},        {"\x1b[?1;2c", ""},      {"\x1b[<0;3;4M", ""},
        {"\x1b[E", ""},           {"\x1b\x01", ""},         {"\x1b[[Z", ""},         {"\x1b[1;2;3A", ""},
        // A lone Esc, Esc twice, and keys around sequences.
        {"\x1b", "c1B "},         {"\x1b\x1b", "c1B c1B "}, {"a\x1b[Ab", "c61 x48 c62 "},
        {"\x1b[1", ""},           {"\x1b[", "x1A "},        {"\x1b[2\x1b[B", "x50 "}, {"\x1b[2q", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(keys_of(c.bytes), c.keys) << "bytes " << testing::PrintToString(std::string(c.bytes));
}

// A sequence is a key as soon as it is whole; an ESC alone waits for the caller's word.
TEST(KeyDecoder, KeysAreReadyWithoutWaitingOnceWhole) {
    term::KeyDecoder decoder;
    EXPECT_EQ(keys_of(decoder, "\x1b[20~", false), "x43 ");
    EXPECT_FALSE(decoder.pending());
    EXPECT_EQ(keys_of(decoder, "\x1b", false), "");
    EXPECT_TRUE(decoder.pending());
    EXPECT_TRUE(decoder.lone_escape());
    EXPECT_EQ(keys_of(decoder, "[", false), "");
    EXPECT_FALSE(decoder.lone_escape());
    EXPECT_EQ(keys_of(decoder, "4~", false), "x4F ");
}

// The terminal's own description comes first: vt100's F9 is ESC O w, not the keypad's 7.
TEST(KeyDecoder, TheTerminalsOwnKeysComeFirst) {
    term::KeyDecoder decoder;
    decoder.add_terminal_key("\x1bOw", term::DecodedKey{true, 0x43});
    decoder.add_terminal_key("\x1b" "A", term::DecodedKey{true, 0x48});   // a VT52-like cursor key
    EXPECT_EQ(keys_of(decoder, "\x1bOw\x1b" "A\x1bOx"), "x43 x48 c38 ");
}

}  // namespace
