// The timing model's tables: display modes, timing choices, the mode map, the refresh table and the
// monitor database with its information lines and report texts.
#include "timing/tables.h"

#include <string_view>

#include "records/resident_data.h"
#include "records/mode_map_list.h"

// ---- Display modes ---------------------------------------------------------------------------------
constexpr DisplayMode display_modes[MODE_COUNT] = {
    {640, 480, "16", 0, 0x0012, 0x0000},
    {640, 480, "256", 0, 0x4F02, 0x0101},
    {640, 480, "65K", 0, 0x4F02, 0x0111},
    {640, 480, "16M", 0, 0x4F02, 0x0112},
    {800, 600, "16", 1, 0x4F02, 0x0102},
    {800, 600, "256", 1, 0x4F02, 0x0103},
    {800, 600, "65K", 1, 0x4F02, 0x0114},
    {800, 600, "16M", 1, 0x4F02, 0x0115},
    {1024, 768, "16", 2, 0x4F02, 0x0104},
    {1024, 768, "256", 2, 0x4F02, 0x0105},
    {1024, 768, "65K", 2, 0x4F02, 0x0117},
    {1024, 768, "16M", 2, 0x4F02, 0x0118},
    {1152, 864, "16", 3, 0x0000, 0x0000},
    {1152, 864, "256", 3, 0x4F02, 0x0207},
    {1152, 864, "65K", 3, 0x4F02, 0x020A},
    {1152, 864, "16M", 3, 0x4F02, 0x020B},
    {1280, 1024, "16", 4, 0x4F02, 0x0106},
    {1280, 1024, "256", 4, 0x4F02, 0x0107},
    {1280, 1024, "65K", 4, 0x4F02, 0x011A},
    {1600, 1200, "16", 5, 0x0000, 0x0000},
    {1600, 1200, "256", 5, 0x0000, 0x0000},
    {1600, 1200, "65K", 5, 0x0000, 0x0000},
};

