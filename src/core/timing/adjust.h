// Timing selection and the centering adjustment: set a mode with a chosen timing and polarity,
// move its sync pulses and totals with the keys, and keep the result in the mode's timing entry.
#pragma once

#include <stdint.h>

// Set by the centering utility: draws the test pattern of a mode into the mode that is set.
extern void (*draw_pattern_plug)(uint8_t mode);
// Set by the centering utility: called after a timing entry changed, so that a video hook that
// reads the entries where the program was loaded sees the change at the next mode set.
extern void (*entries_changed_plug)();

// The adjustment values, valid from load_adjustment until adjust_timing returns.
struct Adjustment {
    uint16_t h_total;
    uint16_t h_display_end;
    uint16_t h_blank_start;
    uint8_t  h_blank_end;        // bits 0-5 used
    uint16_t h_retrace_start;
    uint16_t h_retrace_end;
    uint16_t h_blank_limit;
    uint16_t v_total;
    uint16_t v_retrace_start;
    uint16_t v_retrace_end;
    uint16_t v_blank_start;
    uint8_t  v_blank_end;
    uint16_t v_blank_limit;
    int8_t   h_offset;           // -8 to 8
    int8_t   v_offset;           // -16 to 16
};
extern Adjustment adjustment;

// Scan codes the adjustment acts on.
constexpr uint8_t SCAN_ESC = 0x01, SCAN_ENTER = 0x1C, SCAN_UP = 0x48, SCAN_PGUP = 0x49, SCAN_LEFT = 0x4B,
                  SCAN_RIGHT = 0x4D, SCAN_DOWN = 0x50, SCAN_PGDN = 0x51, SCAN_INSERT = 0x52, SCAN_DELETE = 0x53;

// Mode 0-18 with its set-mode call, timing choice, polarity 0-3. True when the user saved.
bool select_timing(uint8_t mode, uint8_t choice, uint8_t polarity);
// Key loop on the current entry, whose mode is set and shown. True when the user saved.
bool adjust_timing();
void load_adjustment();
void store_adjustment();
// One key of the adjustment (its scan code); false when the key was an arrow that could not move.
bool adjustment_key(uint8_t scan);
