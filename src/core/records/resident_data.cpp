// The resident part's data with its load-time contents. A program started from its file has the
// configuration block replaced by the file's bytes before it runs; these contents keep a program that
// was not loaded from a file sane (a new-file block, the mode map, no current entry).
#include "records/resident_data.h"

#include "records/mode_map_list.h"

#define OGX_MODE_MAP_BYTES(number, entry) \
    static_cast<uint8_t>((number) & 0xFF), static_cast<uint8_t>((number) >> 8), static_cast<uint8_t>(entry),

constinit ResidentData resident = {
    // timing register list
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x09, 0x10, 0x11, 0x15, 0x16, 0x5D, 0x5E, 0xFF},
    {},
    // configuration block, new-file state
    {
        {},                          // 22 all-zero timing entries
        0x08,                        // config_flags: colour
        0,                           // monitor_index
        {0x35, 0x9C, 0x65, 0x00},    // memory clock word, 55 MHz
        {0x35, 0x9C, 0x65, 0x00},
        {0x35, 0x9C, 0x65, 0x00},
        {},
        0x24,
        0x21,                        // checksum as a new file stores it
        {0x35, 0x9C, 0x65, 0x00},
    },
    // mode map
    {OGX_MODE_MAP_RECORDS(OGX_MODE_MAP_BYTES) 0xFF, 0xFF},
    {0, 0, 0, 0},                    // saved previous handler
    0xFF,                            // current entry: none
    {},
    {                                // hook code, assembled from resident/hook.asm
#include "hook_code.inc"
    },
    {'O', 'r', 'v', 'a', 'n', 't', 'a', ' ', 'G', 'X', ' ', 'C', 'U', 'S', 'T', 'O', 'M', ' ',
     'M', 'O', 'N', 'I', 'T', 'O', 'R'},
    {25, 0},
    {0, 0},
};

#undef OGX_MODE_MAP_BYTES

TimingEntry& timing_entry(uint8_t mode) {
    // A mode index past the table gets a scratch entry, so a stray write never lands in a real one.
    static TimingEntry scratch;
    if (mode < TIMING_ENTRY_COUNT) return config_block().entries[mode];
    scratch = TimingEntry{};
    return scratch;
}
