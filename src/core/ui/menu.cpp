// The menu engine: item arrays, focus, help line, information popups, the scrolling list and the
// key legends.
#include "ui/menu.h"

#include "ui/keyboard.h"
#include "ui/screen.h"
#include "ui/text.h"
#include "ui/window.h"

// The main pages' geometry and titles; the program binds their items when it starts.
PageRecord page_table[3] = {
    {8, 4, 20, 9, 0, "T E X T", nullptr},
    {12, 4, 26, 14, 0, "M O N I T O R", nullptr},
    {6, 4, 37, 6, 0, "C O N F I G", nullptr},
};
// Index into page_table, 0 to 2. show_menu refreshes the scrolling list only when it is 1, the
// MONITOR page.
int16_t current_page = 0;

// Drawn only, never run.
MenuItem tab_menu[4] = {
    {3, 8, 0, 0, 0, 0, " TEXT ", 0, nullptr, nullptr, nullptr, nullptr},
    {3, 19, 1, 1, 1, 1, " MONITOR ", 0, nullptr, nullptr, nullptr, nullptr},
    {3, 33, 2, 2, 2, 2, " CONFIG ", 0, nullptr, nullptr, nullptr, nullptr},
    {-1, 0, 0, 0, 0, 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr},
};

// Left, top and shadow of an information popup. item_focus opens it there and sizes it to its
// lines.
const PopupPlace popup_text = {27, 5, 1};
const PopupPlace popup_list = {45, 2, 1};
const PopupPlace popup_config = {42, 2, 1};

// Each legend has three lines, written to rows 21 to 23 from column 4 by show_key_legend.
const KeyLegend main_legend = {{
    "Command : [Enter] : Select           [F1] : Help",
    "          [F9]    : Diagnostics      [F10]: Video/System Information",
    "          [Ctrl-D]: Dos Shell        [Esc]: Exit Operation",
}};
const KeyLegend help_legend = {{
    "Command : [Page Up]: Previous Page   [ \x18 ]: Previous Line",
    "          [Pg Down]: Next Page       [ \x19 ]: Next Line",
    "          [Ctrl-D] : Dos Shell       [Esc]: Exit Operation",
}};
const KeyLegend centering_legend = {{
    "Command : [\x18 \x19 \x1A \x1B]: Select timing and sync polarity",
    "          [Enter] : Select           [F1] : Help      ",
    "          [Ctrl-D]: Dos Shell        [Esc]: Exit Operation",
}};

const KeyLegend* shown_legend = &main_legend;
bool diagnostics_open = false;

void (*help_plug)() = nullptr;
void (*diagnostics_plug)() = nullptr;
void (*information_plug)() = nullptr;

// list_pool holds list_pool_size entries. list_offset is the pool index shown in the first visible
// item slot, and list_visible_count is how many slots the page has.
ListEntry* list_pool = nullptr;
int16_t list_pool_size = 0;
int16_t list_visible_count = 0;
int16_t list_offset = 0;

namespace {

constexpr uint8_t ATTR_HELP_LINE = 0x30;
constexpr uint8_t ATTR_MARK = 0x1C;
constexpr uint16_t HELP_ROW = 19;
constexpr uint16_t HELP_COLUMN = 3;
constexpr uint16_t LEGEND_ROW = 21;
constexpr uint16_t LEGEND_COLUMN = 4;
constexpr char POPUP_TITLE[] = "I N F O R M A T I O N";
constexpr uint8_t POPUP_FOREGROUND = 14, POPUP_BACKGROUND = 6, POPUP_FRAME = 2;

// These are one-character marks put in the list's frame column: an up arrow, a down arrow or the
// plain double frame bar.
const char MARK_UP[] = "\x1E";
const char MARK_DOWN[] = "\x1F";
const char MARK_FRAME[] = "\xBA";

void draw_label(const MenuItem& item, uint8_t attribute) {
    put_text(static_cast<uint16_t>(item.row), static_cast<uint16_t>(item.col), attribute, item.label, 0);
}

// The largest offset the list can take: pool entries past the visible lines.
int16_t last_offset() {
    // For example, a pool of 28 with 10 visible lines gives 18. A pool of 5 with 10 lines would
    // give -5 and becomes 0.
    int16_t last = static_cast<int16_t>(list_pool_size - list_visible_count);
    return last > 0 ? last : 0;
}

}  // namespace

