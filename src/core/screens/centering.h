// The custom centering utility: the mode table, the timing screen of a mode and the live
// adjustment with the test pattern.
#pragma once

#include <stdint.h>

#include "ui/menu.h"

constexpr uint8_t CUSTOM_ITEM_COUNT = 19;      // one item per selectable mode

// The three custom mode lists (19 items and an end mark), for boards with 1, 2 and 4 MB.
extern MenuItem custom_list_1mb[CUSTOM_ITEM_COUNT + 1];
extern MenuItem custom_list_2mb[CUSTOM_ITEM_COUNT + 1];
extern MenuItem custom_list_4mb[CUSTOM_ITEM_COUNT + 1];

// The list a memory size offers: 1, 2 and 4 MB their own; another size the list of the largest of
// those below it (3 MB: 2 MB; 5-7 MB: 4 MB); nullptr when there is none (0 MB).
MenuItem* custom_list_for_memory(uint16_t memory_mb);
// Start-up: chooses the list by the memory size, fills each item's highest timing choice for the
// DAC type, and sets the run state's list and window-height reduction (both unset without a list).
void prepare_custom_mode_list(uint16_t memory_mb, uint16_t dac_type);
// Highest timing choice the timing screen offers for a mode (0-18) with this DAC type and list size.
int16_t highest_timing_choice(uint16_t dac_type, uint16_t list_mb, uint8_t mode);

// The focused item of the mode table, kept for the run.
extern int16_t selected_mode;
// The utility's lists and choices as a fresh start has them (for a host that runs the program again).
void reset_centering_state();

// Per mode: the selected timing choice, the window title and the resolution's timing list.
struct ModeScreen {
    int16_t selected;
    const char* title;
    MenuItem* timing_list;
};
extern ModeScreen mode_screens[CUSTOM_ITEM_COUNT];
extern MenuItem polarity_list[5];

// The MONITOR list's line that runs the utility.
extern const char custom_line_label[];
extern const char custom_line_help[];
extern const char* const custom_line_info[];

void run_centering_utility();
void open_mode();
void choose_timing();
