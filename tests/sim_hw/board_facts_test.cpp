// The program's timing tables held against the board's own facts (the video BIOS's timings and
// refresh codes, the monitors' documented limits). Each side keeps its own copy; a wrong cell on
// either side shows here, where a run of the program against the simulated board could not see it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "sim/board/board_timings.h"
#include "sim/display/monitor.h"
#include "timing/tables.h"

namespace {

uint8_t board_resolution(uint8_t mode) { return sim::board::timing_resolution(display_modes[mode].width); }
bool true_colour(uint8_t mode) { return std::strcmp(display_modes[mode].colours, "16M") == 0; }

TEST(BoardFacts, TimingChoicesAreTheBoardsTimings) {
    for (uint8_t mode = 0; mode < SELECTABLE_MODE_COUNT; ++mode) {
        const uint8_t r = board_resolution(mode);
        uint8_t count = 0;
        const TimingChoice* choices = timing_choices(mode, &count);
        ASSERT_EQ(count, sim::board::timing_count(r)) << "mode " << int(mode);
        for (uint8_t k = 0; k < count; ++k) {
            const sim::board::CrtTiming* t = sim::board::extended_timing(r, k);
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->h_display, display_modes[mode].width);
            EXPECT_EQ(t->v_display, display_modes[mode].height);
            EXPECT_EQ(choices[k].refresh_code, t->refresh_code) << "mode " << int(mode) << " choice " << int(k);
            EXPECT_EQ(choices[k].default_polarity, t->polarity) << "mode " << int(mode) << " choice " << int(k);
            // The label " 31.5 KHz    60.0 Hz      no ": the figures the board's timing runs at.
            char* rest = nullptr;
            const double khz = std::strtod(choices[k].label, &rest);
            while (*rest && !std::isdigit(static_cast<unsigned char>(*rest))) ++rest;
            const double hz = std::strtod(rest, nullptr);
            const double h = t->clock_khz / static_cast<double>(t->h_total);
            EXPECT_NEAR(h, khz, 0.1) << choices[k].label;
            EXPECT_NEAR(h * 1000.0 / t->v_total, hz, 0.1) << choices[k].label;
            // The choice's own code makes the BIOS set that very timing (the 16-million-colour
            // modes of 1024x768 and 1152x864 take another under some codes).
            EXPECT_EQ(sim::board::refresh_setting(t->refresh_code, r, false).timing, k)
                << "mode " << int(mode) << " choice " << int(k);
        }
    }
}

TEST(BoardFacts, RefreshTableIsWhatTheBoardsCodesSelect) {
    for (uint8_t c = 0; c < TIMING_CLASS_COUNT; ++c)
        for (uint8_t mode = 0; mode < SELECTABLE_MODE_COUNT; ++mode) {
            const RefreshCell cell = refresh_cell(c, mode);
            const sim::board::RefreshSetting s =
                sim::board::refresh_setting(c, board_resolution(mode), true_colour(mode));
            EXPECT_EQ(cell.choice, s.timing) << "class " << int(c) << " mode " << int(mode);
            EXPECT_EQ(cell.polarity, s.polarity) << "class " << int(c) << " mode " << int(mode);
        }
    static_assert(TIMING_CLASS_COUNT == sim::board::REFRESH_CODES);
}

TEST(BoardFacts, MonitorRangesAreTheHighestDocumentedTimings) {
    for (uint8_t i = 0; i < MONITOR_COUNT; ++i) {
        // Information lines "    31.5 KHz / 60.0 Hz": the highest of each.
        double h = 0, v = 0;
        for (const char* const* line = monitor_database[i].info; *line; ++line)
            if (const char* k = std::strstr(*line, " KHz / ")) {
                h = std::max(h, std::strtod(*line, nullptr));
                v = std::max(v, std::strtod(k + 7, nullptr));
            }
        const sim::MonitorRange range = sim::monitor_range(i);
        // The fixed-frequency, generic and custom entries take the multisync range.
        if (i == 0 || i == 1 || i == CUSTOM_MONITOR) {
            EXPECT_TRUE(range.multisync) << int(i);
            continue;
        }
        EXPECT_FALSE(range.multisync) << int(i);
        EXPECT_DOUBLE_EQ(range.h_max_khz, h) << monitor_database[i].label;
        EXPECT_DOUBLE_EQ(range.v_max_hz, v) << monitor_database[i].label;
    }
}

}  // namespace
