// Presence check and removal of an installed resident copy, and the common tail of the mode commands.
#include "resident/resident.h"

#include <stddef.h>

#include "hw/platform.h"
#include "records/resident_data.h"
#include "records/run_state.h"
#include "timing/apply.h"
#include "timing/tables.h"
#include "ui/text.h"

namespace {

// The signature text lies this far after the hook's entry, in every build.
constexpr uint16_t SIGNATURE_DISTANCE = 0x12F;
constexpr uint16_t SIGNATURE_LENGTH = sizeof resident.signature_text;

struct FarAddress { uint16_t segment, offset; };

FarAddress int10_vector() {
    Regs r;
    r.ax = 0x3510;
    dos_call(r);
    return FarAddress{r.es, r.bx};
}

uint16_t far_word(uint16_t segment, uint16_t offset) {
    return static_cast<uint16_t>(far_read(segment, offset) |
                                 (far_read(segment, static_cast<uint16_t>(offset + 1)) << 8));
}

// The copy that the INT 10h vector leads to, when its signature is ours.
bool find_installed_copy(FarAddress* hook) {
    FarAddress vector = int10_vector();
    uint16_t at = static_cast<uint16_t>(vector.offset + SIGNATURE_DISTANCE);
    for (uint16_t i = 0; i < SIGNATURE_LENGTH; ++i)
        if (far_read(vector.segment, static_cast<uint16_t>(at + i)) !=
            static_cast<uint8_t>(resident.signature_text[i]))
            return false;
    *hook = vector;
    return true;
}

// Puts the vector back to the handler the copy saved and frees the copy's program block.
void remove_installed_copy(const FarAddress& hook) {
    // A copy holds the resident data laid out as ours, its signature text at the distance above
    // after the hook's entry; the saved handler and the PSP segment are found from there.
    uint16_t signature = static_cast<uint16_t>(hook.offset + SIGNATURE_DISTANCE);
    uint16_t base = static_cast<uint16_t>(signature - offsetof(ResidentData, signature_text));
    uint16_t saved = static_cast<uint16_t>(base + offsetof(ResidentData, saved_previous_handler));
    uint16_t psp = static_cast<uint16_t>(base + offsetof(ResidentData, signature_psp));

    Regs set;
    set.ax = 0x2510;
    set.dx = far_word(hook.segment, saved);
    set.ds = far_word(hook.segment, static_cast<uint16_t>(saved + 2));
    uint16_t interrupts = interrupts_disable();
    dos_call(set);
    interrupts_restore(interrupts);

    Regs free_block;
    free_block.ax = 0x4900;
    free_block.es = far_word(hook.segment, psp);
    dos_call(free_block);   // errors ignored
}

}  // namespace

void store_signature_psp(uint16_t psp) {
    resident.signature_psp[0] = static_cast<uint8_t>(psp & 0xFF);
    resident.signature_psp[1] = static_cast<uint8_t>(psp >> 8);
}

bool remove_if_installed() {
    FarAddress hook{};
    if (!find_installed_copy(&hook)) return false;
    remove_installed_copy(hook);
    return true;
}

void after_mode_command() {
    if (run_state.state_flags & (STATE_CUSTOM_SAVED | STATE_RESIDENT_REMOVED)) {
        uint8_t index = config_block().monitor_index;
        if (index != CUSTOM_MONITOR) {
            const MonitorRecord& monitor = monitor_record(index);
            apply_timing_class(monitor.timing_class);
            print("\n Configured Monitor: %s\n", monitor.label + 2);
        }
        // For the custom monitor the resident module would be installed here; this build does not
        // carry the installer, so the program ends without leaving anything resident.
    }
    program_exit(0);
}
