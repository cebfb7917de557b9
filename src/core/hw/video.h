// The video BIOS's mode services: set and read the mode, choose the text buffer.
#pragma once

#include <stdint.h>

void     set_mode(uint8_t mode);
uint8_t  get_mode();
// The text buffer the program writes (B800h or B000h) and the BIOS's display page 0.
void     select_text_buffer(uint16_t segment);
