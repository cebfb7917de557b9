// The custom centering utility: the mode table (resolutions down, colour depths across), the timing
// screen of a mode (sync polarity and timing choice) and the live adjustment with the test pattern.
#include "screens/centering.h"

#include "hw/crtc.h"
#include "hw/modes.h"
#include "pattern/pattern.h"
#include "records/resident_data.h"
#include "records/run_state.h"
#include "resident/hook.h"
#include "timing/adjust.h"
#include "timing/tables.h"
#include "ui/keyboard.h"
#include "ui/screen.h"
#include "ui/text.h"
#include "ui/window.h"

// Filled by build_custom_list with one item per mode (index = mode), then an end mark with row -1.
// Modes the board size does not offer get no label, and all four of their neighbours point to
// themselves.
MenuItem custom_list_1mb[CUSTOM_ITEM_COUNT + 1];
MenuItem custom_list_2mb[CUSTOM_ITEM_COUNT + 1];
MenuItem custom_list_4mb[CUSTOM_ITEM_COUNT + 1];

// Kept when the utility closes, so it reopens on the last mode. run_centering_utility sets it back
// to 0 when that item has no label in the current list, and reset_centering_state clears it.
int16_t selected_mode = 0;

const char custom_line_label[] = " .C U S T O M      ";
const char custom_line_help[] = " This option enables centering utility, then adjust screen center";
// Lines of the MONITOR list's info pop-up, ended by nullptr.
const char* const custom_line_info[] = {
    "CUSTOM: Centering Utility",
    "Choose a timing and a sync",
    "polarity for each graphics",
    "mode, then center its test",
    "pattern with the arrow keys.",
    "A saved setup makes this the",
    "configured monitor.",
    nullptr,
};

