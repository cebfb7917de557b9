// Windows, frames, the whole-screen slot and the standard dialogs.
#include "ui/window.h"

#include "ui/heap.h"
#include "ui/keyboard.h"
#include "ui/screen.h"
#include "ui/text.h"

const uint8_t frame_styles[8][11] = {
    {0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20},
    {0xDA, 0xC2, 0xBF, 0xC4, 0xC3, 0xC5, 0xB4, 0xB3, 0xC0, 0xC1, 0xD9},
    {0xC9, 0xCB, 0xBB, 0xCD, 0xCC, 0xCE, 0xB9, 0xBA, 0xC8, 0xCA, 0xBC},
    {0xD6, 0xD2, 0xB7, 0xC4, 0xC7, 0xD7, 0xB6, 0xBA, 0xD3, 0xD0, 0xBD},
    {0xD5, 0xD1, 0xB8, 0xCD, 0xC6, 0xD8, 0xB5, 0xB3, 0xD4, 0xCF, 0xBE},
    {0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB},
    {0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1},
    {0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0},
};

namespace {

// Slots of a frame style.
enum FrameSlot {
    TOP_LEFT = 0, TOP_TEE, TOP_RIGHT, HORIZONTAL, LEFT_TEE, CROSS, RIGHT_TEE, VERTICAL,
    BOTTOM_LEFT, BOTTOM_TEE, BOTTOM_RIGHT
};

constexpr uint16_t SCREEN_CELLS = 80 * 25;
constexpr uint8_t SHADOW_ATTR = 0x08;

Window* window_stack[WINDOW_STACK_SIZE];
int16_t depth = 0;
uint16_t* screen_slot = nullptr;

// Screen coordinates may be negative or past the edge for a window partly off the screen; the
// cell operations leave such cells alone (a negative value becomes a large unsigned one).
void put(int16_t column, int16_t row, uint16_t cell) {
    put_cell(static_cast<uint16_t>(column), static_cast<uint16_t>(row), cell);
}
uint16_t get(int16_t column, int16_t row) {
    return get_cell(static_cast<uint16_t>(column), static_cast<uint16_t>(row));
}

Window* top() { return depth > 0 ? window_stack[depth - 1] : nullptr; }

void restore_cell(const Window& w, int16_t dx, int16_t dy) {
    put(static_cast<int16_t>(w.left + dx), static_cast<int16_t>(w.top + dy),
        w.saved_cells[dy * w.width + dx]);
}

}  // namespace

int16_t window_depth() { return depth; }
const Window* top_window() { return top(); }