// ---- Timing choices ----------------------------------------------------------------------------------
namespace {

// Each list holds monitor_database indexes and ends at -1. no_monitors is the terminator alone,
// which means no monitor is listed for that timing.
const int8_t no_monitors[] = {-1};
// This list and the next hold the same seven indexes in a different order.
const int8_t mon_640_0[] = {0, 2, 4, 6, 13, 8, 11, -1};
const int8_t mon_640_1[] = {0, 2, 4, 6, 8, 13, 11, -1};
// Names a single record, index 24 of monitor_database.
const int8_t mon_640_2[] = {24, -1};
const int8_t mon_6_8_13_9_11[] = {6, 8, 13, 9, 11, -1};
// Shared by the first two 800x600 choices. The 640x480 and 800x600 rows at 90 Hz and 75 Hz share
// mon_6_8_13_9_11 in the same way.
const int8_t mon_800_01[] = {0, 19, 4, 6, 8, 13, 11, 21, -1};
const int8_t mon_8_9_14[] = {8, 9, 14, -1};
const int8_t mon_15_14[] = {15, 14, -1};
const int8_t mon_8_14_16[] = {8, 14, 16, -1};
const int8_t mon_8_9[] = {8, 9, -1};
const int8_t mon_9[] = {9, -1};

// A choice's place in its array is the choice number that refresh cells and entry flags carry. The
// third value is what apply_timing_class and set_entry_choice copy into entry.refresh_code. This
// resolution offers six choices, numbered 0 to 5.
const TimingChoice choices_640x480[] = {
    {" 31.5 KHz    60.0 Hz      no ", " Select 31.5 KHz / 60.0 Hz ", 0x8, 3, " 31.5 KHz / 60.0 Hz ", mon_640_0},
    {" 37.8 KHz    72.0 Hz      no ", " Select 37.8 KHz / 72.0 Hz ", 0x0, 3, " 37.8 KHz / 72.0 Hz ", mon_640_1},
    {" 37.5 KHz    75.0 Hz      no ", " Select 37.5 KHz / 75.0 Hz ", 0x2, 3, " 37.5 KHz / 75.0 Hz ", mon_640_2},
    {" 48.1 KHz    90.0 Hz      no ", " Select 48.1 KHz / 90.0 Hz ", 0x4, 3, " 48.1 KHz / 90.0 Hz ", mon_6_8_13_9_11},
    {" 56.5 KHz   100.0 Hz      no ", " Select 56.5 KHz / 100.0 Hz ", 0xD, 3, " 56.5 KHz / 100.0 Hz", no_monitors},
    {" 64.4 KHz   120.0 Hz      no ", " Select 64.4 KHz / 120.0 Hz ", 0xE, 3, " 64.4 KHz / 120.0 Hz", no_monitors},
};
// Seven choices, numbered 0 to 6. Refresh class 14 picks choice 6 here through MM(6).
const TimingChoice choices_800x600[] = {
    {" 35.4 KHz    56.0 Hz      no ", " Select 35.4 KHz / 56.0 Hz ", 0x8, 3, " 35.4 KHz / 56.0 Hz ", mon_800_01},
    {" 37.9 KHz    60.0 Hz      no ", " Select 37.9 KHz / 60.0 Hz ", 0x0, 0, " 37.9 KHz / 60.0 Hz ", mon_800_01},
    {" 48.1 KHz    72.0 Hz      no ", " Select 48.1 KHz / 72.0 Hz ", 0x1, 0, " 48.1 KHz / 72.0 Hz ", mon_6_8_13_9_11},
    {" 46.8 KHz    75.0 Hz      no ", " Select 46.8 KHz / 75.0 Hz ", 0x2, 0, " 46.8 KHz / 75.0 Hz ", mon_6_8_13_9_11},
    {" 56.8 KHz    90.0 Hz      no ", " Select 56.8 KHz / 90.0 Hz ", 0x4, 0, " 56.8 KHz / 90.0 Hz ", mon_8_9_14},
    {" 64.4 KHz   100.0 Hz      no ", " Select 64.4 KHz / 100.0 Hz ", 0xD, 3, " 64.4 KHz / 100.0 Hz", no_monitors},
    {" 75.8 KHz   120.0 Hz      no ", " Select 75.8 KHz / 120.0 Hz ", 0xE, 3, " 75.8 KHz / 120.0 Hz", no_monitors},
};
// Six choices, 0 to 5. Class 14 picks 5 for most 1024x768 modes and 4 for the 16M mode.
const TimingChoice choices_1024x768[] = {
    {" 48.3 KHz    60.0 Hz      no ", " Select 48.3 KHz / 60.0 Hz ", 0x6, 3, " 48.9 KHz / 60.0 Hz ", mon_6_8_13_9_11},
    {" 56.5 KHz    70.0 Hz      no ", " Select 56.5 KHz / 70.0 Hz ", 0x3, 3, " 56.5 KHz / 70.0 Hz ", mon_8_9_14},
    {" 58.1 KHz    72.0 Hz      no ", " Select 58.1 KHz / 72.0 Hz ", 0x7, 0, " 58.1 KHz / 72.0 Hz ", mon_15_14},
    {" 60.0 KHz    75.0 Hz      no ", " Select 60.0 KHz / 75.0 Hz ", 0x2, 0, " 60.0 KHz / 75.0 Hz ", mon_8_14_16},
    {" 64.0 KHz    80.0 Hz      no ", " Select 64.0 KHz / 80.0 Hz ", 0xD, 0, " 64.4 KHz / 80.0 Hz ", mon_8_9},
    {" 81.5 Khz   100.0 Hz      no ", " Select 81.5 KHz / 100.0 Hz ", 0xE, 0, " 81.5 KHz / 100.0 Hz", no_monitors},
};
// Only three choices, 0 to 2. The class rows never pick more than 2 for 1152x864.
const TimingChoice choices_1152x864[] = {
    {" 56.5 KHz    60.0 Hz      no ", " Select 56.5 KHz / 60.0 Hz ", 0x0, 0, " 56.8 KHz / 60.3 Hz ", mon_8_9},
    {" 64.4 KHz    70.0 Hz      no ", " Select 64.4 KHz / 70.0 Hz ", 0xD, 0, " 64.4 KHz / 70.0 Hz ", mon_8_9},
    {" 71.5 KHz    75.0 Hz      no ", " Select 71.5 KHz / 75.0 Hz ", 0x2, 0, " 71.5 KHz / 75.0 Hz ", mon_8_9},
};
// Three choices, 0 to 2. This is the last resolution that has a list.
const TimingChoice choices_1280x1024[] = {
    {" 64.0 KHz    60.0 Hz      no ", " Select 64.0 KHz / 60.0 Hz ", 0x7, 0, " 64.0 KHz / 60.0 Hz ", mon_8_9},
    {" 76.8 KHz    72.0 Hz      no ", " Select 76.8 KHz / 72.0 Hz ", 0x4, 0, " 76.8 KHz / 72.0 Hz ", mon_9},
    {" 79.9 KHz    75.0 Hz      no ", " Select 79.9 KHz / 75.0 Hz ", 0x2, 0, " 79.9 KHz / 75.0 Hz ", mon_9},
};

// The count is worked out by sizeof in the table below, so adding a row to a choices array updates
// it without further edits.
struct ChoiceList { const TimingChoice* choices; uint8_t count; };
// Indexed by display_modes[].resolution, from 0 for 640x480 to 4 for 1280x1024. Resolution 5
// (1600x1200) has no row, and timing_choices reaches this table only for modes below
// SELECTABLE_MODE_COUNT.
const ChoiceList choice_lists[RESOLUTION_COUNT - 1] = {
    {choices_640x480, sizeof choices_640x480 / sizeof choices_640x480[0]},
    {choices_800x600, sizeof choices_800x600 / sizeof choices_800x600[0]},
    {choices_1024x768, sizeof choices_1024x768 / sizeof choices_1024x768[0]},
    {choices_1152x864, sizeof choices_1152x864 / sizeof choices_1152x864[0]},
    {choices_1280x1024, sizeof choices_1280x1024 / sizeof choices_1280x1024[0]},
};

}  // namespace

