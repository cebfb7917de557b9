// The interactive start and the main loop: the frame, the title, the page tabs and the three pages.
#include "shell/interactive.h"

#include "config/config.h"
#include "hw/board.h"
#include "hw/crtc.h"
#include "hw/modes.h"
#include "resident/resident.h"
#include "records/resident_data.h"
#include "screens/centering.h"
#include "screens/pages.h"
#include "records/banners.h"
#include "shell/finish.h"
#include "records/run_state.h"
#include "timing/adjust.h"
#include "timing/tables.h"
#include "ui/keyboard.h"
#include "ui/menu.h"
#include "ui/screen.h"
#include "ui/text.h"
#include "ui/window.h"

// The menu engine keeps the pages' geometry; their items are the main pages' (screens/pages.h).
void bind_main_pages() {
    // Index 0 is TEXT, 1 is MONITOR and 2 is CONFIG; place_monitor_list and select_monitor use
    // page_table[1], and toggle_colour reads page_table[2].selected, so the order must stay as it
    // is.
    page_table[0].items = text_items;
    page_table[1].items = monitor_items;
    page_table[2].items = config_items;
}

void reset_program_state() {
    reset_toolkit_state();
    bind_main_pages();
    current_page = 0;
    for (PageRecord& page : page_table) page.selected = 0;
    reset_centering_state();
    adjustment = Adjustment{};
    reset_working_set();
    // Every check mark is cleared here; place_monitor_list puts back the configured monitor's mark
    // at the interactive start.
    for (MonitorRecord& record : monitor_database) record.label[0] = ' ';
}


namespace {

constexpr uint8_t WINDOW_FOREGROUND = 14;
constexpr uint8_t WINDOW_BACKGROUND = 1;
constexpr uint8_t WINDOW_FRAME_DOUBLE = 2;
constexpr uint8_t TAB_JOINT = 0xCA;
constexpr char CHECK_MARK = static_cast<char>(0xFB);
constexpr uint8_t STATUS_MEMORY_TOGGLE = 0x3C;

constexpr uint8_t FRAME_DOUBLE_H = 0xCD, FRAME_SINGLE_H = 0xC4, FRAME_DOUBLE_V = 0xBA;
constexpr uint8_t FRAME_TOP_LEFT = 0xC9, FRAME_TOP_RIGHT = 0xBB;
constexpr uint8_t FRAME_BOTTOM_LEFT = 0xC8, FRAME_BOTTOM_RIGHT = 0xBC;
constexpr uint8_t FRAME_LEFT_TEE = 0xCC, FRAME_RIGHT_TEE = 0xB9, FRAME_LEFT_SINGLE_TEE = 0xC7;

constexpr uint16_t FRAME_LEFT = 1, FRAME_RIGHT = 78, FRAME_BOTTOM = 24;

// Counts items up to the first one whose row is not positive, which is the closing {-1, ...}
// entry; for monitor_items that gives 9.
int16_t item_count(const MenuItem* items) {
    int16_t n = 0;
    while (items[n].row > 0) ++n;
    return n;
}

// Scrolls the MONITOR list so that the configured monitor is visible and focused, and marks it.
void place_monitor_list() {
    list_pool = monitor_pool;
    list_pool_size = MONITOR_LIST_LENGTH;
    int16_t visible = item_count(page_table[1].items);
    list_visible_count = visible;

    // The index comes from a uint8_t, so m is never negative. Example with 9 visible lines and m =
    // 12: list_offset is 4 and the selection is 8, so the bottom line shows pool entry 12, the
    // same selected + list_offset sum that select_monitor reads back.
    int16_t m = config_block().monitor_index;
    if (m >= MONITOR_COUNT) {
        // A number without a record (28): the list opens at its top with nothing marked.
        list_offset = 0;
        page_table[1].selected = 0;
    } else if (m < visible) {
        list_offset = 0;
        page_table[1].selected = m;
    } else {
        list_offset = static_cast<int16_t>(m - visible + 1);
        page_table[1].selected = static_cast<int16_t>(visible - 1);
    }

    // Only the configured monitor carries the mark.
    for (MonitorRecord& record : monitor_database) record.label[0] = ' ';
    if (m < MONITOR_COUNT) monitor_database[m].label[0] = CHECK_MARK;
}

}  // namespace

