// Board identification: the board BIOS's query and the board's name in the video ROM.
#include "hw/board.h"

#include "hw/platform.h"
#include "records/run_state.h"

namespace {

const char board_search_text[] = " Orvanta GX ";
constexpr uint16_t SEARCH_LENGTH = sizeof board_search_text - 1;   // 12
constexpr uint16_t ROM_SEARCH_SIZE = 4096;
// The query's text is read at most this far: a BIOS whose text is not terminated cannot make the
// program walk the whole segment.
constexpr uint16_t QUERY_TEXT_LIMIT = 512;

bool is_separator(uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

void board_query() {
    Regs r;
    r.ax = 0x1DAA;
    r.bx = 0xFDEC;
    video_bios(r);
    run_state.memory_mb = r.al() & 0x07;
    run_state.board_flags = r.ah();
    run_state.bus = (r.ah() >> 4) & 1;
    run_state.dac_type = r.ah() & 0x0F;

    // The fifth blank-separated word of the text at SI:DI is the ROM version. A longer word keeps
    // its first nine characters.
    char* version = run_state.bios_version;
    version[0] = 0;
    uint8_t word = 0;       // words begun so far
    uint8_t length = 0;
    bool in_word = false;
    for (uint16_t i = 0; i < QUERY_TEXT_LIMIT; ++i) {
        uint8_t c = far_read(r.si, static_cast<uint16_t>(r.di + i));
        if (c == 0) break;
        if (is_separator(c)) {
            if (in_word && word == 5) break;
            in_word = false;
            continue;
        }
        if (!in_word) {
            in_word = true;
            ++word;
        }
        if (word == 5 && length < sizeof run_state.bios_version - 1) version[length++] = static_cast<char>(c);
    }
    version[length] = 0;
}

bool find_board() {
    for (uint16_t k = 0; k <= ROM_SEARCH_SIZE - SEARCH_LENGTH; ++k) {
        if (video_rom_read(k) != static_cast<uint8_t>(board_search_text[0])) continue;
        uint16_t n = 1;
        while (n < SEARCH_LENGTH &&
               video_rom_read(static_cast<uint16_t>(k + n)) == static_cast<uint8_t>(board_search_text[n]))
            ++n;
        if (n == SEARCH_LENGTH) return true;
    }
    return (run_state.board_flags & 0x02) != 0;
}

const char* memory_name(uint16_t memory_mb) {
    switch (memory_mb) {
    case 1: return "1M";
    case 2: return "2M";
    case 4: return "4M";
    default: return "?";
    }
}

const char* board_name(uint16_t bus) { return bus == 1 ? "Orvanta GX PCI " : "Orvanta GX VLB "; }

const char* bus_name(uint16_t bus) { return bus == 1 ? "PCI" : "VESA Local Bus"; }

const char* dac_name(uint16_t dac_type) {
    static const char* const names[6] = {"Normal", "Sierra", "Quillon", "BT 485", "STG 1700", "STG 1702"};
    return dac_type < 6 ? names[dac_type] : "Unknown";
}