// For an out-of-range mode it returns null and a count of 0. count may be null when only the
// pointer is needed. For example, mode 9 (1024x768x256) has resolution 2, so it yields
// choices_1024x768 with count 6.
const TimingChoice* timing_choices(uint8_t mode, uint8_t* count) {
    if (mode >= SELECTABLE_MODE_COUNT) {
        if (count) *count = 0;
        return nullptr;
    }
    const ChoiceList& list = choice_lists[display_modes[mode].resolution];
    if (count) *count = list.count;
    return list.choices;
}

// ---- Mode map ----------------------------------------------------------------------------------------
#define OGX_MODE_MAP_RECORD(number, entry) {number, entry},
// Built from the shared record list through the X-macro, so this table and any other user of
// OGX_MODE_MAP_RECORDS stay in the same order.
const ModeMapRecord mode_map[MODE_MAP_RECORDS] = {OGX_MODE_MAP_RECORDS(OGX_MODE_MAP_RECORD)};
#undef OGX_MODE_MAP_RECORD

// A linear search that returns the first record whose BIOS mode number matches, or -1 when none
// does. The caller must check for -1 before using the result as an index.
int mode_for_bios_number(uint16_t mode_number) {
    for (const ModeMapRecord& record : mode_map)
        if (record.mode == mode_number) return record.index;
    return -1;
}

// Each record takes three bytes: mode number low byte, high byte, then the entry index. Two 0xFF
// bytes end the list, so out must hold MODE_MAP_RECORDS * 3 + 2 bytes. For example, mode 0x0101
// with index 1 stores 01 01 01.
void mode_map_store(uint8_t out[MODE_MAP_RECORDS * 3 + 2]) {
    uint16_t at = 0;
    for (const ModeMapRecord& record : mode_map) {
        out[at++] = static_cast<uint8_t>(record.mode & 0xFF);
        out[at++] = static_cast<uint8_t>(record.mode >> 8);
        out[at++] = record.index;
    }
    out[at++] = 0xFF;
    out[at] = 0xFF;
}