void draw_menu(const MenuItem* items) {
    if (!items) return;
    // Stops at the first item whose row is 0 or less, which ends the array.
    for (; items->row > 0; ++items) draw_label(*items, ATTR_NORMAL);
}

void show_menu(MenuItem* items) {
    if (current_page == 1) refresh_list(items);
    draw_menu(items);
}

// Each round highlights the focused item, waits in item_focus, then draws the item plain again.
// *selected is written only on Enter or when an arrow's link points back at the item itself. Page
// and exit keys return with it unchanged.
uint16_t menu_select(MenuItem* items, int16_t* selected) {
    int16_t current = *selected;
    for (;;) {
        MenuItem& item = items[current];
        draw_label(item, ATTR_HIGHLIGHT);
        uint16_t key = item_focus(items, current);
        draw_label(item, ATTR_NORMAL);
        switch (key) {
        case KEY_ENTER:
            *selected = current;
            return key;
        case KEY_CTRL_N:
        case KEY_CTRL_P:
        case KEY_ESC:
        case KEY_PGUP:
        case KEY_PGDN:
            return key;
        case KEY_F1:
            if (help_plug) help_plug();
            break;
        case KEY_F9:
            // F9 is ignored while diagnostics_open is set.
            if (!diagnostics_open && diagnostics_plug) diagnostics_plug();
            break;
        case KEY_F10:
            if (information_plug) information_plug();
            break;
        case KEY_UP:
        case KEY_DOWN: {
            int16_t link = key == KEY_UP ? item.up : item.down;
            // A link equal to the item's own index marks an edge. The arrow key is handed back to
            // the caller.
            if (link == current) {
                *selected = current;
                return key;
            }
            // An up/down link of -1 scrolls the list. Any other negative link leaves the focus
            // where it is.
            if (link == -1)
                scroll_list(items, key);
            else if (link >= 0)
                current = link;
            break;
        }
        case KEY_LEFT:
        case KEY_RIGHT: {
            int16_t link = key == KEY_LEFT ? item.left : item.right;
            if (link == current) {
                *selected = current;
                return key;
            }
            // Left and right never scroll. A negative link does nothing.
            if (link >= 0) current = link;
            break;
        }
        default:
            break;
        }
    }
}

// An item with information lines but no popup place shows no popup.
uint16_t item_focus(const MenuItem* items, int16_t index) {
    const MenuItem& item = items[index];
    int16_t popup = -1;
    if (item.info && item.info_place) {
        int16_t lines = 0;
        // The width starts at the title's 21 characters. For example, three lines of at most 30
        // characters give a window 36 wide and 8 high, with its text from column left + 2 and row
        // top + 3.
        int16_t widest = static_cast<int16_t>(sizeof POPUP_TITLE - 1);
        for (const char* const* line = item.info; *line; ++line, ++lines) {
            int16_t length = static_cast<int16_t>(text_length(*line));
            if (length > widest) widest = length;
        }
        const PopupPlace& place = *item.info_place;
        popup = open_window(place.left, place.top, static_cast<int16_t>(widest + 6),
                            static_cast<int16_t>(lines + 5), POPUP_FOREGROUND, POPUP_BACKGROUND,
                            POPUP_FRAME, place.shadow, POPUP_TITLE);
        // When open_window fails, popup stays negative: no lines are written and nothing is closed
        // afterwards.
        if (popup >= 0)
            for (int16_t i = 0; i < lines; ++i)
                put_text_keep_attr(static_cast<uint16_t>(place.left + 2),
                                   static_cast<uint16_t>(place.top + 3 + i), item.info[i]);
    }
    if (item.help) {
        // The help row is cleared from column 3 to 76 first, so a shorter help text leaves nothing
        // of the previous one.
        scroll_region(HELP_ROW, HELP_COLUMN, HELP_ROW, 76, 0, ATTR_HELP_LINE);
        put_text(HELP_ROW, HELP_COLUMN, ATTR_HELP_LINE, item.help, 0);
    }
    uint16_t key = read_key();
    // Only the popup this call opened is closed (with anything a hot key left above it).
    if (popup >= 0)
        while (window_depth() > popup) close_window(1);
    return key;
}

