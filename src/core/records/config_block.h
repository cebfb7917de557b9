// The 772-byte configuration block and its 20-byte timing entries (stored formats).
#pragma once

#include <stdint.h>

constexpr uint16_t TIMING_ENTRY_SIZE = 20;
constexpr uint16_t TIMING_ENTRY_COUNT = 22;
constexpr uint16_t CONFIG_BLOCK_SIZE = 772;
constexpr uint16_t CONFIG_BACKUP_SIZE = 768;     // the block without its last four bytes
constexpr uint16_t CONFIG_CHECKSUM_SPAN = 454;   // bytes 0-453 are summed

// flags bits
constexpr uint8_t ENTRY_CHOICE_MASK = 0x07;
constexpr uint8_t ENTRY_CUSTOM_REGISTERS = 0x08;
constexpr uint8_t ENTRY_LISTED = 0x10;
constexpr uint8_t ENTRY_POLARITY_SHIFT = 6;

struct TimingEntry {
    uint8_t flags;
    uint8_t refresh_code;
    uint8_t reserved[3];
    uint8_t registers[15];   // in the order of the timing register list

    uint8_t choice() const { return flags & ENTRY_CHOICE_MASK; }
    uint8_t polarity() const { return static_cast<uint8_t>(flags >> ENTRY_POLARITY_SHIFT); }
    bool custom_registers() const { return (flags & ENTRY_CUSTOM_REGISTERS) != 0; }
    bool listed() const { return (flags & ENTRY_LISTED) != 0; }
};
static_assert(sizeof(TimingEntry) == TIMING_ENTRY_SIZE, "timing entry is a stored format");

// config_flags bits
constexpr uint8_t CONFIG_COLOUR = 0x08;
constexpr uint8_t CONFIG_MEMORY_MASK = 0x70;
constexpr uint8_t CONFIG_MCLK_SET = 0x80;

struct ConfigBlock {
    TimingEntry entries[TIMING_ENTRY_COUNT];   // 0
    uint8_t config_flags;                      // 440
    uint8_t monitor_index;                     // 441
    uint8_t clock_word[4];                     // 442, little-endian
    uint8_t clock_word_2[4];                   // 446, not used
    uint8_t clock_word_3[4];                   // 450, not used
    uint8_t reserved[312];                     // 454
    uint8_t reserved_766;                      // 766
    uint8_t checksum;                          // 767
    uint8_t tail[4];                           // 768, neither read nor changed

    uint8_t* bytes() { return reinterpret_cast<uint8_t*>(this); }
    const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(this); }
};
static_assert(sizeof(ConfigBlock) == CONFIG_BLOCK_SIZE, "configuration block is a stored format");

// The block as a new program file holds it.
void config_new_block(ConfigBlock& block);

uint32_t clock_word_value(const uint8_t word[4]);
void     clock_word_store(uint8_t word[4], uint32_t value);
