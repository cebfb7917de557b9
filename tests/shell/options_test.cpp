// The command line: keyword matching, the mode finishings and their banners, the colour and
// monitor keywords, the save prompt on the way out.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "config/config.h"
#include "records/run_state.h"
#include "tests/shell/shell_fixture.h"
#include "timing/tables.h"
#include "ui/menu.h"

using shell_testing::Outcome;
using shell_testing::ShellTest;

namespace {

std::string exit_banner(bool pci) {
    return std::string("  \xFE Quillon Orvanta GX ") + (pci ? "PCI" : "VLB") +
           " OGXMODE, Copyright (C) 1994 Quillon Technology \xFE  ";
}

}  // namespace

TEST(OptionTable, HoldsEveryKeywordOnceInUpperCase) {
    int count = 0;
    for (const OptionEntry* e = option_table; e->keyword != nullptr; ++e, ++count) {
        for (const char* c = e->keyword; *c; ++c) EXPECT_FALSE(*c >= 'a' && *c <= 'z') << e->keyword;
        for (const OptionEntry* f = option_table; f != e; ++f) EXPECT_STRNE(f->keyword, e->keyword);
    }
    EXPECT_EQ(count, OPTION_COUNT);
    EXPECT_EQ(option_table[OPTION_COUNT].handler, nullptr);
    EXPECT_STREQ(option_table[0].keyword, "0");
    EXPECT_STREQ(option_table[OPTION_COUNT - 1].keyword, "CHKSUM");
}

// Which words are keywords: upper-casing, exact matching, the first recognised word decides.
TEST_F(ShellTest, MatchesKeywordsExactlyAfterUpperCasing) {
    struct Case { std::vector<std::string> words; int mode; };   // mode -1: the menu starts
    const Case cases[] = {
        {{"80x25m"}, 0x07},
        {{"nonsense", "3"}, 0x03},
        {{"132x43"}, 0x54},
        {{"03"}, -1},
        {{"8"}, -1},
        {{"0x13"}, -1},
    };
    for (const Case& c : cases) {
        reset_machine(sim::BoardConfig{});
        settle_file_block();
        Outcome o = run(c.words);
        if (c.mode < 0) {
            EXPECT_TRUE(o.waiting) << c.words[0];
        } else {
            EXPECT_TRUE(o.ended) << c.words[0];
            EXPECT_EQ(o.code, 0) << c.words[0];
            EXPECT_EQ(video_mode(), c.mode) << c.words[0];
        }
    }
}

TEST_F(ShellTest, HandlerGetsTheNextWordAsTyped) {
    settle_file_block();
    // "TELL" ends the program; the "3" after it is never reached.
    Outcome o = run({"tell", "3"});
    EXPECT_TRUE(o.ended);
    EXPECT_EQ(video_mode(), 0x03);
    EXPECT_NE(o.out.find("\nCurrent Video Mode = 03h\n"), std::string::npos) << o.out;

    // A keyword given last receives empty text: MCLK reads it as 0 MHz.
    reset_machine(sim::BoardConfig{});
    settle_file_block();
    o = run({"MCLK"});
    EXPECT_NE(o.out.find("\nE R R O R: Did not find a matched MCLK.\n"), std::string::npos) << o.out;
}

TEST_F(ShellTest, ModeKeywordsWriteTheirBannerOnRowZero) {
    for (bool pci : {false, true}) {
        sim::BoardConfig config;
        config.bus = pci ? sim::Bus::Pci : sim::Bus::Vlb;
        reset_machine(config);
        settle_file_block();
        Outcome o = run({"3"});
        ASSERT_TRUE(o.ended);
        std::string banner = exit_banner(pci);
        EXPECT_EQ(row_text(0).substr(1, banner.size()), banner);
        EXPECT_EQ(cell(1, 0) >> 8, 0x1F);
    }
}