int16_t open_window(int16_t left, int16_t top_row, int16_t width, int16_t height, uint8_t foreground,
                    uint8_t background, uint8_t frame_style, int16_t shadow, const char* title) {
    // Refused, with nothing opened: a full stack, an unknown frame style, a rectangle too small
    // for its shadow and frame (nothing is ever drawn outside the rectangle), or one whose saved
    // cells would not fit a 16-bit size.
    const int16_t body_width = static_cast<int16_t>(shadow ? width - 2 : width);
    const int16_t body_height = static_cast<int16_t>(shadow ? height - 1 : height);
    const int16_t minimum = frame_style != 0 ? 2 : 1;
    if (depth >= WINDOW_STACK_SIZE || frame_style > 7 || body_width < minimum ||
        body_height < minimum || static_cast<int32_t>(width) * height > 0x7FFF)
        return -1;
    Window* w = static_cast<Window*>(heap_alloc(sizeof(Window)));
    if (!w) return -1;
    w->saved_cells = static_cast<uint16_t*>(heap_alloc(static_cast<uint16_t>(width * height * 2)));
    if (!w->saved_cells) {
        heap_free(w);
        return -1;
    }
    int16_t index = depth;
    window_stack[depth++] = w;

    for (int16_t y = 0; y < height; ++y)
        for (int16_t x = 0; x < width; ++x)
            w->saved_cells[y * width + x] =
                get(static_cast<int16_t>(left + x), static_cast<int16_t>(top_row + y));

    w->left = left;
    w->top = top_row;
    w->width = width;
    w->height = height;
    w->frame_style = frame_style;
    w->attribute = static_cast<uint16_t>(((background & 7) << 12) | ((foreground & 15) << 8));
    w->cursor_col = w->cursor_row = 0;

    if (shadow) {
        const uint16_t dark = SHADOW_ATTR << 8;
        for (int16_t y = static_cast<int16_t>(top_row + 1); y <= top_row + body_height - 1; ++y) {
            put_attr(static_cast<uint16_t>(left + body_width), static_cast<uint16_t>(y), dark);
            put_attr(static_cast<uint16_t>(left + body_width + 1), static_cast<uint16_t>(y), dark);
        }
        for (int16_t x = static_cast<int16_t>(left + 2); x <= left + body_width + 1; ++x)
            put_attr(static_cast<uint16_t>(x), static_cast<uint16_t>(top_row + body_height), dark);
    }

    if (frame_style != 0) {
        const uint8_t* f = frame_styles[frame_style];
        const uint16_t a = w->attribute;
        const int16_t right = static_cast<int16_t>(left + body_width - 1);
        const int16_t bottom = static_cast<int16_t>(top_row + body_height - 1);
        w->inner_left = static_cast<int16_t>(left + 1);
        w->inner_top = static_cast<int16_t>(top_row + 1);
        w->inner_width = static_cast<int16_t>(body_width - 2);
        w->inner_height = static_cast<int16_t>(body_height - 2);
        window_clear();
        put(left, top_row, a | f[TOP_LEFT]);
        put(right, top_row, a | f[TOP_RIGHT]);
        put(left, bottom, a | f[BOTTOM_LEFT]);
        put(right, bottom, a | f[BOTTOM_RIGHT]);
        for (int16_t x = static_cast<int16_t>(left + 1); x <= right - 1; ++x) {
            put(x, top_row, a | f[HORIZONTAL]);
            put(x, bottom, a | f[HORIZONTAL]);
        }
        for (int16_t y = static_cast<int16_t>(top_row + 1); y <= bottom - 1; ++y) {
            if (title && y == top_row + 2) {
                put(left, y, a | f[LEFT_TEE]);
                put(right, y, a | f[RIGHT_TEE]);
                for (int16_t x = static_cast<int16_t>(left + 1); x <= right - 1; ++x)
                    put(x, y, a | f[HORIZONTAL]);
            } else {
                put(left, y, a | f[VERTICAL]);
                put(right, y, a | f[VERTICAL]);
            }
        }
        if (title) {
            w->inner_top = static_cast<int16_t>(top_row + 3);
            w->inner_height = static_cast<int16_t>(body_height - 4);
        }
    } else {
        w->inner_left = left;
        w->inner_top = top_row;
        w->inner_width = body_width;
        w->inner_height = body_height;
        window_clear();
    }

    if (title) {
        if (frame_style != 0) {
            w->cursor_row = -2;
            window_puts_centered(title);
        } else {
            w->cursor_row = 0;
            window_puts_centered(title);
            ++w->inner_top;
            --w->inner_height;
        }
    }
    w->cursor_col = w->cursor_row = 0;
    return index;
}

int16_t close_window(int16_t restore_all) {
    if (depth <= 0) return -1;
    Window* w = window_stack[--depth];
    window_stack[depth] = nullptr;
    if (restore_all) {
        for (int16_t y = 0; y < w->height; ++y)
            for (int16_t x = 0; x < w->width; ++x) restore_cell(*w, x, y);
    } else {
        // The two rightmost columns and the bottom row: on a shadowed window, its shadow.
        for (int16_t y = 0; y < w->height - 1; ++y)
            for (int16_t x = static_cast<int16_t>(w->width - 2); x < w->width; ++x)
                if (x >= 0) restore_cell(*w, x, y);
        for (int16_t x = 0; x < w->width; ++x) restore_cell(*w, x, static_cast<int16_t>(w->height - 1));
    }
    heap_free(w->saved_cells);
    heap_free(w);
    return 0;
}

void window_clear() {
    Window* w = top();
    if (!w) return;
    const uint16_t blank = w->attribute | 0x20;
    for (int16_t y = 0; y < w->inner_height; ++y)
        for (int16_t x = 0; x < w->inner_width; ++x)
            put(static_cast<int16_t>(w->inner_left + x), static_cast<int16_t>(w->inner_top + y), blank);
    w->cursor_col = w->cursor_row = 0;
}

void window_goto(int16_t column, int16_t row) {
    Window* w = top();
    if (!w) return;
    w->cursor_col = column;
    w->cursor_row = row;
}

// Text past the interior's last row is dropped, and nothing is written outside the window's own
// rectangle (rows above the interior are allowed: that is where a framed window's title goes).
void window_putc(uint8_t character) {
    Window* w = top();
    if (!w) return;
    if (character == '\n') {
        w->cursor_col = 0;
        ++w->cursor_row;
        return;
    }
    if (w->cursor_col >= w->inner_width) {
        w->cursor_col = 0;
        ++w->cursor_row;
    }
    const int16_t column = static_cast<int16_t>(w->inner_left + w->cursor_col);
    const int16_t row = static_cast<int16_t>(w->inner_top + w->cursor_row);
    if (w->cursor_col >= 0 && w->cursor_row < w->inner_height && column >= w->left &&
        column < w->left + w->width && row >= w->top && row < w->top + w->height)
        put(column, row, w->attribute | character);
    ++w->cursor_col;
}

