// Applying a monitor's timing class to the board and the timing entries; choosing one entry's timing.
#include "timing/apply.h"

#include "hw/crtc.h"
#include "timing/tables.h"

void apply_timing_class(uint8_t timing_class) {
    // A class without a row in the refresh table (only a damaged program file can name one) changes
    // nothing, neither the board nor the entries.
    if (timing_class >= TIMING_CLASS_COUNT) return;
    set_refresh_code(timing_class);
    for (uint8_t mode = 0; mode < SELECTABLE_MODE_COUNT; ++mode) {
        RefreshCell cell = refresh_cell(timing_class, mode);
        uint8_t count = 0;
        const TimingChoice* choices = timing_choices(mode, &count);
        TimingEntry& entry = timing_entry(mode);
        entry.flags = refresh_cell_flags(cell);
        entry.refresh_code = cell.choice < count ? choices[cell.choice].refresh_code : 0;
    }
}

void set_entry_choice(uint8_t choice) {
    uint8_t mode = working_set.current_entry;
    if (mode >= SELECTABLE_MODE_COUNT) return;   // no entry is current
    uint8_t count = 0;
    const TimingChoice* choices = timing_choices(mode, &count);
    TimingEntry& entry = timing_entry(mode);
    choice &= ENTRY_CHOICE_MASK;
    entry.flags = static_cast<uint8_t>((entry.flags & ~(ENTRY_CHOICE_MASK | ENTRY_CUSTOM_REGISTERS)) | choice);
    entry.refresh_code = choice < count ? choices[choice].refresh_code : 0;
}
