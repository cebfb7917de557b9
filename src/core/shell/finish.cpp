// The ways the program ends: a mode set with its banner, the pending-save check, the exit banner,
// the start mode at Esc.
#include "shell/finish.h"

#include "config/config.h"
#include "hw/modes.h"
#include "hw/platform.h"
#include "records/banners.h"
#include "records/resident_data.h"
#include "records/run_state.h"
#include "resident/resident.h"
#include "screens/pages.h"
#include "ui/config_save.h"
#include "ui/screen.h"
#include "ui/text.h"

namespace {

constexpr uint8_t ATTR_BAR_CLEAR = 0x01;

// Blanks row 0 from column 0 through `last` in the bar's background, then writes the banner.
[[noreturn]] void finish_with_bar(uint8_t mode, uint8_t attribute, const char* banner, uint16_t last) {
    check_pending_save();
    set_mode(mode);
    scroll_region(0, 0, 0, static_cast<int16_t>(last), 0, ATTR_BAR_CLEAR);
    set_cursor(0, 0);
    show_banner_left(0, banner, attribute);
    after_mode_command();
}

}  // namespace

// ---- Mode finishings ----------------------------------------------------------------------------

void set_mode_wide_banner(uint8_t mode) {
    check_pending_save();
    set_mode(mode);
    show_banner_centred(0, banner_text(BANNER_EXIT));
    after_mode_command();
}

void set_mode_wide_bar(uint8_t mode, uint8_t attribute) {
    const char* banner = banner_text(BANNER_EXIT);
    finish_with_bar(mode, attribute, banner, text_length(banner));
}

void set_mode_short_bar(uint8_t mode, uint8_t attribute) {
    const char* banner = banner_text(BANNER_SHORT);
    finish_with_bar(mode, attribute, banner, static_cast<uint16_t>(text_length(banner) - 1));
}

void set_mode_short_banner(uint8_t mode, uint8_t attribute) {
    check_pending_save();
    set_mode(mode);
    set_cursor(0, 0);
    show_banner_left(0, banner_text(BANNER_SHORT), attribute);
    after_mode_command();
}

// ---- Ends of the program ------------------------------------------------------------------------

void check_pending_save() {
    status_text[0] = 0;
    if (config_block().config_flags != run_state.start_flags) run_state.config_changed = 1;
    if (run_state.config_changed) confirm_and_save();
}

void finish_program() {
    check_pending_save();
    show_banner_centred(0, banner_text(BANNER_EXIT));
    program_exit(0);
}

void exit_to_start_mode() {
    static const char digits[] = "0123456789ABCDEF";
    uint16_t mode = run_state.start_mode & 0xFF;
    char number[3] = {};
    if (mode < 0x10) {
        number[0] = digits[mode];
    } else {
        number[0] = digits[mode >> 4];
        number[1] = digits[mode & 0x0F];
    }
    keyword_plug(number);   // the keyword with that number ends the program

    // No keyword has that number: set the mode as it was and end as finish_program does, but
    // through the mode commands' tail, so that a resident copy taken away at the start is put
    // back here as well.
    set_mode(static_cast<uint8_t>(mode));
    check_pending_save();
    show_banner_centred(0, banner_text(BANNER_EXIT));
    after_mode_command();
}

void apply_colour_setting() {
    if (config_block().config_flags == run_state.start_flags) return;
    save_configuration();
    switch_and_set_text_mode(config_block().config_flags);
}
