// The configuration block in its new-file state, and the little-endian clock words.
#include "records/config_block.h"

namespace {
constexpr uint32_t NEW_FILE_CLOCK_WORD = 0x00659C35;   // 55 MHz
}

void config_new_block(ConfigBlock& block) {
    uint8_t* bytes = block.bytes();
    for (uint16_t i = 0; i < CONFIG_BLOCK_SIZE; ++i) bytes[i] = 0;
    block.config_flags = CONFIG_COLOUR;
    block.monitor_index = 0;
    clock_word_store(block.clock_word, NEW_FILE_CLOCK_WORD);
    clock_word_store(block.clock_word_2, NEW_FILE_CLOCK_WORD);
    clock_word_store(block.clock_word_3, NEW_FILE_CLOCK_WORD);
    block.reserved_766 = 0x24;
    // The stored checksum of a new file deliberately does not match its bytes (they call for 0x56):
    // the first start finds the mismatch and applies the configured monitor.
    block.checksum = 0x21;
    clock_word_store(block.tail, NEW_FILE_CLOCK_WORD);
}

uint32_t clock_word_value(const uint8_t word[4]) {
    return static_cast<uint32_t>(word[0]) | (static_cast<uint32_t>(word[1]) << 8) |
           (static_cast<uint32_t>(word[2]) << 16) | (static_cast<uint32_t>(word[3]) << 24);
}

void clock_word_store(uint8_t word[4], uint32_t value) {
    word[0] = static_cast<uint8_t>(value);
    word[1] = static_cast<uint8_t>(value >> 8);
    word[2] = static_cast<uint8_t>(value >> 16);
    word[3] = static_cast<uint8_t>(value >> 24);
}
