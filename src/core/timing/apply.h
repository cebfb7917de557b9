// Operations that change timing entries.
#pragma once

#include <stdint.h>

void apply_timing_class(uint8_t timing_class);
// On the current entry of the working set (hw/crtc.h).
void set_entry_choice(uint8_t choice);
