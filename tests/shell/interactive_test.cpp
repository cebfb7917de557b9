// The interactive start and the main loop: the main screen, page changes, the MONITOR list's
// placement and check mark, and the way out through the start mode's keyword.
#include <gtest/gtest.h>

#include <string>

#include "config/config.h"
#include "records/run_state.h"
#include "tests/shell/shell_fixture.h"
#include "timing/tables.h"
#include "ui/menu.h"

using shell_testing::Outcome;
using shell_testing::ShellTest;

namespace {

const std::string UP("\0\x48", 2), DOWN("\0\x50", 2), LEFT("\0\x4B", 2), RIGHT("\0\x4D", 2);
const std::string PGUP("\0\x49", 2);
const std::string ENTER = "\r", ESC = "\x1B";

using testing_support::repeat;

}  // namespace

class MainScreenTest : public ShellTest {
protected:
    uint8_t ch(int column, int row) const { return static_cast<uint8_t>(cell(column, row) & 0xFF); }
    uint8_t attr(int column, int row) const { return static_cast<uint8_t>(cell(column, row) >> 8); }
    std::string text_at(int column, int row, size_t length) const { return row_text(row).substr(column, length); }

    // The page whose tab is highlighted on row 3.
    int highlighted_tab() const {
        const int columns[] = {8, 19, 33};
        int found = -1;
        for (int page = 0; page < 3; ++page)
            if (attr(columns[page] + 1, 3) == 0x70) found = found < 0 ? page : 99;
        return found;
    }
};

TEST_F(MainScreenTest, DrawsFrameTitleTabsAndTheTextPage) {
    settle_file_block();
    Outcome o = run({});
    ASSERT_TRUE(o.waiting);

    for (int row = 0; row < 25; ++row) {
        EXPECT_EQ(ch(0, row), ' ') << row;
        EXPECT_EQ(ch(79, row), ' ') << row;
        if (row != 0 && row != 2 && row != 18 && row != 20 && row != 24) {
            EXPECT_EQ(ch(1, row), row == 4 ? 0xC7 : 0xBA) << row;
            EXPECT_EQ(ch(78, row), 0xBA) << row;
        }
    }
    for (int row : {2, 18, 20}) {
        EXPECT_EQ(ch(1, row), 0xCC);
        EXPECT_EQ(ch(78, row), 0xB9);
        for (int column = 2; column < 78; ++column) EXPECT_EQ(ch(column, row), 0xCD) << column << "," << row;
    }
    EXPECT_EQ(ch(1, 0), 0xC9);
    EXPECT_EQ(ch(78, 0), 0xBB);
    for (int column = 21; column < 78; ++column) EXPECT_EQ(ch(column, 0), 0xCD) << column;
    EXPECT_EQ(ch(1, 24), 0xC8);
    EXPECT_EQ(ch(78, 24), 0xBC);
    for (int column = 2; column < 78; ++column) EXPECT_EQ(ch(column, 24), 0xCD) << column;
    for (int column = 2; column < 8; ++column) EXPECT_EQ(ch(column, 4), 0xC4) << column;
    for (int column = 26; column < 78; ++column) EXPECT_EQ(ch(column, 4), 0xC4) << column;
    EXPECT_EQ(attr(40, 4), 0x1E);

    // The status line's clock, without the memory field.
    EXPECT_EQ(ch(3, 0), '[');
    EXPECT_EQ(attr(3, 0), 0x70);
    EXPECT_EQ(status_text[10], 0);

    EXPECT_EQ(text_at(4, 1, 72), "Orvanta GX PCI OGXMODE, Rev. 1.03, Copyright (C) 1994 Quillon Technology");
    EXPECT_EQ(text_at(8, 3, 6), " TEXT ");
    EXPECT_EQ(text_at(19, 3, 9), " MONITOR ");
    EXPECT_EQ(text_at(33, 3, 8), " CONFIG ");
    EXPECT_EQ(highlighted_tab(), 0);
    EXPECT_EQ(attr(19, 3), 0x1E);

    // The TEXT window joined to its tab, its title and the first item highlighted.
    EXPECT_EQ(ch(8, 4), 0xC9);
    EXPECT_EQ(ch(11, 4), 0xCA);
    EXPECT_EQ(ch(25, 4), 0xBB);
    EXPECT_EQ(text_at(13, 5, 7), "T E X T");
    EXPECT_EQ(text_at(10, 7, 12), ".80x25 Text ");
    EXPECT_EQ(attr(10, 7), 0x70);
    EXPECT_EQ(attr(10, 8), 0x1E);

    EXPECT_EQ(row_text(21).find("Command : [Enter] : Select           [F1] : Help"), 4u);
    EXPECT_EQ(row_text(23).find("          [Ctrl-D]: Dos Shell        [Esc]: Exit Operation"), 4u);
}

TEST_F(MainScreenTest, ArrowKeysChangePages) {
    struct Case { int page; const std::string* key; int expected; };
    const Case cases[] = {
        {0, &LEFT, 2}, {0, &RIGHT, 1}, {0, &UP, 0}, {0, &DOWN, 0},
        {1, &LEFT, 0}, {1, &RIGHT, 2}, {1, &UP, 1}, {1, &DOWN, 1},
        {2, &LEFT, 1}, {2, &UP, 1}, {2, &RIGHT, 0}, {2, &DOWN, 0},
        {2, &PGUP, 2},
    };
    for (const Case& c : cases) {
        reset_machine(sim::BoardConfig{});
        settle_file_block();
        type(repeat(RIGHT, c.page) + *c.key);
        Outcome o = run({});
        ASSERT_TRUE(o.waiting);
        EXPECT_EQ(current_page, c.expected) << "page " << c.page << " key " << int((*c.key)[1]);
        EXPECT_EQ(highlighted_tab(), c.expected) << "page " << c.page << " key " << int((*c.key)[1]);
    }
    // The CONFIG window is drawn under its tab with the joint at column 37.
    EXPECT_EQ(ch(37, 4), 0xCA);
}