namespace {

// Written over the first character of a label: a mode item's once its timing is saved, and the
// configured monitor's database label.
constexpr char CHECK_MARK = static_cast<char>(0xFB);
// Drawn at the middle of the active tab on row 4, keeping the attribute already on screen there.
constexpr uint8_t TAB_JOINT = 0xCA;
constexpr uint8_t ATTR_TABLE = 0x1F;
// A mode number is 4 * resolution + column, so the table has 20 cells. Cell 19 (1280x1024, 16M)
// has no item because CUSTOM_ITEM_COUNT is 19, and next_offered skips it.
constexpr uint8_t RESOLUTIONS = 5;             // 640x480 ... 1280x1024
constexpr uint8_t COLUMNS = 4;                 // 16, 256, 65K, 16M colours
// MAX_CHOICES bounds the timing choices kept per resolution (the 800x600 list has seven).
// MAX_COMPATIBLE bounds the monitor labels in one choice's info pop-up.
constexpr uint8_t MAX_CHOICES = 7;
constexpr uint8_t MAX_COMPATIBLE = 8;

const char UTILITY_TITLE[] = "C U S T O M  - Centering Utility -";
// Where the info pop-up of a mode item and of a timing item is placed.
const PopupPlace mode_item_place = {51, 2, 1};
const PopupPlace timing_item_place = {45, 2, 1};

// ---- Mode table --------------------------------------------------------------------------------------
// Offered colour depths per resolution (bit c: column c), for 1, 2 and 4 MB.
const uint8_t offered_1mb[RESOLUTIONS] = {0x7, 0x3, 0x3, 0x2, 0x0};
// Row r is resolution r. Example: offered_1mb[3] = 0x2 has only bit 1 set, so a 1 MB board offers
// 1152x864 in 256 colours alone, and offered_1mb[4] = 0 offers no 1280x1024 mode. Bit 3 of the
// last row is clear in all three tables, since mode 19 has no item.
const uint8_t offered_2mb[RESOLUTIONS] = {0xF, 0xF, 0x7, 0x6, 0x3};
const uint8_t offered_4mb[RESOLUTIONS] = {0xF, 0xF, 0xF, 0xE, 0x7};

// Screen column of each depth's item, under the Colors heading of table_lines.
const int16_t column_of_depth[COLUMNS] = {21, 27, 33, 39};
// Five characters and the terminator fill one mode_labels entry exactly.
const char* const depth_label[COLUMNS] = {"  16 ", " 256 ", " 65K ", " 16M "};
// The labels carry the check mark of an adjusted mode in their first character.
char mode_labels[CUSTOM_ITEM_COUNT][6];

// Indexed by mode; the status-line help of each mode item.
const char* const mode_help[CUSTOM_ITEM_COUNT] = {
    " This option enables 640 x 480 x 16 mode, then adjust screen center",
    " This option enables 640 x 480 x 256 mode, then adjust screen center",
    " This option enables 640 x 480 x 65K mode, then adjust screen center",
    " This option enables 640 x 480 x 16M mode, then adjust screen center",
    " This option enables 800 x 600 x 16 mode, then adjust screen center",
    " This option enables 800 x 600 x 256 mode, then adjust screen center",
    " This option enables 800 x 600 x 65K mode, then adjust screen center",
    " This option enables 800 x 600 x 16M mode, then adjust screen center",
    " This option enables 1024 x 768 x 16 mode, then adjust screen center",
    " This option enables 1024 x 768 x 256 mode, then adjust screen center",
    " This option enables 1024 x 768 x 65K  mode, then adjust screen center",
    " This option enables 1024 x 768 x 16M  mode, then adjust screen center",
    " This option enables 1152 x 864 x 16 mode, then adjust screen center",
    " This option enables 1152 x 864 x 256 mode, then adjust screen center",
    " This option enables 1152 x 864 x 65K mode, then adjust screen center",
    " This option enables 1152 x 864 x 16M mode, then adjust screen center",
    " This option enables 1280 x 1024 x 16 mode, then adjust screen center",
    " This option enables 1280 x 1024 x 256 mode, then adjust screen center",
    " This option enables 1280 x 1024 x 65K  mode, then adjust screen center",
};

// Indexed by mode; the window title of that mode's timing screen.
const char* const mode_titles[CUSTOM_ITEM_COUNT] = {
    " Mode :  640  x  480  x  16 ",  " Mode :  640  x  480  x  256 ", " Mode :  640  x  480  x  65K ",
    " Mode :  640  x  480  x  16M ", " Mode :  800  x  600  x  16 ",  " Mode :  800  x  600  x  256 ",
    " Mode :  800  x  600  x  65K ", " Mode :  800  x  600  x  16M ", " Mode : 1024  x  768  x  16 ",
    " Mode : 1024  x  768  x  256 ", " Mode : 1024  x  768  x  65K ", " Mode : 1024  x  768  x  16M ",
    " Mode : 1152  x  864  x  16 ",  " Mode : 1152  x  864  x  256 ", " Mode : 1152  x  864  x  65K ",
    " Mode : 1152  x  864  x  16M ", " Mode : 1280  x 1024  x  16 ",  " Mode : 1280  x 1024  x  256 ",
    " Mode : 1280  x 1024  x  65K ",
};

// Compatible-monitor lines of the mode items, per resolution. The labels are the records' own, so
// the configured monitor's check mark shows here too.
#define MON(k) monitor_database[k].label
const char* const info_640[] = {"Compatible monitors:", MON(0), MON(2), MON(4), MON(6), MON(8), MON(13),
                                MON(11), " ..", nullptr};
const char* const info_800[] = {"Compatible monitors:", MON(0), MON(10), MON(4), MON(6), MON(8), MON(13),
                                MON(11), MON(21), " ..", nullptr};
const char* const info_1024[] = {"Compatible monitors:", MON(4), MON(6), MON(8), MON(13), MON(11), MON(16),
                                 MON(19), " ..", nullptr};
const char* const info_high[] = {"Compatible monitors:", MON(8), MON(9), " ..", nullptr};
#undef MON
// Indexed by resolution; 1152x864 and 1280x1024 share info_high.
const char* const* const resolution_info[RESOLUTIONS] = {info_640, info_800, info_1024, info_high, info_high};

// Drawn from row 7 down, so the five resolution lines land on rows 9-13. These are the rows
// build_custom_list gives the items (9 + resolution).
const char* const table_lines[] = {
    "Xsize x Ysize           Colors",
    "-----   -----   ----- ----- ----- -----",
    " 640  x  480   ",
    " 800  x  600   ",
    "1024  x  768   ",
    "1152  x  864   ",
    "1280  x 1024   ",
};

// Modes past the selectable ones (never passed) read as mode 0, inside the tables.
uint8_t resolution_of(uint8_t mode) { return display_modes[mode < SELECTABLE_MODE_COUNT ? mode : 0].resolution; }
// Example: if mode 6 has resolution 1, its column is 6 - 4 = 2, the 65K column.
uint8_t column_of(uint8_t mode) { return static_cast<uint8_t>(mode - 4 * resolution_of(mode)); }
// Example: offered_2mb with mode 11 (resolution 2, column 3): 0x7 >> 3 is 0, so the mode is not
// offered.
bool is_offered(const uint8_t* offered, uint8_t mode) {
    return (offered[resolution_of(mode)] >> column_of(mode)) & 1;
}
int16_t mode_at(uint8_t resolution, uint8_t column) { return static_cast<int16_t>(4 * resolution + column); }

// The next offered item from mode in a direction along its column (down) or its row (across),
// wrapping around; the item itself when it is alone.
int16_t next_offered(const uint8_t* offered, uint8_t mode, bool along_column, int8_t direction) {
    uint8_t res = resolution_of(mode), col = column_of(mode);
    uint8_t count = along_column ? RESOLUTIONS : COLUMNS;
    uint8_t place = along_column ? res : col;
    // Tries each other position once, nearest first in the given direction.
    for (uint8_t step = 1; step < count; ++step) {
        // Adding count keeps the sum non-negative when direction is -1, so % wraps correctly.
        // Going up from resolution 0, step 1 gives (0 + 5 - 1) % 5 = 4. Example with offered_1mb
        // going up from mode 0: rows 4 (0x0) and 3 (0x2) lack bit 0, and row 2 (0x3) has it, so
        // the result is mode 8.
        uint8_t p = static_cast<uint8_t>((place + count + direction * step) % count);
        int16_t m = along_column ? mode_at(p, col) : mode_at(res, p);
        // The empty cell past the last item (mode 19) is never returned.
        if (m < CUSTOM_ITEM_COUNT && is_offered(offered, static_cast<uint8_t>(m))) return m;
    }
    return mode;
}

// Rebuilds all CUSTOM_ITEM_COUNT items of one list. value is set to 0 here and later filled with
// the highest timing choice by prepare_custom_mode_list.
void build_custom_list(MenuItem* items, const uint8_t* offered) {
    for (uint8_t m = 0; m < CUSTOM_ITEM_COUNT; ++m) {
        MenuItem& item = items[m];
        bool on = is_offered(offered, m);
        item.row = static_cast<int16_t>(9 + resolution_of(m));
        item.col = column_of_depth[column_of(m)];
        if (on) {
            item.up = next_offered(offered, m, true, -1);
            item.down = next_offered(offered, m, true, 1);
            item.left = next_offered(offered, m, false, -1);
            item.right = next_offered(offered, m, false, 1);
        } else {
            item.up = item.down = item.left = item.right = m;
        }
        // Neighbours of offered items never lead to an unlabelled item, and run_centering_utility
        // refuses one as the remembered selection.
        item.label = on ? mode_labels[m] : nullptr;
        item.value = 0;
        item.help = mode_help[m];
        item.info = resolution_info[resolution_of(m)];
        // Every item runs open_mode, which reads selected_mode rather than the item itself.
        item.action = open_mode;
        item.info_place = &mode_item_place;
    }
    items[CUSTOM_ITEM_COUNT] = MenuItem{-1, 0, 0, 0, 0, 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr};
}

// ---- Timing lists ------------------------------------------------------------------------------------
MenuItem timing_640[6 + 1], timing_800[7 + 1], timing_1024[6 + 1], timing_1152[3 + 1], timing_1280[3 + 1];
// Indexed by resolution. All depths of a resolution share one list, and so share its items'
// polarity values.
MenuItem* const timing_lists[RESOLUTIONS] = {timing_640, timing_800, timing_1024, timing_1152, timing_1280};
// "Compatible monitors:", up to eight labels, " ..", the end.
const char* timing_info[RESOLUTIONS][MAX_CHOICES][MAX_COMPATIBLE + 3];

// Fills one resolution's timing items from timing_choices for the first mode of that resolution (4
// * resolution). The list is then shared by all its depths.
void build_timing_list(uint8_t resolution) {
    uint8_t count = 0;
    const TimingChoice* choices = timing_choices(static_cast<uint8_t>(4 * resolution), &count);
    MenuItem* items = timing_lists[resolution];
    for (uint8_t k = 0; k < count && k < MAX_CHOICES; ++k) {
        const char** info = timing_info[resolution][k];
        uint8_t n = 0;
        info[n++] = "Compatible monitors:";
        // Stops at the first negative monitor index, or once eight labels are in (n reaches 9).
        // That leaves slots 9 and 10 of the 11 for " .." and the end mark.
        for (const int8_t* mon = choices[k].monitors; *mon >= 0 && n <= MAX_COMPATIBLE; ++mon)
            info[n++] = monitor_database[*mon].label;
        info[n++] = " ..";
        info[n] = nullptr;
        // Row 10 + k, column 7. All four neighbours are the item itself, because choose_timing
        // handles movement between choices itself. value starts as the choice's default polarity
        // (0-3, an index into polarity_list).
        items[k] = MenuItem{static_cast<int16_t>(10 + k), 7, k, k, k, k, choices[k].label,
                            choices[k].default_polarity, choices[k].help, info, nullptr, &timing_item_place};
    }
    items[count] = MenuItem{-1, 0, 0, 0, 0, 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr};
}

// Set by build_lists and cleared by reset_centering_state. While it is set, later calls keep the
// labels' check marks and the chosen polarities.
bool lists_built = false;

void build_lists() {
    if (lists_built) return;
    // Copying the depth label also wipes any check mark left in the first character.
    for (uint8_t m = 0; m < CUSTOM_ITEM_COUNT; ++m) text_copy(mode_labels[m], sizeof mode_labels[m], depth_label[column_of(m)]);
    build_custom_list(custom_list_1mb, offered_1mb);
    build_custom_list(custom_list_2mb, offered_2mb);
    build_custom_list(custom_list_4mb, offered_4mb);
    for (uint8_t r = 0; r < RESOLUTIONS; ++r) build_timing_list(r);
    for (uint8_t m = 0; m < CUSTOM_ITEM_COUNT; ++m)
        mode_screens[m] = ModeScreen{0, mode_titles[m], timing_lists[resolution_of(m)]};
    lists_built = true;
}

// Tells the lists apart by pointer identity; any other pointer counts as 4 MB.
uint16_t list_size_mb(const MenuItem* list) {
    if (list == custom_list_1mb) return 1;
    if (list == custom_list_2mb) return 2;
    return 4;
}

// Marks monitor 27 as the configured one, taking the mark from the monitor that had it.
void make_custom_monitor_configured() {
    ConfigBlock& block = config_block();
    // An index at MONITOR_COUNT or above names no database record, so there is no mark to clear.
    if (block.monitor_index < MONITOR_COUNT) monitor_database[block.monitor_index].label[0] = ' ';
    block.monitor_index = CUSTOM_MONITOR;
    monitor_database[CUSTOM_MONITOR].label[0] = CHECK_MARK;
}

}  // namespace