TEST_F(ShellTest, ShortBarCoversRowZeroFromColumnZero) {
    settle_file_block();
    Outcome o = run({"40x25"});
    ASSERT_TRUE(o.ended);
    EXPECT_EQ(video_mode(), 0x01);
    const std::string banner = " \xFE Quillon Orvanta GX PCI OGXMODE. \xFE ";
    EXPECT_EQ(row_text(0).substr(0, banner.size()), banner);
    EXPECT_EQ(cell(0, 0) >> 8, 0x1F);
}

TEST_F(ShellTest, MonitorKeywordsStoreTheMonitorAndItsTimings) {
    settle_file_block();
    Outcome o = run({"5fg"});
    ASSERT_TRUE(o.ended);
    EXPECT_EQ(o.code, 0);
    ConfigBlock stored = file_block();
    EXPECT_EQ(stored.monitor_index, 8);
    EXPECT_EQ(stored.monitor_index, config_block().monitor_index);
    for (uint8_t mode = 0; mode < SELECTABLE_MODE_COUNT; ++mode) {
        RefreshCell c = refresh_cell(7, mode);
        EXPECT_EQ(stored.entries[mode].flags, refresh_cell_flags(c)) << int(mode);
    }
    EXPECT_EQ(monitor_database[8].timing_class, 7);
}

TEST_F(ShellTest, ColourKeywordsSwitchTheBoardAndFinishInModeThree) {
    settle_file_block();
    // The lasting marks of the switch are the BIOS data bytes; the final mode 3 puts the CRT
    // controller back at 3D4h either way.
    Outcome o = run({"MONO"});
    ASSERT_TRUE(o.ended);
    EXPECT_EQ(file_block().config_flags & CONFIG_COLOUR, 0);
    EXPECT_EQ(machine.read8(0x0040, 0x0088) & 0x02, 0x02);
    EXPECT_EQ(machine.read8(0x0040, 0x0087) & 0x02, 0x02);
    EXPECT_EQ(machine.read8(0x0040, 0x0089) & 0x06, 0x06);
    EXPECT_EQ(machine.read8(0x0040, 0x008A) & 0x06, 0x04);
    EXPECT_EQ(video_mode(), 0x03);

    o = run({"COLOR"});
    ASSERT_TRUE(o.ended);
    EXPECT_EQ(file_block().config_flags & CONFIG_COLOUR, CONFIG_COLOUR);
    EXPECT_EQ(machine.read8(0x0040, 0x0088) & 0x02, 0);
    EXPECT_EQ(machine.read8(0x0040, 0x0087) & 0x02, 0);
    EXPECT_EQ(machine.read8(0x0040, 0x0089) & 0x06, 0);
    EXPECT_EQ(machine.read8(0x0040, 0x008A) & 0x06, 0x02);
    EXPECT_EQ(port_in(0x3CC) & 0x01, 1);
    EXPECT_EQ(video_mode(), 0x03);
}

TEST_F(ShellTest, ColourAlreadySetSavesNothing) {
    settle_file_block();
    auto before = std::filesystem::last_write_time(program_file());
    ConfigBlock stored = file_block();
    Outcome o = run({"COLOR"});
    ASSERT_TRUE(o.ended);
    EXPECT_EQ(video_mode(), 0x03);
    EXPECT_EQ(std::memcmp(file_block().bytes(), stored.bytes(), CONFIG_BLOCK_SIZE), 0);
    EXPECT_EQ(std::filesystem::last_write_time(program_file()), before);
}

// A new program file holds other memory bits than the board: the first run offers the save.
TEST_F(ShellTest, SavePromptEnterWritesTheBlock) {
    type("\r");
    Outcome o = run({"TELL"});
    ASSERT_TRUE(o.ended);
    EXPECT_EQ(o.code, 0);
    EXPECT_EQ(file_block().config_flags, 0x28);
    EXPECT_NE(o.out.find("Current Video Mode = 03h"), std::string::npos);

    // Saved: the next run asks nothing (an unanswered prompt would leave it waiting).
    o = run({"TELL"});
    EXPECT_TRUE(o.ended);
}

