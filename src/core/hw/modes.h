// Text mode setting and the colour / monochrome switches.
#pragma once

#include <stdint.h>

void set_mode_with_equipment(uint8_t mode);
bool probe_other_adapter(uint16_t port);
void switch_to_colour();
void switch_to_mono();
void set_text_mode(uint8_t config_flags);
void switch_and_set_text_mode(uint8_t config_flags);
