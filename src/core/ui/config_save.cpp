// Saving the configuration block with the user in the loop.
#include "ui/config_save.h"

#include "config/config.h"
#include "hw/modes.h"
#include "records/resident_data.h"
#include "records/run_state.h"
#include "ui/screen.h"
#include "ui/window.h"

// Updates the checksum first, so the written block carries it. Only a successful write copies the
// saved config flags into run_state.start_flags; a failed one leaves the start mode as it was.
void save_configuration() {
    verify_and_update_checksum();
    if (write_configuration_block()) {
        error_box("! E R R O R !", "Can't save to file 'OGXMODE.EXE'. Aborting");
        return;
    }
    run_state.start_flags = config_block().config_flags;
}

void confirm_and_save() {
    set_text_mode(config_block().config_flags);

    static const char notice[] = " \xFE Screen will be blank while file is updated. \xFE ";
    constexpr uint16_t length = sizeof notice - 1;
    // (79 - 49) / 2 = 15, so the notice covers columns 15 to 63 of row 24.
    static_assert(length == 49, "the notice is centred on its 49 characters");
    put_text(24, (79 - length) / 2, 0x1F, notice, length);

    // Any non-zero answer cancels: the STATE_CUSTOM_SAVED bit is flipped, the start mode comes
    // back and the backup configuration is restored.
    if (ask_continue("! SAVE UPDATED CONFIGURATION !", "This step will erase the old configuration") != 0) {
        run_state.state_flags ^= STATE_CUSTOM_SAVED;
        switch_and_set_text_mode(run_state.start_flags);
        restore_configuration();
        return;
    }
    save_configuration();
    // Blanks columns 10 to 70 of row 24, which wipes the notice.
    scroll_region(24, 10, 24, 70, 0, 0x07);
}
