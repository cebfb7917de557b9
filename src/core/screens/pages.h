// The items of the TEXT, MONITOR and CONFIG pages and their actions.
#pragma once

#include "ui/menu.h"

// Runs a command-line keyword's handler (set by the program entry); the TEXT items end the program
// through it exactly as their keywords do.
extern void (*keyword_plug)(const char* keyword);

extern MenuItem text_items[5];
extern MenuItem monitor_items[10];
extern MenuItem config_items[2];
// The monitors, then the line that runs the centering utility.
constexpr int16_t MONITOR_LIST_LENGTH = 29;
extern ListEntry monitor_pool[MONITOR_LIST_LENGTH];

void select_monitor();
void toggle_colour();
void update_colour_label(int16_t index);