// ---- Refresh table -----------------------------------------------------------------------------------
// A cell is kept as choice | polarity << 6, the layout of an entry's flags without its listed bit.
namespace {

// The polarity goes in bits 6 and 7, giving 0 for +/+, 1 for -/+ (0x40) and 3 for -/- (0xC0).
// These values index polarity_text and polarity_report_text. For example, MM(1) = 0xC1 is choice 1
// with polarity 3.
constexpr uint8_t PP(uint8_t k) { return k; }                  // +/+
constexpr uint8_t MP(uint8_t k) { return k | 0x40; }           // -/+ (negative horizontal sync)
constexpr uint8_t MM(uint8_t k) { return k | 0xC0; }           // -/-
// A marker meaning no 16M override. expand_refresh_table tests for it, so it must not equal a real
// cell value.
constexpr uint8_t SAME = 0xFF;                                 // 16M mode as its resolution

// Per class: the cell of each resolution, then the cell of the resolution's 16M mode where it
// differs.
struct ClassRow { uint8_t cell[5]; uint8_t cell_16m[5]; };
// One row per timing class, with the column being the resolution index. For example, class 2 gives
// 1152x864 modes PP(2), while its 16M mode gets PP(0). Choice numbers in a column must stay below
// that resolution's choice count; otherwise apply_timing_class sets refresh_code 0.
constexpr ClassRow class_rows[TIMING_CLASS_COUNT] = {
    //   640x480  800x600  1024x768 1152x864 1280x1024   16M exceptions
    {{MM(1), PP(1), PP(0), PP(0), PP(0)}, {SAME, SAME, SAME, SAME, SAME}},      // 0
    {{MM(1), PP(2), PP(3), PP(0), PP(2)}, {SAME, SAME, SAME, SAME, SAME}},      // 1
    {{MM(2), PP(3), PP(3), PP(2), PP(2)}, {SAME, SAME, SAME, PP(0), SAME}},     // 2
    {{MM(1), PP(2), MM(1), PP(0), PP(0)}, {SAME, SAME, SAME, SAME, SAME}},      // 3
    {{MM(3), MP(4), MM(2), PP(0), PP(1)}, {SAME, SAME, SAME, SAME, SAME}},      // 4
    {{MM(0), MP(2), PP(0), PP(0), PP(0)}, {SAME, SAME, SAME, SAME, SAME}},      // 5
    {{MM(1), PP(2), MM(0), PP(0), PP(0)}, {SAME, SAME, SAME, SAME, SAME}},      // 6
    {{MM(1), PP(2), PP(2), PP(0), PP(0)}, {SAME, SAME, SAME, SAME, SAME}},      // 7
    {{MM(0), MM(0), PP(0), PP(0), PP(0)}, {SAME, SAME, SAME, SAME, SAME}},      // 8
    {{MM(0), PP(2), MM(0), PP(0), PP(0)}, {SAME, SAME, SAME, SAME, SAME}},      // 9
    {{MM(0), PP(2), MM(1), PP(0), PP(0)}, {SAME, SAME, SAME, SAME, SAME}},      // 10
    {{MM(1), PP(2), PP(2), PP(0), PP(0)}, {SAME, SAME, SAME, SAME, SAME}},      // 11
    {{MM(1), MM(2), PP(3), PP(0), PP(0)}, {SAME, SAME, SAME, SAME, SAME}},      // 12
    {{MM(4), MM(5), PP(4), PP(1), PP(0)}, {SAME, SAME, SAME, PP(0), SAME}},     // 13
    {{MM(5), MM(6), PP(5), PP(0), PP(0)}, {SAME, SAME, PP(4), SAME, SAME}},     // 14
};

// Modes of 16 million colours: 640x480, 800x600, 1024x768 and 1152x864 have one each.
constexpr bool is_16m_mode(uint8_t mode) { return std::string_view(display_modes[mode].colours) == "16M"; }

// The flattened table: one cell per class and selectable mode, so a lookup is a single index.
struct RefreshTable { uint8_t cells[TIMING_CLASS_COUNT][SELECTABLE_MODE_COUNT]; };

// Runs at compile time. Each mode takes its resolution's cell, and a 16M mode takes the override
// instead when one is given. For example, class 14 with mode 11 (1024x768x16M) gets PP(4) instead
// of PP(5).
constexpr RefreshTable expand_refresh_table() {
    RefreshTable table{};
    for (uint8_t c = 0; c < TIMING_CLASS_COUNT; ++c)
        for (uint8_t m = 0; m < SELECTABLE_MODE_COUNT; ++m) {
            uint8_t r = display_modes[m].resolution;
            uint8_t cell = class_rows[c].cell[r];
            if (is_16m_mode(m) && class_rows[c].cell_16m[r] != SAME) cell = class_rows[c].cell_16m[r];
            table.cells[c][m] = cell;
        }
    return table;
}

// Being constexpr, the table is fixed at build time, so a bad index in class_rows fails the build
// instead of showing up at run time.
constexpr RefreshTable refresh_table = expand_refresh_table();

}  // namespace

// An out-of-range class or mode gives choice 0 with polarity +/+, rather than reading outside the
// table. Otherwise the cell is split by the layout above; for example, 0xC1 gives choice 1 and
// polarity 3.
RefreshCell refresh_cell(uint8_t timing_class, uint8_t mode) {
    if (timing_class >= TIMING_CLASS_COUNT || mode >= SELECTABLE_MODE_COUNT) return RefreshCell{0, 0};
    uint8_t cell = refresh_table.cells[timing_class][mode];
    return RefreshCell{static_cast<uint8_t>(cell & ENTRY_CHOICE_MASK),
                       static_cast<uint8_t>(cell >> ENTRY_POLARITY_SHIFT)};
}

