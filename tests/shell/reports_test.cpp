// The command-line reports and the memory clock keyword.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "config/config.h"
#include "tests/shell/shell_fixture.h"

using shell_testing::Outcome;
using shell_testing::ShellTest;

namespace {
// Reads the whole file as raw bytes, so that a change to any byte of the program file shows up as
// a difference between two reads.
std::string dos_test_slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
// Expected stored clock words; the test below checks that the argument picks these words, not how
// they encode the frequency.
constexpr uint32_t WORD_55_MHZ = 0x659C35;
constexpr uint32_t WORD_30_MHZ = 0x67C4B5;
const char* const NO_MATCH = "\nE R R O R: Did not find a matched MCLK.\n";
}  // namespace

// Each case starts from a fresh machine and a settled block, so the save prompt never appears and
// the run ends on its own.
TEST_F(ShellTest, MemoryClockByNumber) {
    struct Case { const char* argument; bool found; uint32_t word; };
    const Case cases[] = {
        {"40", true, 0x711898},
        {"55", true, WORD_55_MHZ},
        {"311", true, WORD_55_MHZ},        // only the low 8 bits are compared
        {"286", true, WORD_30_MHZ},
        {"55MHz", true, WORD_55_MHZ},      // reading stops at the first non-digit
        {"80", false, 0},
        {"ABC", false, 0},
        {"99999999999999999999", false, 0},
    };
    for (const Case& c : cases) {
        reset_machine(sim::BoardConfig{});
        settle_file_block();
        // The stored word starts at a value no case expects, so a found clock must visibly replace
        // it.
        edit_file_block([](ConfigBlock& b) { clock_word_store(b.clock_word, 0x6D241D); });   // 70 MHz
        ConfigBlock before = file_block();
        Outcome o = run({"MCLK", c.argument});
        ASSERT_TRUE(o.ended) << c.argument;
        EXPECT_EQ(o.code, 0);
        ConfigBlock after = file_block();
        if (c.found) {
            EXPECT_EQ(o.out.find(NO_MATCH), std::string::npos) << c.argument;
            EXPECT_EQ(clock_word_value(after.clock_word), c.word) << c.argument;
            EXPECT_EQ(after.config_flags & CONFIG_MCLK_SET, CONFIG_MCLK_SET) << c.argument;
        } else {
            EXPECT_NE(o.out.find(NO_MATCH), std::string::npos) << c.argument;
            // On no match the whole block is byte-for-byte unchanged, including flags and
            // checksum.
            EXPECT_EQ(std::memcmp(after.bytes(), before.bytes(), CONFIG_BLOCK_SIZE), 0) << c.argument;
        }
    }
}

TEST_F(ShellTest, ClockReportsTheConfiguredWord) {
    settle_file_block();
    Outcome o = run({"CLOCK"});
    ASSERT_TRUE(o.ended);
    EXPECT_NE(o.out.find("\nMCLK = 55 MHz\n"), std::string::npos) << o.out;

    // The test expects 255 MHz for this word, which matches no table entry, so CLOCK reports from
    // the stored word without looking it up.
    edit_file_block([](ConfigBlock& b) { clock_word_store(b.clock_word, 0x123456); });
    o = run({"CLOCK"});
    EXPECT_NE(o.out.find("\nMCLK = 255 MHz\n"), std::string::npos) << o.out;
}

TEST_F(ShellTest, FileIdentifier) {
    settle_file_block();
    uint8_t id[2] = {};
    {
        std::ifstream in(program_file(), std::ios::binary);
        // The word at offset 12h of the EXE header is stored little-endian; bytes 34h 12h give
        // 1234h.
        in.seekg(0x12);
        in.read(reinterpret_cast<char*>(id), 2);
    }
    char expected[40];
    // %-4.4X prints at least four upper-case hex digits with leading zeros, so 5 prints as 0005.
    std::snprintf(expected, sizeof expected, "\nFile ID (Check-Sum) = %-4.4X\n", id[0] | (id[1] << 8));
    Outcome o = run({"CHKSUM"});
    ASSERT_TRUE(o.ended);
    EXPECT_NE(o.out.find(expected), std::string::npos) << o.out;
}