// Without a pool (the list is not set up) nothing is drawn or copied.
void refresh_list(MenuItem* items) {
    if (!items || !list_pool || list_visible_count <= 0 || current_page < 0 || current_page > 2) return;
    // Clamps an offset left out of range, for instance after the pool shrank, into 0 to
    // last_offset().
    if (list_offset < 0) list_offset = 0;
    if (list_offset > last_offset()) list_offset = last_offset();

    const PageRecord& page = page_table[current_page];
    // On the MONITOR page (12, 4, 26, 14) the marks go in column 35, on rows 7 and 15.
    const uint16_t column = static_cast<uint16_t>(page.left + page.width - 3);
    const uint16_t top_row = static_cast<uint16_t>(page.top + 3);
    const uint16_t bottom_row = static_cast<uint16_t>(page.top + page.height - 3);
    if (list_offset > 0)
        put_text(top_row, column, ATTR_MARK, MARK_UP, 1);
    else
        put_text(top_row, column, ATTR_NORMAL, MARK_FRAME, 1);
    // Example: pool 12, offset 2, visible 10 leaves 10 entries, which all fit, so the bottom shows
    // the frame and no down arrow.
    if (list_pool_size - list_offset <= list_visible_count)
        put_text(bottom_row, column, ATTR_NORMAL, MARK_FRAME, 1);
    else
        put_text(bottom_row, column, ATTR_MARK, MARK_DOWN, 1);

    // Only the slots' content fields are replaced. Their rows, columns and links stay, so
    // navigation between slots is unchanged by scrolling. Copying stops at the end marker or at
    // the end of the pool.
    for (int16_t i = 0; i < list_visible_count && items[i].row > 0; ++i) {
        int16_t source = static_cast<int16_t>(list_offset + i);
        if (source >= list_pool_size) break;
        const ListEntry& entry = list_pool[source];
        MenuItem& item = items[i];
        item.label = entry.label;
        item.value = entry.value;
        item.help = entry.help;
        item.info = entry.info;
        item.action = entry.action;
        item.info_place = entry.info_place;
    }
}

void scroll_list(MenuItem* items, uint16_t key) {
    // Moves one entry at a time and redraws through show_menu. At either end the key does nothing.
    if (key == KEY_UP && list_offset > 0) {
        --list_offset;
        show_menu(items);
    } else if (key == KEY_DOWN && list_offset < last_offset()) {
        ++list_offset;
        show_menu(items);
    }
}

void show_key_legend(const KeyLegend& legend) {
    // Kept so that a screen drawn over rows 21 to 23 can show the same legend again. The rows are
    // cleared from column 4 to 77 before the three lines are written.
    shown_legend = &legend;
    scroll_region(LEGEND_ROW, LEGEND_COLUMN, LEGEND_ROW + 2, 77, 0, ATTR_NORMAL);
    for (uint16_t i = 0; i < 3; ++i)
        put_text_keep_attr(LEGEND_COLUMN, static_cast<uint16_t>(LEGEND_ROW + i), legend.lines[i]);
}

void reset_toolkit_state() {
    reset_window_state();
    // The menu engine's: no diagnostics list open, no monitor list in use.
    diagnostics_open = false;
    list_pool = nullptr;
    list_pool_size = 0;
    list_visible_count = 0;
    list_offset = 0;
    static const char initial_status[] = "[00:00:00]<   0K >";
    // sizeof includes the terminating zero, so 19 bytes are copied.
    for (uint16_t i = 0; i < sizeof initial_status; ++i) status_text[i] = initial_status[i];
    bios_output = 0;
    last_time_shown = 0;
    last_memory_shown = 0;
    shown_legend = &main_legend;
}