// Rebuilds entry flags from a cell and always sets ENTRY_LISTED. The polarity is cut to two bits,
// so a polarity of 5 is stored as 1. Used by apply_timing_class, which replaces the whole flags
// byte, custom-register bit included.
uint8_t refresh_cell_flags(RefreshCell cell) {
    return static_cast<uint8_t>((cell.choice & ENTRY_CHOICE_MASK) | ENTRY_LISTED |
                                ((cell.polarity & 3) << ENTRY_POLARITY_SHIFT));
}

// ---- Monitor database --------------------------------------------------------------------------------
// Information lines: "MONITOR: " and the name, then for each documented resolution its polarities and
// its timing.
#define L640(h, v, t) "640x480  : " h " / " v, "    " t
// Each macro expands to two array elements, the resolution and polarity line and then the indented
// timing line. A resolution therefore takes two slots in an information list.
#define L800(h, v, t) "800x600  : " h " / " v, "    " t
#define L1024(h, v, t) "1024x768 : " h " / " v, "    " t
#define L1152(h, v, t) "1152x864 : " h " / " v, "    " t
#define L1280(h, v, t) "1280x1024: " h " / " v, "    " t

namespace {

// Each list is the name line, then two lines per documented resolution, then a null pointer. This
// first one has five strings before its terminator.
const char* const info_0[] = {"MONITOR: Fixed frequency", L640("-", "-", "31.5 KHz / 60.0 Hz"),
    L800("-", "-", "35.1 KHz / 56.0 Hz"), nullptr};
// Five resolutions give 1 + 5 * 2 = 11 strings before the null pointer.
const char* const info_1[] = {"MONITOR: GENERIC 90", L640("-", "-", "48.1 KHz / 90.0 Hz"),
    L800("-", "+", "57.9 KHz / 90.0 Hz"), L1024("-", "-", "58.1 KHz / 72.0 Hz"),
    L1152("+", "+", "56.5 KHz / 60.0 Hz"), L1280("+", "+", "76.8 KHz / 72.0 Hz"), nullptr};
const char* const info_2[] = {"MONITOR: IBM 8514", L640("-", "-", "31.5 KHz / 60.0 Hz"),
    L800("-", "-", "35.1 KHz / 56.0 Hz"), nullptr};
const char* const info_3[] = {"MONITOR: NEC 3FG", L640("-", "-", "37.8 KHz / 72.0 Hz"),
    L800("+", "+", "37.8 KHz / 60.0 Hz"), nullptr};
const char* const info_4[] = {"MONITOR: NEC 3FGx", L640("-", "-", "37.8 KHz / 72.0 Hz"),
    L800("+", "+", "48.1 KHz / 72.0 Hz"), L1024("-", "-", "48.3 KHz / 60.0 Hz"), nullptr};
const char* const info_5[] = {"MONITOR: NEC 3FGe", L640("-", "-", "37.8 KHz / 72.0 Hz"),
    L800("+", "+", "48.1 KHz / 72.0 Hz"), L1024("-", "-", "48.3 KHz / 60.0 Hz"), nullptr};
const char* const info_6[] = {"MONITOR: NEC 4FG", L640("-", "-", "37.8 KHz / 72.0 Hz"),
    L800("+", "+", "48.1 KHz / 72.0 Hz"), L1024("-", "-", "56.5 KHz / 70.0 Hz"),
    L1152("+", "+", "56.5 KHz / 60.0 Hz"), nullptr};
const char* const info_7[] = {"MONITOR: NEC 4FGe/5FGe", L640("-", "-", "37.8 KHz / 72.0 Hz"),
    L800("+", "+", "48.1 KHz / 72.0 Hz"), L1024("+", "+", "60.0 KHz / 75.0 Hz"),
    L1152("+", "+", "56.5 KHz / 60.0 Hz"), nullptr};
const char* const info_8[] = {"MONITOR: NEC 5FG", L640("-", "-", "37.8 KHz / 72.0 Hz"),
    L800("+", "+", "48.1 KHz / 72.0 Hz"), L1024("+", "+", "58.1 KHz / 72.0 Hz"),
    L1152("+", "+", "56.5 KHz / 60.0 Hz"), L1280("+", "+", "64.0 KHz / 60.0 Hz"), nullptr};
const char* const info_9[] = {"MONITOR: NEC 6FG", L640("-", "-", "37.8 KHz / 72.0 Hz"),
    L800("+", "+", "48.1 KHz / 72.0 Hz"), L1024("+", "+", "60.0 KHz / 75.0 Hz"),
    L1152("+", "+", "56.5 KHz / 60.0 Hz"), L1280("+", "+", "79.9 KHz / 75.0 Hz"), nullptr};
const char* const info_10[] = {"MONITOR: CTX 5468NI", L640("-", "-", "37.8 KHz / 72.0 Hz"),
    L800("+", "+", "48.1 KHz / 72.0 Hz"), L1024("-", "-", "56.5 KHz / 70.0 Hz"), nullptr};
const char* const info_11[] = {"MONITOR: SONY 1304", L640("-", "-", "31.5 KHz / 60.0 Hz"),
    L800("+", "+", "48.1 KHz / 72.0 Hz"), L1024("-", "-", "48.3 KHz / 60.0 Hz"), nullptr};
const char* const info_12[] = {"MONITOR: SONY CPD 1304S", L640("-", "-", "31.5 KHz / 60.0 Hz"),
    L800("+", "+", "48.1 KHz / 72.0 Hz"), L1024("-", "-", "56.5 KHz / 70.0 Hz"),
    L1152("+", "+", "56.5 KHz / 60.0 Hz"), nullptr};
const char* const info_13[] = {"MONITOR: SONY 1604S", L640("-", "-", "37.8 KHz / 72.0 Hz"),
    L800("+", "+", "48.1 KHz / 72.0 Hz"), L1024("+", "+", "58.1 KHz / 72.0 Hz"),
    L1152("+", "+", "56.5 KHz / 60.0 Hz"), nullptr};
const char* const info_14[] = {"MONITOR: Nanao 9500", L640("-", "-", "37.8 KHz / 72.0 Hz"),
    L800("+", "+", "48.1 KHz / 72.0 Hz"), L1024("+", "+", "58.1 KHz / 72.0 Hz"),
    L1152("+", "+", "56.5 KHz / 60.0 Hz"), nullptr};
const char* const info_15[] = {"MONITOR: Nanao 9070u", L640("-", "-", "37.8 KHz / 72.0 Hz"),
    L800("+", "+", "48.1 KHz / 72.0 Hz"), L1024("+", "+", "58.1 KHz / 72.0 Hz"), nullptr};
const char* const info_16[] = {"MONITOR: Nanao 9080i", L640("-", "-", "37.8 KHz / 72.0 Hz"),
    L800("+", "+", "48.1 KHz / 72.0 Hz"), L1024("+", "+", "58.1 KHz / 72.0 Hz"),
    L1152("+", "+", "56.5 KHz / 60.0 Hz"), nullptr};
const char* const info_17[] = {"MONITOR: Nanao F550i", L640("-", "-", "37.8 KHz / 72.0 Hz"),
    L800("+", "+", "48.1 KHz / 72.0 Hz"), L1024("+", "+", "58.1 KHz / 72.0 Hz"),
    L1152("+", "+", "56.5 KHz / 60.0 Hz"), L1280("+", "+", "64.0 KHz / 60.0 Hz"), nullptr};
const char* const info_18[] = {"MONITOR: Nanao T560i", L640("-", "-", "37.8 KHz / 72.0 Hz"),
    L800("+", "+", "48.1 KHz / 72.0 Hz"), L1024("+", "+", "58.1 KHz / 72.0 Hz"),
    L1152("+", "+", "56.5 KHz / 60.0 Hz"), nullptr};
const char* const info_19[] = {"MONITOR: CS1024ni", L640("-", "-", "31.5 KHz / 60.0 Hz"),
    L800("-", "+", "48.1 KHz / 72.0 Hz"), L1024("+", "+", "48.3 KHz / 60.0 Hz"), nullptr};
const char* const info_20[] = {"MONITOR: CS1024ni2", L640("-", "-", "31.5 KHz / 60.0 Hz"),
    L800("-", "+", "48.1 KHz / 72.0 Hz"), L1024("+", "+", "48.3 KHz / 60.0 Hz"), nullptr};
const char* const info_21[] = {"MONITOR: CS1024", L640("-", "-", "31.5 KHz / 60.0 Hz"),
    L800("+", "+", "35.1 KHz / 56.0 Hz"), nullptr};
const char* const info_22[] = {"MONITOR: CS1572 FS", L640("-", "-", "37.8 KHz / 72.0 Hz"),
    L800("+", "+", "48.1 KHz / 72.0 Hz"), L1024("+", "+", "58.1 KHz / 72.0 Hz"),
    L1152("+", "+", "56.5 KHz / 60.0 Hz"), L1280("+", "+", "64.0 KHz / 60.0 Hz"), nullptr};
const char* const info_23[] = {"MONITOR: MAG 17F", L640("-", "-", "37.8 KHz / 72.0 Hz"),
    L800("+", "+", "48.1 KHz / 72.0 Hz"), L1024("+", "+", "58.1 KHz / 72.0 Hz"),
    L1152("+", "+", "56.5 KHz / 60.0 Hz"), L1280("+", "+", "64.0 KHz / 60.0 Hz"), nullptr};
// Every resolution here lists 75 Hz timings. This matches the single-monitor list mon_640_2, which
// names index 24.
const char* const info_24[] = {"MONITOR: VESA 75", L640("-", "-", "37.5 KHz / 75.0 Hz"),
    L800("+", "+", "46.8 KHz / 75.0 Hz"), L1024("+", "+", "60.0 KHz / 75.0 Hz"),
    L1152("+", "+", "71.5 KHz / 75.0 Hz"), L1280("+", "+", "79.9 KHz / 75.0 Hz"), nullptr};
const char* const info_25[] = {"MONITOR: ViewSonic 6", L640("-", "-", "37.8 KHz / 72.0 Hz"),
    L800("+", "+", "48.1 KHz / 72.0 Hz"), L1024("-", "-", "48.3 KHz / 60.0 Hz"), nullptr};
const char* const info_26[] = {"MONITOR: ViewSonic 7", L640("-", "-", "37.8 KHz / 72.0 Hz"),
    L800("+", "+", "48.1 KHz / 72.0 Hz"), L1024("+", "+", "56.5 KHz / 70.0 Hz"),
    L1152("+", "+", "56.5 KHz / 60.0 Hz"), L1280("+", "+", "64.0 KHz / 60.0 Hz"), nullptr};
// The last list, index 27. monitor_database links to it through its fourth value.
const char* const info_27[] = {"MONITOR: HL 6955 SETK", L640("-", "-", "37.8 KHz / 72.0 Hz"),
    L800("+", "+", "48.1 KHz / 72.0 Hz"), L1024("+", "+", "58.1 KHz / 72.0 Hz"),
    L1152("+", "+", "56.5 KHz / 60.0 Hz"), L1280("+", "+", "64.0 KHz / 60.0 Hz"), nullptr};

}  // namespace