TEST_F(ShellTest, FileIdentifierOfAReadOnlyFileIsTheDosError) {
    settle_file_block();
    // With write permission removed, opening the file fails, and the report shows the DOS error
    // code (5, access denied) in place of an ID.
    std::filesystem::permissions(program_file(), std::filesystem::perms::owner_read |
                                                     std::filesystem::perms::group_read |
                                                     std::filesystem::perms::others_read);
    Outcome o = run({"CHKSUM"});
    ASSERT_TRUE(o.ended);
    EXPECT_NE(o.out.find("\nFile ID (Check-Sum) = 0005\n"), std::string::npos) << o.out;
}

TEST_F(ShellTest, UsageModeAndVersionReports) {
    sim::BoardConfig vlb;
    vlb.bus = sim::Bus::Vlb;
    reset_machine(vlb);
    settle_file_block();
    Outcome o = run({"/?"});
    ASSERT_TRUE(o.ended);
    const std::string head = "\nOrvanta GX VLB OGXMODE Utility Rev. 1.03";
    // rfind with position 0 tests that the output starts with the text.
    EXPECT_EQ(o.out.rfind(head + "\n\nUsage: OGXMODE < option >", 0), 0u) << o.out;
    const std::string tail = "\n               CTX   , 5FG        ; Select monitor\n";
    ASSERT_GE(o.out.size(), tail.size());
    EXPECT_EQ(o.out.substr(o.out.size() - tail.size()), tail);

    o = run({"TELL"});
    // Exact equality: TELL prints nothing but the head line and the mode.
    EXPECT_EQ(o.out, head + "\nCurrent Video Mode = 03h\n");

    o = run({"VERSION"});
    ASSERT_TRUE(o.ended);
    EXPECT_EQ(o.out.rfind(head + "\nROM found at C0000h, Version ", 0), 0u) << o.out;
}

TEST_F(ShellTest, ModeReportShowsTwoDigitsAtLeast) {
    settle_file_block();
    Outcome o = run({"132x43"});
    ASSERT_TRUE(o.ended);
    o = run({"TELL"});
    // Mode 54h after a 132x43 run; mode 3 earlier prints as 03h, so the width is fixed at two
    // digits.
    EXPECT_NE(o.out.find("\nCurrent Video Mode = 54h\n"), std::string::npos) << o.out;
}

// The DOS console needs CR LF: with a bare line feed each line would start where the last ended.
TEST_F(ShellTest, ReportsStartEveryLineAtTheLeftOnTheConsole) {
    struct Case { const char* word; const char* line; };
    const Case cases[] = {
        {"H", "Usage: OGXMODE < option >"},
        {"H", "               CTX   , 5FG        ; Select monitor"},
        {"TELL", "Current Video Mode = 03h"},
        {"VERSION", "ROM found at C0000h, Version"},
    };
    for (const Case& c : cases) {
        reset_machine(sim::BoardConfig{});
        settle_file_block();
        Outcome o = run({c.word});
        ASSERT_TRUE(o.ended) << c.word;
        bool found = false, head = false;
        // The captured output drops every CR, so only the 25 text rows of the screen show whether
        // each line began at the left.
        for (int row = 0; row < 25; ++row) {
            found = found || row_text(row).rfind(c.line, 0) == 0;
            head = head || row_text(row).rfind("Orvanta GX PCI OGXMODE Utility", 0) == 0;
        }
        EXPECT_TRUE(found) << c.word << ": " << c.line;
        EXPECT_TRUE(head) << c.word;
    }
}

// The report never replaces the program's own file, however the name is spelt.
TEST_F(ShellTest, TheReportNeverReplacesTheProgramFile) {
    // Every spelling resolves to the same program file, whatever its case, drive or path prefix.
    for (const char* name : {"OGXMODE.EXE", "ogxmode.exe", "C:\\OGXMODE.EXE", ".\\OgxMode.Exe", "\\OGXMODE.EXE"}) {
        reset_machine(sim::BoardConfig{});
        settle_file_block();
        const std::string before = dos_test_slurp(program_file());
        Outcome o = run({"VIP", name});
        ASSERT_TRUE(o.ended) << name;
        EXPECT_NE(o.out.find("OPEN OUTPUT File ERROR !"), std::string::npos) << name << ": " << o.out;
        EXPECT_EQ(dos_test_slurp(program_file()), before) << name;
        // The program file still loads and runs after the refused report.
        Outcome next = run({"TELL"});
        EXPECT_TRUE(next.ended && next.code == 0) << name;
    }
}
