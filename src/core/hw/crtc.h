// CRT controller access, the extended-register lock, the refresh code, timing registers and the
// entry working set.
#pragma once

#include <stdint.h>
#include "records/config_block.h"

extern const uint8_t timing_register_list[16];

uint16_t crtc_base();
uint8_t  crtc_read(uint8_t index);
void     crtc_write(uint8_t index, uint8_t value);
void     crtc_update(uint8_t index, uint8_t keep_mask, uint8_t set_bits);
void     extended_enable();
void     extended_disable();
void     set_refresh_code(uint8_t code);
void     write_timing_registers(const TimingEntry& entry);
void     read_timing_registers(TimingEntry& entry);
void     enable_engine_access();
void     select_bank(uint8_t bank);

// Entry working set.
struct EntryWorkingSet {
    uint8_t current_entry;
    uint8_t refresh_index;
    uint8_t polarity;
    TimingEntry save_area;
};
extern EntryWorkingSet working_set;
// The working set as a fresh start has it: no current entry.
void reset_working_set();
void select_entry(uint8_t index);
void save_entry();
void restore_entry();
void apply_polarity(uint8_t polarity);