#undef L640
#undef L800
#undef L1024
#undef L1152
#undef L1280

// Labels are mutable: their first character carries the check mark of the configured monitor.
MonitorRecord monitor_database[MONITOR_COUNT] = {
    {" .Fixed Frequency  ", 8, " Install FIXED Frequency Monitor", info_0},
    {" .GENERIC 90       ", 4, " Install Gen 90 Monitor", info_1},
    {" .IBM 8514         ", 8, " Install IBM 8514 Monitor", info_2},
    {" .NEC 3FG          ", 0, " Install NEC 3FG Monitor", info_3},
    {" .NEC 3FGx         ", 6, " Install NEC 3FGx Monitor", info_4},
    {" .NEC 3FGe         ", 6, " Install NEC 3FGe Monitor", info_5},
    {" .NEC 4FG          ", 3, " Install NEC 4FG Monitor", info_6},
    {" .NEC 4FGe/5FGe    ", 12, " Install NEC 4FGe/5FGe Monitor", info_7},
    {" .NEC 5FG          ", 7, " Install NEC 5FG Monitor", info_8},
    {" .NEC 6FG          ", 1, " Install NEC 6FG Monitor", info_9},
    {" .CTX 5468NI       ", 3, " Install CTX 5468NI Monitor", info_10},
    {" .SONY 1304        ", 9, " Install SONY 1304 Monitor", info_11},
    {" .SONY 1304S       ", 10, " Install SONY 1304S Monitor", info_12},
    {" .SONY 1604S       ", 7, " Install SONY 1604S Monitor", info_13},
    {" .Nanao 9500       ", 7, " Install Nanao 9500 Monitor", info_14},
    {" .Nanao 9070u      ", 7, " Install Nanao 9070u Monitor", info_15},
    {" .Nanao 9080i      ", 7, " Install Nanao 9080i Monitor", info_16},
    {" .Nanao F550i      ", 7, " Install Nanao F550i Monitor", info_17},
    {" .Nanao T560i      ", 7, " Install Nanao T560i Monitor", info_18},
    {" .CS1024ni         ", 5, " Install CRYSTALSCAN 1024ni Monitor", info_19},
    {" .CS1024ni2        ", 5, " Install CRYSTALSCAN 1024ni2 Monitor", info_20},
    {" .CS1024           ", 8, " Install CRYSTALSCAN 1024 Monitor", info_21},
    {" .CS1572 FS        ", 11, " Install CRYSTALSCAN 1572 FS Monitor", info_22},
    {" .MAG 17F          ", 7, " Install MAG 17F Monitor", info_23},
    {" .Vesa 75          ", 2, " Install Vesa 75 Monitor", info_24},
    {" .ViewSonic 6      ", 6, " Install ViewSonic 6 Monitor", info_25},
    {" .ViewSonic 7      ", 7, " Install ViewSonic 7 Monitor", info_26},
    {" .HL6955 SETK      ", 7, " Install HL6955 SETK Monitor", info_27},
};