TEST_F(ShellTest, SavePromptEscapeLeavesTheFileAlone) {
    ConfigBlock stored = file_block();
    type("\x1B");
    Outcome o = run({"TELL"});
    ASSERT_TRUE(o.ended);
    EXPECT_EQ(std::memcmp(file_block().bytes(), stored.bytes(), CONFIG_BLOCK_SIZE), 0);
}

TEST_F(ShellTest, AlteredBlockGetsItsMonitorTimingsBackWithoutSaving) {
    edit_file_block([](ConfigBlock& b) {
        b.config_flags = 0x28;
        b.monitor_index = 8;
        b.entries[9].flags = 0x07;
    });
    // Spoil the checksum after the edit.
    {
        ConfigBlock b = file_block();
        b.checksum = static_cast<uint8_t>(b.checksum + 1);
        std::fstream io(program_file(), std::ios::binary | std::ios::in | std::ios::out);
        io.seekp(block_offset());
        io.write(reinterpret_cast<const char*>(b.bytes()), CONFIG_BLOCK_SIZE);
    }
    ConfigBlock stored = file_block();
    Outcome o = run({"TELL"});
    ASSERT_TRUE(o.ended);   // no prompt: nothing counts as changed
    EXPECT_EQ(config_block().entries[9].flags, refresh_cell_flags(refresh_cell(7, 9)));
    EXPECT_EQ(std::memcmp(file_block().bytes(), stored.bytes(), CONFIG_BLOCK_SIZE), 0);
}

TEST_F(ShellTest, MonitorNumberOutsideTheDatabaseFallsBackToTheFirst) {
    edit_file_block([](ConfigBlock& b) {
        b.config_flags = 0x28;
        b.monitor_index = 200;
    });
    Outcome o = run({});
    EXPECT_TRUE(o.waiting);
    EXPECT_EQ(config_block().monitor_index, 0);
    EXPECT_EQ(config_block().entries[9].flags, refresh_cell_flags(refresh_cell(monitor_database[0].timing_class, 9)));
}

// Number 28 names no monitor but is the report's "every mode" number: a file that carries it keeps
// it, and the menu opens on an unmarked list.
TEST_F(ShellTest, MonitorNumberOfTheFullReportIsKept) {
    edit_file_block([](ConfigBlock& b) {
        b.config_flags = 0x28;
        b.monitor_index = REPORT_ALL_MONITOR;
    });
    type(std::string("\0\x4D", 2));   // Right: the MONITOR page
    Outcome o = run({});
    EXPECT_TRUE(o.waiting);
    EXPECT_EQ(config_block().monitor_index, REPORT_ALL_MONITOR);
    EXPECT_EQ(list_offset, 0);
    EXPECT_EQ(page_table[1].selected, 0);
    for (const MonitorRecord& record : monitor_database) EXPECT_EQ(record.label[0], ' ');
}

// The word after a keyword names the report file; DOS makes the name its own (upper case, 8.3).
TEST_F(ShellTest, ReportFileIsNamedByTheWordTyped) {
    settle_file_block();
    Outcome o = run({"vip", "Mixed.Log"});
    ASSERT_TRUE(o.ended);
    EXPECT_EQ(o.code, 0);
    bool found = false;
    for (const auto& e : std::filesystem::directory_iterator(dir / "drive_c"))
        found = found || e.path().filename() == "MIXED.LOG";
    EXPECT_TRUE(found);
}

// Refusing the save on the command line goes back to the block as the run found it.
TEST_F(ShellTest, RefusedSaveKeepsTheConfigurationOfThisRun) {
    edit_file_block([](ConfigBlock& b) {
        b.monitor_index = 8;
        clock_word_store(b.clock_word, 0x711898);
    });
    type("\x1B");
    Outcome o = run({"132x43"});
    ASSERT_TRUE(o.ended);
    EXPECT_EQ(video_mode(), 0x54);
    EXPECT_EQ(config_block().monitor_index, 8);
    EXPECT_EQ(config_block().config_flags & CONFIG_COLOUR, CONFIG_COLOUR);
    EXPECT_EQ(clock_word_value(config_block().clock_word), 0x711898u);
}
