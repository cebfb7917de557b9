// The resident part of the program: the first bytes of its load image. The timing register list
// and the configuration block are read where they lie, in the running program as in a resident copy.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include "records/config_block.h"
#include "records/mode_map_list.h"

constexpr uint16_t RESIDENT_HEAD_SIZE = 32;        // the block lies 32 bytes into the load image
// Records of the mode map, counted off its list.
#define OGX_MODE_MAP_COUNT_ONE(number, entry) +1
constexpr uint16_t MODE_MAP_RECORDS = 0 OGX_MODE_MAP_RECORDS(OGX_MODE_MAP_COUNT_ONE);
#undef OGX_MODE_MAP_COUNT_ONE
// The signature text lies this far after the hook's first instruction, in every build: an installed
// copy is found by reading there from the INT 10h vector.
constexpr uint16_t RESIDENT_HOOK_SIZE = 0x12F;

struct ResidentData {
    uint8_t timing_register_list[16];  // 15 CRTC indices and 0xFF
    uint8_t head_reserved[16];
    ConfigBlock config;
    uint8_t mode_map[MODE_MAP_RECORDS * 3 + 2];   // 16-bit mode (low first), 8-bit entry; 0xFFFF ends
    uint8_t saved_previous_handler[4];            // offset, segment
    uint8_t current_entry;                        // 0xFF = none
    uint8_t hook_align[4];
    uint8_t hook_code[RESIDENT_HOOK_SIZE];        // the video hook and its register operations
    char signature_text[25];                      // "Orvanta GX CUSTOM MONITOR"
    uint8_t signature_length[2];                  // 25
    uint8_t signature_psp[2];                     // PSP segment of the copy
};

static_assert(offsetof(ResidentData, hook_code) == 992, "hook entry within the resident part");
static_assert(offsetof(ResidentData, signature_text) == offsetof(ResidentData, hook_code) + RESIDENT_HOOK_SIZE,
              "signature distance from the hook entry");
static_assert(sizeof(ResidentData) == 1324, "resident part: 99 paragraphs with the program prefix");

extern ResidentData resident;

inline ConfigBlock& config_block() { return resident.config; }
// The timing entry of a mode index; an index past the table gets a scratch entry.
TimingEntry& timing_entry(uint8_t mode);