// An index past the database falls back to record 0, so index 200 returns the first record rather
// than reading past the array.
MonitorRecord& monitor_record(uint8_t index) {
    return monitor_database[index < MONITOR_COUNT ? index : 0];
}

// Indexed like monitor_database, with one extra slot at index MONITOR_COUNT for the custom
// monitor. Trailing spaces in some names are printed as they stand.
const char* const monitor_report_name[MONITOR_COUNT + 1] = {
    "Fixed Frequenced Monitor", "GENERIC 90 Monitor", "IBM 8514 Monitor", "NEC 3FG Monitor",
    "NEC 3FGx Monitor ", "NEC 3FGe Monitor ", "NEC 4FG Monitor ", "NEC 4FGe/5FGe Monitor ",
    "NEC 5FG Monitor", "NEC 6FG Monitor", "CTX 5468NI Monitor", "SONY 1304 Monitor",
    "SONY 1304S Monitor", "SONY 1604S Monitor", "Nanao 9500 Monitor  ", "Nanao 9070u Monitor ",
    "Nanao 9080i Monitor ", "Nanao F550i Monitor ", "Nanao T560i Monitor ", "CS1024ni Monitor ",
    "CS1024ni2 Monitor ", "CS1024 Monitor ", "CS1572 FS Monitor ", "MAG 17F Monitor",
    "VESA 75 Monitor", "ViewSonic 6 Monitor", "ViewSonic 7 Monitor", "HL 6955 SETK Monitor ",
    "CUSTOM Monitor",
};