// Filled by build_lists. choose_timing keeps each mode's selected choice here between visits.
ModeScreen mode_screens[CUSTOM_ITEM_COUNT];

void reset_centering_state() {
    selected_mode = 0;
    lists_built = false;   // the next use builds the lists afresh: no marks, proposed polarities, first choices
}

// The four H/V sync polarities; a timing item's value & 3 indexes this list. Left and right wrap
// (item 0's left is 3), but choose_timing changes the polarity itself and uses this list only to
// draw and highlight.
MenuItem polarity_list[5] = {
    {8, 7, 0, 0, 3, 1, " +/+ ", 0, nullptr, nullptr, nullptr, nullptr},
    {8, 16, 1, 1, 0, 2, " -/+ ", 1, nullptr, nullptr, nullptr, nullptr},
    {8, 25, 2, 2, 1, 3, " +/- ", 2, nullptr, nullptr, nullptr, nullptr},
    {8, 34, 3, 3, 2, 0, " -/- ", 3, nullptr, nullptr, nullptr, nullptr},
    {-1, 0, 0, 0, 0, 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr},
};

// The last timing index shown depends on the resolution; only 1024x768 and 1152x864 also depend on
// the DAC type or list size. Example: a 16M mode at 1024x768 with dac_type 3 gets 4, so choices
// 0-4 show. Any 1152x864 mode with dac_type 4 on the 4 MB list gets 2.
int16_t highest_timing_choice(uint16_t dac_type, uint16_t list_mb, uint8_t mode) {
    bool colours_16m = column_of(mode) == 3;
    switch (resolution_of(mode)) {
        case 0: return 5;
        case 1: return 6;
        case 2: return (dac_type == 3 && colours_16m) ? 4 : 5;
        case 3:
            if (dac_type == 3) return colours_16m ? 0 : 2;
            if (dac_type == 4 && list_mb == 4) return 2;
            return 0;
        default: return 2;
    }
}