TEST_F(MainScreenTest, MonitorListOpensAtTheConfiguredMonitor) {
    struct Case { uint8_t monitor; int offset; int selected; };
    const Case cases[] = {{3, 0, 3}, {9, 1, 8}, {27, 19, 8}};
    for (const Case& c : cases) {
        reset_machine(sim::BoardConfig{});
        settle_file_block();
        edit_file_block([&](ConfigBlock& b) { b.monitor_index = c.monitor; });
        type(RIGHT);
        Outcome o = run({});
        ASSERT_TRUE(o.waiting);
        EXPECT_EQ(list_offset, c.offset) << int(c.monitor);
        EXPECT_EQ(page_table[1].selected, c.selected) << int(c.monitor);
        // The focused line shows the configured monitor with its check mark.
        std::string label = monitor_database[c.monitor].label;
        EXPECT_EQ(static_cast<uint8_t>(label[0]), 0xFB);
        EXPECT_EQ(text_at(14, 7 + c.selected, label.size()), label) << int(c.monitor);
        EXPECT_EQ(attr(14, 7 + c.selected), 0x70);
    }
}

TEST_F(MainScreenTest, ChoosingAMonitorMovesTheCheckMark) {
    settle_file_block();
    type(RIGHT + DOWN + ENTER);
    Outcome o = run({});
    ASSERT_TRUE(o.waiting);
    EXPECT_EQ(config_block().monitor_index, 1);
    EXPECT_EQ(run_state.config_changed, 1);
    EXPECT_EQ(ch(14, 7), ' ');
    EXPECT_EQ(ch(14, 8), 0xFB);
}

// The road of one interactive choice: NEC 5FG, then Esc, the save prompt, and mode 3 again.
TEST_F(MainScreenTest, EscapeSavesTheChoiceAndEndsInTheStartMode) {
    settle_file_block();
    type(RIGHT + repeat(DOWN, 8) + ENTER + ESC + ENTER);
    Outcome o = run({});
    ASSERT_TRUE(o.ended);
    EXPECT_EQ(o.code, 0);
    ConfigBlock stored = file_block();
    EXPECT_EQ(stored.monitor_index, 8);
    EXPECT_EQ(stored.entries[9].flags, refresh_cell_flags(refresh_cell(7, 9)));
    EXPECT_EQ(video_mode(), 0x03);
    EXPECT_EQ(row_text(0).substr(1, 11), std::string("  \xFE Quillon"));
}

TEST_F(MainScreenTest, EscapeEndsInTheStartMode) {
    // 55h has a keyword, which writes the exit banner; 51h has none and is set directly.
    for (uint16_t start : {0x55, 0x51}) {
        reset_machine(sim::BoardConfig{});
        settle_file_block();
        Regs r;
        r.ax = start;
        video_bios(r);
        type(ESC);
        Outcome o = run({});
        ASSERT_TRUE(o.ended);
        EXPECT_EQ(o.code, 0);
        EXPECT_EQ(video_mode(), start);
        if (start == 0x55) {
            EXPECT_EQ(text_at(1, 0, 11), std::string("  \xFE Quillon"));
        }
    }
}

TEST_F(MainScreenTest, MissingBoardShowsTheErrorOnceAndTheMenuRuns) {
    sim::BoardConfig config;
    config.board_name_in_rom = false;
    config.dac_type = 1;        // the query's flags byte then has bit 1 clear as well
    reset_machine(config);
    settle_file_block();
    Outcome o = run({});
    ASSERT_TRUE(o.waiting);
    EXPECT_NE(row_text(13).find("Did not find a Quillon's 'Orvanta GX' board"), std::string::npos);

    type("x" + RIGHT);
    o = run({});
    ASSERT_TRUE(o.waiting);
    EXPECT_EQ(row_text(13).find("Did not find"), std::string::npos);
    EXPECT_EQ(current_page, 1);
}

// A host that runs the program again in one process: the next run starts as a fresh one, whatever
// the last left behind when it stopped at a key wait (the utility's chosen timing, proposed
// polarity and marks, the adjustment, the working entry, open windows). Each run has a fresh
// machine: only the program's own state could carry over.
TEST_F(MainScreenTest, ASecondRunInOneProcessStartsAfresh) {
    // The MONITOR page, the C U S T O M line, 640x480x256: its timing screen.
    const std::string to_timings = RIGHT + repeat(DOWN, 28) + ENTER + RIGHT + ENTER;
    auto run_to_timings = [&](const std::string& more) {
        reset_machine(sim::BoardConfig{});
        settle_file_block();
        type(to_timings + more);
        EXPECT_TRUE(run({}).waiting);
        std::string rows;
        for (int row = 1; row < 24; ++row) rows += row_text(row) + "\n";
        return rows;
    };
    const std::string fresh = run_to_timings("");
    // Another timing and polarity, an adjustment kept, the mode left and opened again.
    EXPECT_NE(run_to_timings(DOWN + RIGHT + ENTER + UP + ENTER + ESC + ENTER), fresh);
    EXPECT_EQ(run_to_timings(""), fresh);
}
