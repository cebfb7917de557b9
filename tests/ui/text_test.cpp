// Text helpers and the formatter, checked against the host C library where C defines the result.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

#include "tests/support/sim_fixture.h"
#include "ui/screen.h"
#include "ui/text.h"

namespace {

// One row of the integer table: the format text, the value, and whether both formatters receive it
// as unsigned rather than as int.
struct IntCase {
    const char* fmt;
    long value;
    bool is_unsigned;
};

TEST(Format, IntegersMatchTheCLibrary) {
    const IntCase cases[] = {
        {"%d", 0, false},        {"%d", -42, false},    {"%5d", 42, false},    {"%-5d|", 42, false},
        {"%05d", -42, false},    {"%.3d", 7, false},    {"%8.3d", -7, false},  {"%-08d|", 5, false},
        {"%+d", 5, false},       {"% d", 5, false},     {"%.0d|", 0, false},   {"%08.3d", 12, false},
        {"%i", -3, false},       {"%u", 65535, true},   {"%x", 0xBEEF, true},  {"%X", 0xBEEF, true},
        {"%.2X", 0xA, true},     {"%.2X", 0x1A3, true}, {"%-4.4X|", 0x5, true}, {"%04X", 0x3C, true},
        {"%6.4x|", 0x1, true},   {"%.0x|", 0, true},
    };
    // Each case goes through the toolkit formatter and the host snprintf with the same argument
    // type, so a mismatch reports both strings together with the format and the value.
    for (const IntCase& c : cases) {
        char ours[64], theirs[64];
        if (c.is_unsigned) {
            format(ours, sizeof ours, c.fmt, static_cast<unsigned>(c.value));
            std::snprintf(theirs, sizeof theirs, c.fmt, static_cast<unsigned>(c.value));
        } else {
            format(ours, sizeof ours, c.fmt, static_cast<int>(c.value));
            std::snprintf(theirs, sizeof theirs, c.fmt, static_cast<int>(c.value));
        }
        EXPECT_STREQ(ours, theirs) << c.fmt << " " << c.value;
    }
    char ours[16];
    // Star widths are taken from the argument list in order: 5 right-aligns 42 as "   42", and 4
    // with the minus flag pads 7 on the right as "7   ".
    format(ours, sizeof ours, "%*d|%-*d|", 5, 42, 4, 7);
    EXPECT_STREQ(ours, "   42|7   |");
}

TEST(Format, LongsStringsCharactersAndPercent) {
    char out[128], want[128];
    // Long conversions are compared at the extreme values of long and unsigned long.
    format(out, sizeof out, "%ld %lu %lX", LONG_MIN, ULONG_MAX, 0x12345678UL);
    std::snprintf(want, sizeof want, "%ld %lu %lX", LONG_MIN, ULONG_MAX, 0x12345678UL);
    EXPECT_STREQ(out, want);

    format(out, sizeof out, "[%s][%8s][%-8s][%.3s][%c][%3c][%-3c]%%", "ab", "ab", "ab", "abcdef", 'x',
           'y', 'z');
    EXPECT_STREQ(out, "[ab][      ab][ab      ][abc][x][  y][z  ]%");

    // An unknown conversion is copied; an absent string does not crash.
    format(out, sizeof out, "%q %s", static_cast<const char*>(nullptr));
    EXPECT_STREQ(out, "%q (null)");
}

TEST(Format, TruncatesToTheBufferAndReportsWhatWasStored) {
    char out[8];
    // An 8-byte buffer holds 7 characters and the terminator, so "abcdef-12345" is cut to
    // "abcdef-" and 7 is returned: the count stored, not the 12 the whole text needs.
    EXPECT_EQ(format(out, sizeof out, "%s-%d", "abcdef", 12345), 7);
    EXPECT_STREQ(out, "abcdef-");
    // A one-byte buffer has room only for the terminator: no character is stored, 0 is returned
    // and the former 'x' becomes 0.
    char one[1] = {'x'};
    EXPECT_EQ(format(one, 1, "abc"), 0);
    EXPECT_EQ(one[0], 0);
}

TEST(TextToLong, ReadsLikeAtolAndSaturates) {
    struct {
        const char* text;
        long want;
    } cases[] = {
        {"123", 123},
        {"  \t-45xyz", -45},
        {"+7", 7},
        {"", 0},
        {"abc", 0},
        {"-", 0},
        {"99999999999999999999999999", LONG_MAX},
        {"-99999999999999999999999999", LONG_MIN},
    };
    // Like atol, leading white space and one sign are skipped and reading stops at the first
    // non-digit; text without digits gives 0, and values beyond long are clamped to LONG_MAX or
    // LONG_MIN.
    for (const auto& c : cases) EXPECT_EQ(text_to_long(c.text), c.want) << c.text;
    // LONG_MIN written out exactly is checked on its own, because its magnitude is one more than
    // LONG_MAX.
    const std::string lowest = std::to_string(LONG_MIN);
    EXPECT_EQ(text_to_long(lowest.c_str()), LONG_MIN);
    EXPECT_EQ(text_to_long(nullptr), 0);
}

TEST(TextHelpers, CopyAppendUpperEqual) {
    char buf[6];
    // A 6-byte buffer fits at most 5 characters; the return value is the length stored.
    EXPECT_EQ(text_copy(buf, sizeof buf, "abcdefgh"), 5);
    EXPECT_STREQ(buf, "abcde");
    text_copy(buf, sizeof buf, "ab");
    // Appending stops once the buffer is full; a further append stores nothing and still returns
    // 5.
    EXPECT_EQ(text_append(buf, sizeof buf, "cdefg"), 5);
    EXPECT_STREQ(buf, "abcde");
    EXPECT_EQ(text_append(buf, sizeof buf, "z"), 5);
    EXPECT_STREQ(buf, "abcde");

    char word[] = "132x43m{";
    // Only the lower-case letters change; digits and '{' stay as they are.
    text_upper(word);
    EXPECT_STREQ(word, "132X43M{");
    EXPECT_TRUE(text_equal("MONO", "MONO"));
    EXPECT_FALSE(text_equal("MONO", "MON"));
    // Byte FE is counted like any other character, so the length is 5.
    EXPECT_EQ(text_length("\xFE abc"), 5);
}

}  // namespace

namespace {

// Host link that gathers all console output of the simulated program into out and never reports a
// key.
struct CaptureLink : sim::HostLink {
    std::string out;
    bool pump_keys(bool) override { return false; }
    void console_output(const char* text, size_t length, bool) override { out.append(text, length); }
};

class PrintTest : public testing_support::SimTest {};

// Standard output is a text stream: each line feed goes out as CR LF, so the next line starts at
// the left edge of the screen, also when the line feed falls on the edge of an output chunk.
TEST_F(PrintTest, LineFeedsGoOutAsCarriageReturnLineFeed) {
    CaptureLink link;
    // The link is attached only for the print and detached before the checks.
    machine.host = &link;
    set_cursor(0, 0);
    const std::string long_line(126, 'x');
    print("A\nB%s\nC", long_line.c_str());
    machine.host = nullptr;
    EXPECT_EQ(link.out, "A\r\nB" + long_line + "\r\nC");
    // B's line is 127 characters, so it fills row 1 and runs onto row 2.
    EXPECT_EQ(row_text(0)[0], 'A');
    EXPECT_EQ(row_text(1)[0], 'B');
    EXPECT_EQ(row_text(3)[0], 'C');   // B's line wraps once at 80 columns
}

}  // namespace