MenuItem* custom_list_for_memory(uint16_t memory_mb) {
    if (memory_mb >= 4) return custom_list_4mb;
    if (memory_mb >= 2) return custom_list_2mb;
    if (memory_mb >= 1) return custom_list_1mb;
    return nullptr;
}

void prepare_custom_mode_list(uint16_t memory_mb, uint16_t dac_type) {
    build_lists();
    MenuItem* list = custom_list_for_memory(memory_mb);
    run_state.custom_mode_list = list;
    // run_centering_utility subtracts this from its window heights: 17 - 5 = 12 for the table
    // window, and 15 - 5 = 10 for the window opened around a timing screen.
    run_state.custom_height_reduction = list ? 5 : 0;
    if (!list) return;
    uint16_t mb = list_size_mb(list);
    // Stored in each item's value, where open_mode and choose_timing read it as the top choice of
    // the timing screen.
    for (uint8_t m = 0; m < CUSTOM_ITEM_COUNT; ++m) list[m].value = highest_timing_choice(dac_type, mb, m);
}

void run_centering_utility() {
    MenuItem* list = run_state.custom_mode_list;
    if (!list) {
        error_box("! E R R O R !", "No graphics mode fits the board's memory");
        return;
    }
    build_lists();

    // The hook and the two plugs are in place only while the utility runs; they are removed after
    // its window closes.
    attach_hook();
    draw_pattern_plug = draw_test_pattern;
    entries_changed_plug = publish_resident;

    // A page outside 0-2 falls back to the tab of page 1.
    const int16_t page = current_page >= 0 && current_page <= 2 ? current_page : 1;
    const MenuItem& tab = tab_menu[page];
    put_text(static_cast<uint16_t>(tab.row), static_cast<uint16_t>(tab.col), ATTR_HIGHLIGHT, tab.label, 0);

    const int16_t r = run_state.custom_height_reduction;
    open_window(3, 4, 46, static_cast<int16_t>(17 - r), 14, 1, 2, 1, UTILITY_TITLE);
    for (uint16_t i = 0; i < sizeof table_lines / sizeof table_lines[0]; ++i)
        put_text(static_cast<uint16_t>(7 + i), 5, ATTR_TABLE, table_lines[i], 0);
    // The joint goes at the middle column of the tab's label.
    put_char_keep_attr(static_cast<uint16_t>(tab.col + text_length(tab.label) / 2), 4, TAB_JOINT);

    // Mode 0 is offered by every list (bit 0 of each table's first row is set), so it is always a
    // valid fallback.
    if (selected_mode < 0 || selected_mode >= CUSTOM_ITEM_COUNT || !list[selected_mode].label) selected_mode = 0;
    for (;;) {
        // Redrawn on every pass so that a check mark written by choose_timing shows at once.
        draw_menu(list);
        uint16_t key = menu_select(list, &selected_mode);
        if (key == KEY_ESC) break;
        if (key == KEY_ENTER) {
            // Opened before the action and closed after it, so the table window beneath is left as
            // it was.
            open_window(3, 5, 44, static_cast<int16_t>(15 - r), 0, 7, 7, 0, UTILITY_TITLE);
            MenuAction action = list[selected_mode].action;
            if (action) action();
            close_window(1);
        }
    }

    // Closes the table window opened before the loop.
    close_window(1);
    detach_hook();
    draw_pattern_plug = nullptr;
    entries_changed_plug = nullptr;
}

