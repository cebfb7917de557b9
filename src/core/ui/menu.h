// The menu engine: item arrays, focus, help line, information popups, the scrolling list and the
// key legends.
#pragma once

#include <stdint.h>

struct PopupPlace { int16_t left, top, shadow; };

using MenuAction = void (*)();

struct MenuItem {
    int16_t row, col, up, down, left, right;      // row <= 0 ends an array
    const char* label;
    int16_t value;
    const char* help;
    const char* const* info;                      // ended by nullptr
    MenuAction action;
    const PopupPlace* info_place;
};

struct ListEntry {
    const char* label;
    int16_t value;
    const char* help;
    const char* const* info;
    MenuAction action;
    const PopupPlace* info_place;
};

struct KeyLegend { const char* lines[3]; };

// The geometry of the main pages; the main loop binds their items and moves between them.
struct PageRecord {
    int16_t left, top, width, height;
    int16_t selected;
    const char* title;
    MenuItem* items;
};
extern PageRecord page_table[3];
extern int16_t current_page;
// The page tabs on row 3, drawn only.
extern MenuItem tab_menu[4];

extern const PopupPlace popup_text;       // (27, 5, 1)
extern const PopupPlace popup_list;       // (45, 2, 1)
extern const PopupPlace popup_config;     // (42, 2, 1)

extern const KeyLegend main_legend;
extern const KeyLegend help_legend;
extern const KeyLegend centering_legend;
// The legend on rows 21-23 now, so that a screen drawn over it can show it again.
extern const KeyLegend* shown_legend;

extern bool diagnostics_open;

// Plugs for F1, F9 and F10, set by the program at start (nullptr: the key does nothing).
extern void (*help_plug)();
extern void (*diagnostics_plug)();
extern void (*information_plug)();

// Scrolling list state (the MONITOR page's list).
extern ListEntry* list_pool;
extern int16_t list_pool_size;
extern int16_t list_visible_count;
extern int16_t list_offset;

void     draw_menu(const MenuItem* items);
void     show_menu(MenuItem* items);
uint16_t menu_select(MenuItem* items, int16_t* selected);
uint16_t item_focus(const MenuItem* items, int16_t index);
void     refresh_list(MenuItem* items);
void     scroll_list(MenuItem* items, uint16_t key);
void     show_key_legend(const KeyLegend& legend);

// The toolkit's module state as a fresh start of the program has it: no window open, no screen
// saved, the status line as loaded, the menu engine's lists unused. For a host that runs the
// program more than once in one process (reset_program_state resets the layers above as well).
void reset_toolkit_state();