void draw_screen_frame() {
    // The lines go down first, and the corners and tees overwrite them afterwards; drawing the
    // corners first would leave plain line characters where they belong.
    static const uint16_t double_rows[] = {0, 2, 18, 20, 24};
    for (uint16_t row : double_rows)
        for (uint16_t column = FRAME_LEFT; column <= FRAME_RIGHT; ++column)
            put_char_keep_attr(column, row, FRAME_DOUBLE_H);
    for (uint16_t column = FRAME_LEFT; column < FRAME_RIGHT; ++column)
        put_char_keep_attr(column, 4, FRAME_SINGLE_H);
    for (uint16_t row = 0; row <= FRAME_BOTTOM; ++row) {
        put_char_keep_attr(FRAME_LEFT, row, FRAME_DOUBLE_V);
        put_char_keep_attr(FRAME_RIGHT, row, FRAME_DOUBLE_V);
    }
    put_char_keep_attr(FRAME_LEFT, 0, FRAME_TOP_LEFT);
    put_char_keep_attr(FRAME_RIGHT, 0, FRAME_TOP_RIGHT);
    put_char_keep_attr(FRAME_LEFT, FRAME_BOTTOM, FRAME_BOTTOM_LEFT);
    put_char_keep_attr(FRAME_RIGHT, FRAME_BOTTOM, FRAME_BOTTOM_RIGHT);
    static const uint16_t joint_rows[] = {2, 18, 20};
    for (uint16_t row : joint_rows) {
        put_char_keep_attr(FRAME_LEFT, row, FRAME_LEFT_TEE);
        put_char_keep_attr(FRAME_RIGHT, row, FRAME_RIGHT_TEE);
    }
    // The single line ends at column 77; the right edge goes on straight through row 4.
    put_char_keep_attr(FRAME_LEFT, 4, FRAME_LEFT_SINGLE_TEE);
}

void interactive_start() {
    // The backup is taken before anything can change the block, so that a save refused at the
    // prompt can restore it.
    backup_configuration();
    // The flag is set when the resident copy is taken away, so that the ending path can put it
    // back.
    if (remove_if_installed()) run_state.state_flags |= STATE_RESIDENT_REMOVED;
    set_text_mode(config_block().config_flags);
    if (!find_board()) error_box("! E R R O R !", "Did not find a Quillon's 'Orvanta GX' board");
    hide_cursor();
    status_text[10] = static_cast<char>(status_text[10] ^ STATUS_MEMORY_TOGGLE);
    scroll_region(0, 0, 24, 79, 0, ATTR_NORMAL);
    draw_screen_frame();
    const char* title = banner_text(BANNER_TITLE);
    // The title is centred on an 80-column row: a 30-character title starts at column 25.
    put_text_keep_attr(static_cast<uint16_t>((80 - text_length(title)) / 2), 1, title);
    // The CONFIG label must read ON or OFF from the flags before its page is first drawn.
    update_colour_label(0);
    place_monitor_list();

    // The tabs are drawn only once; the loop only repaints the current tab's label in the
    // highlight or normal attribute.
    draw_menu(tab_menu);
    main_loop();
}

void main_loop() {
    for (;;) {
        show_key_legend(main_legend);
        PageRecord& page = page_table[current_page];
        const MenuItem& tab = tab_menu[current_page];

        // Each pass highlights the tab, opens the page window and runs the menu until a key ends
        // it, then puts the tab back to normal.
        put_text(static_cast<uint16_t>(tab.row), static_cast<uint16_t>(tab.col), ATTR_HIGHLIGHT, tab.label, 0);
        open_window(page.left, page.top, page.width, page.height, WINDOW_FOREGROUND, WINDOW_BACKGROUND,
                    WINDOW_FRAME_DOUBLE, 1, page.title);
        // The joint sits on the window's top edge under the middle of the tab: a label of 8
        // characters at column 10 puts it at column 14.
        put_char_keep_attr(static_cast<uint16_t>(tab.col + text_length(tab.label) / 2),
                           static_cast<uint16_t>(page.top), TAB_JOINT);
        show_menu(page.items);
        uint16_t key = menu_select(page.items, &page.selected);
        put_text(static_cast<uint16_t>(tab.row), static_cast<uint16_t>(tab.col), ATTR_NORMAL, tab.label, 0);
        // Only the shadow goes: the next page's window is drawn over what is left of this one.
        close_window(0);

        switch (key) {
        case KEY_UP:
        case KEY_LEFT:
            // Page changes wrap around, so going left from page 0 lands on page 2.
            current_page = static_cast<int16_t>(current_page == 0 ? 2 : current_page - 1);
            break;
        case KEY_DOWN:
        case KEY_RIGHT:
            current_page = static_cast<int16_t>(current_page == 2 ? 0 : current_page + 1);
            break;
        case KEY_ENTER: {
            // The action runs on the selected item. TEXT actions end the program, while MONITOR
            // and CONFIG actions return; the next pass redraws their changed labels, the check
            // mark or ON/OFF.
            MenuAction action = page.items[page.selected].action;
            if (action != nullptr) action();
            break;
        }
        case KEY_ESC:
            // exit_to_start_mode does not return, so control never falls into default.
            exit_to_start_mode();
        default:
            break;
        }
    }
}