// A text longer than the interior starts at the interior's first column and is cut at its last
// one, so that it stays on its row (a framed title never runs into the separator).
void window_puts_centered(const char* text) {
    Window* w = top();
    if (!w || !text) return;
    const int16_t length = static_cast<int16_t>(text_length(text));
    const int16_t start = static_cast<int16_t>((w->inner_width - length) / 2);
    if (start >= 0) {
        w->cursor_col = start;
        for (; *text; ++text) window_putc(static_cast<uint8_t>(*text));
        return;
    }
    w->cursor_col = 0;
    for (int16_t i = 0; i < w->inner_width; ++i) window_putc(static_cast<uint8_t>(text[i]));
}

// There is one slot: a second save while one is outstanding is refused (-1), and a restore with
// nothing saved does nothing.
int16_t save_screen() {
    if (screen_slot) return -1;
    screen_slot = static_cast<uint16_t*>(heap_alloc(SCREEN_CELLS * 2));
    if (!screen_slot) return -1;
    for (uint16_t row = 0; row < 25; ++row)
        for (uint16_t column = 0; column < 80; ++column)
            screen_slot[row * 80 + column] = get_cell(column, row);
    return 0;
}

void restore_screen() {
    if (!screen_slot) return;
    for (uint16_t row = 0; row < 25; ++row)
        for (uint16_t column = 0; column < 80; ++column)
            put_cell(column, row, screen_slot[row * 80 + column]);
    heap_free(screen_slot);
    screen_slot = nullptr;
}

// ---- Dialogs ------------------------------------------------------------------------------------
// When a dialog's window cannot be opened (the stack is full or the heap exhausted), the dialog
// beeps and answers at once as if Esc or N had been pressed: nothing is waited for that the user
// cannot see, a confirmation is never given by default, and no window is closed that this dialog
// did not open.

namespace {

constexpr int16_t BOX_LEFT = 15, BOX_TOP = 10, BOX_WIDTH = 51, BOX_HEIGHT = 7;
constexpr uint8_t BOX_FOREGROUND = 15;
constexpr uint8_t RED = 4, GREEN = 2;

int16_t open_box(const char* title, const char* message, uint8_t background, const char* prompt) {
    int16_t index = open_window(BOX_LEFT, BOX_TOP, BOX_WIDTH, BOX_HEIGHT, BOX_FOREGROUND, background,
                                1, 1, title);
    if (index < 0) {
        beep();
        return -1;
    }
    if (message) {
        window_goto(0, 0);
        window_puts_centered(message);
    }
    window_goto(0, 1);
    beep();
    window_puts_centered(prompt);
    return index;
}

// Closes the dialog's own window, and anything a hot key left open above it.
void close_box(int16_t index) {
    while (window_depth() > index) close_window(1);
}

}  // namespace

uint16_t message_box(const char* title, const char* message, uint8_t background) {
    int16_t index = open_box(title, message, background, "Press any key to continue.");
    if (index < 0) return KEY_ESC;
    uint16_t key = read_key();
    close_box(index);
    return key;
}

uint16_t error_box(const char* title, const char* message) { return message_box(title, message, RED); }

uint16_t info_box(const char* title, const char* message) { return message_box(title, message, GREEN); }

int16_t prompt_box(const char* title, const char* message, const char* prompt) {
    int16_t index = open_box(title, message, RED, prompt);
    if (index < 0) return -1;
    int16_t result = wait_enter_or_escape();
    close_box(index);
    return result;
}

int16_t ask_continue(const char* title, const char* message) {
    return prompt_box(title, message, "Press <ENTER> to continue or <ESC> to abort.");
}

int16_t ask_retry(const char* title, const char* message) {
    return prompt_box(title, message, "Press <ENTER> to retry or <ESC> to abort.");
}

int16_t ask_yes_no(const char* title, const char* message) {
    int16_t index = open_box(title, message, RED, "Continue...(Y/N)?");
    if (index < 0) return -1;
    int16_t result = wait_yes_no();
    close_box(index);
    return result;
}

int16_t wait_enter_or_escape() {
    for (;;) {
        uint16_t key = read_key();
        if (key == KEY_ENTER) return 0;
        if (key == KEY_ESC) return -1;
    }
}

int16_t wait_yes_no() {
    for (;;) {
        uint16_t key = read_key();
        if (key >= 'a' && key <= 'z') key = static_cast<uint16_t>(key - 'a' + 'A');
        if (key == 'Y') return 0;
        if (key == 'N') return -1;
    }
}

void flush_keyboard() {
    while (key_waiting()) read_key();
}

void reset_window_state() {
    while (close_window(1) == 0) {
    }
    if (screen_slot) {
        heap_free(screen_slot);
        screen_slot = nullptr;
    }
}
