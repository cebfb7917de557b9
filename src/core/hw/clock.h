// The memory clock: clock word table, lookup, report and serial programming.
#pragma once

#include <stdint.h>

constexpr uint8_t CLOCK_ROWS = 46;
extern const uint8_t clock_word_table[CLOCK_ROWS * 5 + 1];

bool    find_clock_word(uint16_t mhz);     // low 8 bits are the key
uint8_t clock_speed();                     // 255 when no row matches
void    program_memory_clock();
void    send_clock_word(uint32_t word);
