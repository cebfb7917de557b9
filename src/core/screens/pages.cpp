// The items of the three main pages (TEXT, MONITOR, CONFIG) and what Enter on them does.
#include "screens/pages.h"

#include "records/config_block.h"
#include "hw/modes.h"
#include "records/resident_data.h"
#include "records/run_state.h"
#include "screens/centering.h"
#include "timing/apply.h"
#include "timing/tables.h"
#include "ui/window.h"

void (*keyword_plug)(const char* keyword) = nullptr;

namespace {

// ---- TEXT page ------------------------------------------------------------------------------------
// Each item ends the program exactly like its command-line keyword.
void text_80x25() { keyword_plug("80X25"); }
void text_80x25m() { keyword_plug("80X25M"); }
void text_132x25() { keyword_plug("132X25"); }
void text_132x43() { keyword_plug("132X43"); }

const char* const info_80x25[] = {"COMMAND: OGXMODE 80x25", "This option sets your video card for",
                                  "80x25 text mode.", nullptr};
const char* const info_80x25m[] = {"COMMAND: OGXMODE 80x25m", "This option sets your video card for",
                                   "80x25 mono text mode.", nullptr};
const char* const info_132x25[] = {"COMMAND: OGXMODE 132x25", "This option sets your video card for",
                                   "132x25 text mode.", nullptr};
const char* const info_132x43[] = {"COMMAND: OGXMODE 132x43", "This option sets your video card for",
                                   "132x43 text mode.", nullptr};

// ---- CONFIG page ----------------------------------------------------------------------------------
// The label is rewritten in place: characters 28 and 29 read "FF" (off) or "N " (on).
constexpr uint16_t COLOUR_STATE_AT = 28;
char colour_label[] = ".Color Monitor ----------- OFF ";
const char* const info_colour[] = {"Color Monitor", "Toggle between color and", "monochrome screen",
                                   nullptr};

// ---- MONITOR page ---------------------------------------------------------------------------------
// One pool entry per monitor record. The label points into the record itself, so the check mark
// moved in the record shows wherever the label is drawn.
ListEntry pool_entry(int k) {
    MonitorRecord& record = monitor_database[k];
    return ListEntry{record.label, record.timing_class, record.help, record.info, select_monitor,
                     &popup_list};
}

MenuItem list_line(int16_t i) {
    int16_t up = (i == 0) ? int16_t(-1) : int16_t(i - 1);
    int16_t down = (i == 8) ? int16_t(-1) : int16_t(i + 1);
    const ListEntry& e = monitor_pool[i];
    return MenuItem{int16_t(7 + i), 14, up, down, i, i,
                    e.label, e.value, e.help, e.info, e.action, e.info_place};
}

}  // namespace

MenuItem text_items[5] = {
    {7, 10, 3, 1, 0, 0, ".80x25 Text ", 4, " Set 80 x 25 Text Mode (Same as VGA mode 3h)",
     info_80x25, text_80x25, &popup_text},
    {8, 10, 0, 2, 1, 1, ".80x25 Mono ", 5, " Set 80 x 25 Mono Mode (Same as VGA mode 7h)",
     info_80x25m, text_80x25m, &popup_text},
    {9, 10, 1, 3, 2, 2, ".132x25 Text ", 6, " Set 132 x 25 Text Mode", info_132x25, text_132x25,
     &popup_text},
    {10, 10, 2, 0, 3, 3, ".132x43 Text ", 7, " Set 132 x 43 Text Mode", info_132x43, text_132x43,
     &popup_text},
    {-1, 0, 0, 0, 0, 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr},
};

// Filled from the monitor database when the program is loaded (the records are constant data);
// the last line runs the centering utility.
ListEntry monitor_pool[MONITOR_LIST_LENGTH] = {
    pool_entry(0),  pool_entry(1),  pool_entry(2),  pool_entry(3),  pool_entry(4),  pool_entry(5),
    pool_entry(6),  pool_entry(7),  pool_entry(8),  pool_entry(9),  pool_entry(10), pool_entry(11),
    pool_entry(12), pool_entry(13), pool_entry(14), pool_entry(15), pool_entry(16), pool_entry(17),
    pool_entry(18), pool_entry(19), pool_entry(20), pool_entry(21), pool_entry(22), pool_entry(23),
    pool_entry(24), pool_entry(25), pool_entry(26), pool_entry(27),
    ListEntry{custom_line_label, 0, custom_line_help, custom_line_info, run_centering_utility, &popup_list},
};

// Nine visible lines; the menu engine refills their content from the pool before every drawing.
MenuItem monitor_items[10] = {
    list_line(0), list_line(1), list_line(2), list_line(3), list_line(4),
    list_line(5), list_line(6), list_line(7), list_line(8),
    {-1, 0, 0, 0, 0, 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr},
};

MenuItem config_items[2] = {
    {7, 8, 0, 0, 0, 0, colour_label, CONFIG_COLOUR, " Toggle Color/Mono Monitor Setting", info_colour,
     toggle_colour, &popup_config},
    {-1, 0, 0, 0, 0, 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr},
};

void select_monitor() {
    ConfigBlock& block = config_block();
    // A damaged block may hold a number outside the database: there is no old mark to take away.
    if (block.monitor_index < MONITOR_COUNT) monitor_database[block.monitor_index].label[0] = ' ';

    int16_t chosen = static_cast<int16_t>(page_table[1].selected + list_offset);
    if (chosen < 0 || chosen >= MONITOR_COUNT) return;
    block.monitor_index = static_cast<uint8_t>(chosen);
    apply_timing_class(static_cast<uint8_t>(monitor_pool[chosen].value));
    run_state.config_changed = 1;
    monitor_database[chosen].label[0] = static_cast<char>(0xFB);
}

void update_colour_label(int16_t index) {
    if (index < 0 || index > 0) return;             // the page has one item
    char* label = const_cast<char*>(config_items[index].label);   // points at colour_label
    if (config_block().config_flags & config_items[index].value) {
        label[COLOUR_STATE_AT] = 'N';
        label[COLOUR_STATE_AT + 1] = ' ';
    } else {
        label[COLOUR_STATE_AT] = 'F';
        label[COLOUR_STATE_AT + 1] = 'F';
    }
}

void toggle_colour() {
    int16_t index = page_table[2].selected;
    if (index != 0) return;
    ConfigBlock& block = config_block();
    const MenuItem& item = config_items[index];
    block.config_flags = static_cast<uint8_t>(block.config_flags ^ item.value);
    update_colour_label(index);
    if (item.value == CONFIG_COLOUR) {
        // The mode set clears the screen; the cells saved before go into the new text buffer.
        bool saved = save_screen() == 0;
        switch_and_set_text_mode(block.config_flags);
        if (saved) restore_screen();
    }
}