void open_mode() {
    if (selected_mode < 0 || selected_mode >= CUSTOM_ITEM_COUNT) return;
    uint8_t m = static_cast<uint8_t>(selected_mode);
    select_entry(m);
    ModeScreen& s = mode_screens[m];
    // A choice the timing screen does not offer (one above the highest choice of this board, or a
    // damaged entry) starts on the highest offered choice.
    int16_t highest = run_state.custom_mode_list ? run_state.custom_mode_list[m].value : 0;
    // Clamped so that, for example, a refresh index of 6 on a list whose highest choice is 4
    // starts on 4.
    int16_t k0 = working_set.refresh_index;
    if (k0 > highest) k0 = highest;
    s.selected = k0;
    // The starting choice shows the working set's polarity rather than its default. The working
    // set is read only after select_entry(m).
    s.timing_list[k0].value = static_cast<int16_t>(working_set.polarity & 3);
    choose_timing();
}

void choose_timing() {
    if (selected_mode < 0 || selected_mode >= CUSTOM_ITEM_COUNT || !run_state.custom_mode_list) return;
    const uint8_t m = static_cast<uint8_t>(selected_mode);
    ModeScreen& s = mode_screens[m];
    MenuItem* timing = s.timing_list;
    const int16_t h = run_state.custom_mode_list[m].value;
    // h is the highest choice. A remembered selection past it, for instance from another board
    // size, restarts at 0.
    if (s.selected < 0 || s.selected > h) s.selected = 0;

    open_window(4, 4, 40, 15, 14, 1, 2, 1, s.title);
    put_text(7, 12, ATTR_TABLE, " SYNC POLARITY (H/V) ", 0);
    put_text(9, 5, ATTR_TABLE, " HSYNC(KHz)  VSYNC(Hz)  INTERLACED ", 0);
    draw_menu(polarity_list);
    // Only choices 0..h are drawn; the rest of the resolution's list stays hidden.
    for (int16_t k = 0; k <= h; ++k)
        put_text(static_cast<uint16_t>(timing[k].row), static_cast<uint16_t>(timing[k].col), ATTR_NORMAL,
                 timing[k].label, 0);

    for (;;) {
        show_key_legend(centering_legend);
        const int16_t shown = s.selected;
        // The polarity is taken before menu_select, so the same item is un-highlighted afterwards
        // whatever key came.
        const int16_t p = static_cast<int16_t>(timing[shown].value & 3);
        const MenuItem& polarity = polarity_list[p];
        put_text(static_cast<uint16_t>(polarity.row), static_cast<uint16_t>(polarity.col), ATTR_HIGHLIGHT,
                 polarity.label, 0);
        uint16_t key = menu_select(timing, &s.selected);
        put_text(static_cast<uint16_t>(polarity.row), static_cast<uint16_t>(polarity.col), ATTR_NORMAL,
                 polarity.label, 0);

        switch (key) {
            case KEY_ESC:
                close_window(1);
                return;
            case KEY_UP:
                // Up and down wrap within 0..h: up from 0 goes to h, and down from h goes to 0.
                s.selected = static_cast<int16_t>(shown == 0 ? h : shown - 1);
                break;
            case KEY_DOWN:
                s.selected = static_cast<int16_t>(shown >= h ? 0 : shown + 1);
                break;
            case KEY_LEFT:
                // Left and right cycle the shown choice's polarity through 0-3 with wrap: left
                // from 0 gives 3, and right from 3 gives 0.
                timing[shown].value = static_cast<int16_t>(p == 0 ? 3 : p - 1);
                break;
            case KEY_RIGHT:
                timing[shown].value = static_cast<int16_t>(p == 3 ? 0 : p + 1);
                break;
            case KEY_ENTER: {
                // The text screen is put back only if it was saved. select_timing's result alone
                // decides whether the choice is kept.
                bool screen_saved = save_screen() == 0;
                bool saved = select_timing(m, static_cast<uint8_t>(s.selected), static_cast<uint8_t>(p));
                set_text_mode(config_block().config_flags);
                if (screen_saved) restore_screen();
                hide_cursor();
                // Without a save the timing screen stays open for another try.
                if (!saved) break;
                run_state.config_changed = 1;
                run_state.state_flags = static_cast<uint8_t>(run_state.state_flags | STATE_CUSTOM_SAVED);
                // The mode is marked, the custom monitor becomes the configured one and the timing
                // window closes. The table redraws with the mark on its next pass.
                mode_labels[m][0] = CHECK_MARK;
                make_custom_monitor_configured();
                close_window(1);
                return;
            }
            default:
                break;
        }
    }
}
