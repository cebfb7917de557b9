// What the run needs to know about the machine and the board, filled at start.
#pragma once

#include <stdint.h>

struct MenuItem;

struct RunState {
    uint16_t start_mode = 0;
    uint8_t  start_flags = 0;
    uint16_t memory_mb = 0;
    uint16_t bus = 0;             // 0 VESA Local Bus, 1 PCI
    uint16_t dac_type = 0;
    uint8_t  board_flags = 0;
    char     bios_version[10] = {};
    uint16_t text_segment = 0xB800;
    char     program_path[80] = {};
    uint16_t config_changed = 0;
    uint8_t  state_flags = 0;     // bit 6: resident copy removed at start; bit 5: custom timings saved
    MenuItem* custom_mode_list = nullptr;    // centering utility list chosen by memory size
    uint8_t  custom_height_reduction = 0;
    MenuItem* diagnostics_list = nullptr;    // diagnostics test list chosen at start
};

extern RunState run_state;

constexpr uint8_t STATE_CUSTOM_SAVED = 0x20;
constexpr uint8_t STATE_RESIDENT_REMOVED = 0x40;
