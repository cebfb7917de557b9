// Screen text output, cell access, video BIOS wrappers and the status line.
#pragma once

#include <stdint.h>

#include "hw/video.h"

// Attribute bytes: background in the high nibble, foreground in the low, the layout open_window
// builds.
constexpr uint8_t ATTR_NORMAL = 0x1E;
constexpr uint8_t ATTR_HIGHLIGHT = 0x70;
constexpr uint8_t ATTR_BANNER = 0x1F;

extern char     status_text[19];       // "[00:00:00]<   0K >"
// Nonzero sends put_text through the video BIOS instead of the text segment.
extern uint16_t bios_output;
extern uint32_t last_time_shown;
extern uint16_t last_memory_shown;

// The first_line and last_line fields are the cursor shape's scan lines, as read by
// get_cursor_state and passed to set_cursor_shape.
struct CursorState { uint8_t row, column, first_line, last_line; };

// A count of 0 writes the whole text; a longer count pads with spaces. Returns 0.
uint16_t put_text(uint16_t row, uint16_t column, uint8_t attribute, const char* text, uint16_t count);
void     put_text_keep_attr(uint16_t column, uint16_t row, const char* text);
void     put_char_keep_attr(uint16_t column, uint16_t row, uint8_t character);
void     show_banner_centred(uint16_t row, const char* text);
void     show_banner_left(uint16_t row, const char* text, uint8_t attribute);
void     update_status_line();

void     put_cell(uint16_t column, uint16_t row, uint16_t cell);
uint16_t get_cell(uint16_t column, uint16_t row);
// Only the high byte of cell is used, as the new attribute.
void     put_attr(uint16_t column, uint16_t row, uint16_t cell);

void     set_cursor(uint8_t row, uint8_t column);
void     get_cursor(uint8_t* row, uint8_t* column);
void     get_cursor_state(CursorState* state);
void     set_cursor_shape(uint8_t first, uint8_t last);
void     set_cursor_shape_word(uint16_t shape);
void     hide_cursor();
void     set_line_cursor();
void     beep();
// Returns -1 for a rectangle outside 80 x 25 or with reversed corners, and 0 otherwise.
int16_t  scroll_region(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t lines,
                       uint8_t attribute);
