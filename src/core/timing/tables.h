// Display modes, timing choices, the mode map, the refresh table, the monitor database and the
// texts of the configured-modes report.
#pragma once

#include <stdint.h>
#include "records/config_block.h"
#include "records/resident_data.h"

constexpr uint8_t MODE_COUNT = 22;
constexpr uint8_t SELECTABLE_MODE_COUNT = 19;
constexpr uint8_t MONITOR_COUNT = 28;
constexpr uint8_t CUSTOM_MONITOR = 27;
constexpr uint8_t REPORT_ALL_MONITOR = 28;     // lists every mode in the report
constexpr uint8_t TIMING_CLASS_COUNT = 15;
constexpr uint8_t RESOLUTION_COUNT = 6;        // 640x480 ... 1600x1200

struct DisplayMode {
    uint16_t width, height;
    const char* colours;        // "16", "256", "65K", "16M"
    uint8_t resolution;         // 0 = 640x480 ... 5 = 1600x1200
    uint16_t set_ax, set_bx;    // set-mode call; set_ax 0 = none
};
extern const DisplayMode display_modes[MODE_COUNT];

struct TimingChoice {
    const char* label;
    const char* help;
    uint8_t refresh_code;
    uint8_t default_polarity;
    const char* report_name;
    const int8_t* monitors;     // compatible monitors, ended by -1
};
// Choices of the resolution of mode index m (0-18); count receives 6, 7, 6, 3 or 3.
const TimingChoice* timing_choices(uint8_t mode, uint8_t* count);

struct ModeMapRecord { uint16_t mode; uint8_t index; };
extern const ModeMapRecord mode_map[MODE_MAP_RECORDS];
// Mode index of the first record with that BIOS mode number, or -1.
int mode_for_bios_number(uint16_t mode_number);
// The mode map as the resident data stores it (3 bytes a record, 0xFFFF at the end).
void mode_map_store(uint8_t out[MODE_MAP_RECORDS * 3 + 2]);

struct RefreshCell { uint8_t choice, polarity; };
RefreshCell refresh_cell(uint8_t timing_class, uint8_t mode);
// flags byte for a cell: choice, listed, polarity in bits 6-7.
uint8_t refresh_cell_flags(RefreshCell cell);

struct MonitorRecord {
    char label[20];             // 19 characters; the first is the mark (blank or 0xFB)
    uint8_t timing_class;
    const char* help;
    const char* const* info;    // information lines, ended by nullptr
};
extern MonitorRecord monitor_database[MONITOR_COUNT];
// The record of a monitor number; a number past the database (a damaged program file) reads as
// monitor 0, so a stored index is never used to reach outside the table.
MonitorRecord& monitor_record(uint8_t index);
extern const char* const monitor_report_name[MONITOR_COUNT + 1];
extern const uint8_t monitor_report_count[MONITOR_COUNT + 1];

// "\n   640  x  480  x  16      ->" ...; nullptr for mode 12.
const char* report_prefix(uint8_t mode);
extern const char* const polarity_report_text[4];   // "(+/+)" ...
extern const char* const polarity_text[4];          // "+/+" ...

