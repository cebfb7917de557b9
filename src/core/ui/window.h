// Windows, frames, the whole-screen slot and the standard dialogs.
#pragma once

#include <stdint.h>

constexpr int16_t WINDOW_STACK_SIZE = 16;

// One window's record: two sets of left, top, width and height, a cursor position, a frame style,
// an attribute, and a pointer to 16-bit cells, the same width as the cells that text_buffer_read
// and text_buffer_write move.
struct Window {
    int16_t left, top, width, height;
    int16_t inner_left, inner_top, inner_width, inner_height;
    int16_t cursor_col, cursor_row;
    int16_t frame_style;
    uint16_t* saved_cells;
    uint16_t attribute;
};

// Eight rows of eleven bytes each; the style is a uint8_t when open_window takes it but an int16_t
// once stored in Window.
extern const uint8_t frame_styles[8][11];
int16_t window_depth();
const Window* top_window();

int16_t  open_window(int16_t left, int16_t top, int16_t width, int16_t height, uint8_t foreground,
                     uint8_t background, uint8_t frame_style, int16_t shadow, const char* title);
// Takes no window argument, so which window closes comes from the state that window_depth and
// top_window expose.
int16_t  close_window(int16_t restore_all);
void     window_clear();
void     window_goto(int16_t column, int16_t row);
void     window_putc(uint8_t character);
void     window_puts_centered(const char* text);
int16_t  save_screen();
void     restore_screen();

uint16_t message_box(const char* title, const char* message, uint8_t background);
uint16_t error_box(const char* title, const char* message);
uint16_t info_box(const char* title, const char* message);
int16_t  prompt_box(const char* title, const char* message, const char* prompt);
int16_t  ask_continue(const char* title, const char* message);
int16_t  ask_retry(const char* title, const char* message);
int16_t  ask_yes_no(const char* title, const char* message);
int16_t  wait_enter_or_escape();
int16_t  wait_yes_no();
void     flush_keyboard();

// No window open and no screen saved, as a fresh start of the program has it (reset_toolkit_state).
void     reset_window_state();
