// Board identification: the BIOS query and the board's name in the video ROM.
#pragma once

#include <stdint.h>

void board_query();        // fills memory_mb, bus, dac_type, board_flags, bios_version of run_state
bool find_board();

const char* memory_name(uint16_t memory_mb);   // "1M", "2M", "4M"; "?" otherwise
const char* board_name(uint16_t bus);          // "Orvanta GX VLB " / "Orvanta GX PCI "
const char* bus_name(uint16_t bus);            // "VESA Local Bus" / "PCI"
const char* dac_name(uint16_t dac_type);       // "Normal" ... "STG 1702"; "Unknown" otherwise
