// The resident part of the program: the first bytes of its load image. The timing register list
// and the configuration block are read where they lie, in the running program as in a resident copy.
#pragma once

#include <stdint.h>
#include "config/config_block.h"

constexpr uint16_t RESIDENT_HEAD_SIZE = 32;        // the block lies 32 bytes into the load image
constexpr uint16_t MODE_MAP_RECORDS = 59;

struct ResidentData {
    uint8_t timing_register_list[16];  // 15 CRTC indices and 0xFF
    uint8_t head_reserved[16];
    ConfigBlock config;
    uint8_t mode_map[MODE_MAP_RECORDS * 3 + 2];   // 16-bit mode (low first), 8-bit entry; 0xFFFF ends
    uint8_t saved_previous_handler[4];            // offset, segment
    uint8_t current_entry;                        // 0xFF = none
    char signature_text[25];                      // "Orvanta GX CUSTOM MONITOR"
    uint8_t signature_length[2];                  // 25
    uint8_t signature_psp[2];                     // PSP segment of the copy
};

extern ResidentData resident;

inline ConfigBlock& config_block() { return resident.config; }
