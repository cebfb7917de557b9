// The memory clock: the table from MHz to the clock synthesizer's programming word, the configured
// word in the configuration block, and the serial programming through CRTC register 0x42.
//
// Word format (ICD2061A-style): bits 21-23 register (3 = memory clock), bits 17-20 VCO range,
// bits 10-16 P - 3, bits 7-9 post-divider exponent M, bits 0-6 Q - 2;
// output = 2 x 14.31818 MHz x P / Q / 2^M.
#include "hw/clock.h"

#include "hw/crtc.h"
#include "hw/platform.h"
#include "records/resident_data.h"

#define OGX_CLOCK_ROW(mhz, word)                                                               \
    mhz, static_cast<uint8_t>((word) & 0xFF), static_cast<uint8_t>(((word) >> 8) & 0xFF),      \
        static_cast<uint8_t>(((word) >> 16) & 0xFF), 0x00,

// The 46 MHz row keeps the word that stored files carry, 0x71E82D, although that word programs
// about 76 MHz (P = 125, Q = 47, M = 0); every other row programs its own MHz within 0.3 MHz.
const uint8_t clock_word_table[CLOCK_ROWS * 5 + 1] = {
    OGX_CLOCK_ROW(30, 0x67C4B5) OGX_CLOCK_ROW(31, 0x6948A5) OGX_CLOCK_ROW(32, 0x6BECB6)
    OGX_CLOCK_ROW(33, 0x6BA8AD) OGX_CLOCK_ROW(34, 0x6DF8B4) OGX_CLOCK_ROW(35, 0x6DCCAE)
    OGX_CLOCK_ROW(36, 0x6D60A2) OGX_CLOCK_ROW(37, 0x6FFCB0) OGX_CLOCK_ROW(38, 0x71F4AE)
    OGX_CLOCK_ROW(39, 0x71C0A8) OGX_CLOCK_ROW(40, 0x711898) OGX_CLOCK_ROW(41, 0x73CCA7)
    OGX_CLOCK_ROW(42, 0x75B4A4) OGX_CLOCK_ROW(43, 0x75FCA9) OGX_CLOCK_ROW(44, 0x751095)
    OGX_CLOCK_ROW(45, 0x75889E) OGX_CLOCK_ROW(46, 0x71E82D) OGX_CLOCK_ROW(47, 0x775899)
    OGX_CLOCK_ROW(48, 0x77889C) OGX_CLOCK_ROW(49, 0x77AC9E) OGX_CLOCK_ROW(50, 0x61D843)
    OGX_CLOCK_ROW(51, 0x63CC40) OGX_CLOCK_ROW(52, 0x63B83C) OGX_CLOCK_ROW(53, 0x65FC44)
    OGX_CLOCK_ROW(54, 0x659C36) OGX_CLOCK_ROW(55, 0x659C35) OGX_CLOCK_ROW(56, 0x659433)
    OGX_CLOCK_ROW(57, 0x65FC3F) OGX_CLOCK_ROW(58, 0x65EC3C) OGX_CLOCK_ROW(59, 0x67DC39)
    OGX_CLOCK_ROW(60, 0x67902F) OGX_CLOCK_ROW(61, 0x69A831) OGX_CLOCK_ROW(62, 0x69EC38)
    OGX_CLOCK_ROW(63, 0x69F438) OGX_CLOCK_ROW(64, 0x691C1F) OGX_CLOCK_ROW(65, 0x6BA02D)
    OGX_CLOCK_ROW(66, 0x6B942B) OGX_CLOCK_ROW(67, 0x6DC02F) OGX_CLOCK_ROW(68, 0x6D8428)
    OGX_CLOCK_ROW(69, 0x6DC42E) OGX_CLOCK_ROW(70, 0x6D241D) OGX_CLOCK_ROW(71, 0x6D6423)
    OGX_CLOCK_ROW(72, 0x6DD82E) OGX_CLOCK_ROW(73, 0x6DC02B) OGX_CLOCK_ROW(74, 0x6FBC2A)
    OGX_CLOCK_ROW(75, 0x6FEC2E)
    0xFF,
};

#undef OGX_CLOCK_ROW

bool find_clock_word(uint16_t mhz) {
    uint8_t key = static_cast<uint8_t>(mhz & 0xFF);
    for (const uint8_t* row = clock_word_table; row[0] != 0xFF; row += 5) {
        if (row[0] != key) continue;
        uint8_t* word = config_block().clock_word;
        for (uint8_t i = 0; i < 4; ++i) word[i] = row[1 + i];
        return true;
    }
    return false;
}

uint8_t clock_speed() {
    const uint8_t* word = config_block().clock_word;
    for (const uint8_t* row = clock_word_table; row[0] != 0xFF; row += 5)
        if (row[1] == word[0] && row[2] == word[1] && row[3] == word[2] && row[4] == word[3])
            return row[0];
    return 255;
}

void program_memory_clock() {
    extended_enable();
    uint8_t misc = port_in(0x3CC);
    port_out(0x3C2, static_cast<uint8_t>(misc | 0x0C));   // clock select 3: lines follow CR42
    uint8_t cr42 = crtc_read(0x42);
    crtc_write(0x42, 0x03);
    send_clock_word(clock_word_value(config_block().clock_word) & 0x00FFFFFF);
    crtc_write(0x42, cr42);
    port_out(0x3C2, misc);
    extended_disable();
}

// Every step is one write to CR42: bit 0 is the synthesizer's clock input, bit 1 its data input.
void send_clock_word(uint32_t word) {
    uint16_t interrupts = interrupts_disable();
    crtc_write(0x42, 0);
    crtc_write(0x42, 2);
    for (uint8_t i = 0; i < 6; ++i) {           // preamble
        crtc_write(0x42, 3);
        crtc_write(0x42, 2);
    }
    static const uint8_t start_bit[4] = {0, 1, 0, 1};
    static const uint8_t one_bit[4] = {1, 0, 2, 3};
    static const uint8_t zero_bit[4] = {3, 2, 0, 1};
    for (uint8_t v : start_bit) crtc_write(0x42, v);
    for (uint8_t bit = 0; bit < 24; ++bit) {
        const uint8_t* steps = ((word >> bit) & 1) ? one_bit : zero_bit;
        for (uint8_t i = 0; i < 4; ++i) crtc_write(0x42, steps[i]);
    }
    crtc_write(0x42, 3);                        // stop
    crtc_write(0x42, 2);
    crtc_write(0x42, 3);
    interrupts_restore(interrupts);
}