// One value per monitor report, indexed like monitor_report_name, custom slot included.
const uint8_t monitor_report_count[MONITOR_COUNT + 1] = {
    8, 19, 12, 12, 12, 12, 19, 19, 19, 19, 12, 12, 16, 16, 16, 12,
    16, 19, 16, 12, 12, 8, 19, 19, 19, 12, 19, 19, 16,
};

// ---- Report texts ------------------------------------------------------------------------------------
namespace {
// Indexed by mode, and each prefix starts with its own line feed. The null slot matches mode 12,
// whose display_modes row has set_ax 0.
const char* const report_prefixes[SELECTABLE_MODE_COUNT] = {
    "\n   640  x  480  x  16      ->",
    "\n   640  x  480  x  256     ->",
    "\n   640  x  480  x  65K     ->",
    "\n   640  x  480  x  16M     ->",
    "\n   800  x  600  x  16      ->",
    "\n   800  x  600  x  256     ->",
    "\n   800  x  600  x  65K     ->",
    "\n   800  x  600  x  16M     ->",
    "\n  1024  x  768  x  16      ->",
    "\n  1024  x  768  x  256     ->",
    "\n  1024  x  768  x  65K     ->",
    "\n  1024  x  768  x  16M     ->",
    nullptr,   // 1152x864x16 is never reported
    "\n  1152  x  864  x  256     ->",
    "\n  1152  x  864  x  65K     ->",
    "\n  1152  x  864  x  16M     ->",
    "\n  1280  x 1024  x  16      ->",
    "\n  1280  x 1024  x  256     ->",
    "\n  1280  x 1024  x  65K     ->",
};
}  // namespace

// Returns null for mode 12 and for any mode out of range, so callers must check the pointer before
// printing it.
const char* report_prefix(uint8_t mode) {
    return mode < SELECTABLE_MODE_COUNT ? report_prefixes[mode] : nullptr;
}

// Indexed by the two polarity bits of a cell or entry. class_rows never produces index 2, but
// select_timing accepts polarities 0 to 3.
const char* const polarity_report_text[4] = {"(+/+)", "(-/+)", "(+/-)", "(-/-)"};
// The same four polarities in the same order, without parentheses.
const char* const polarity_text[4] = {"+/+", "-/+", "+/-", "-/-"};

