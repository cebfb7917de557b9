// The ways the program ends: every mode keyword sets its mode and writes its banner, the reports
// and Esc end through the pending-save check and the exit banner.
#pragma once

#include <stdint.h>

[[noreturn]] void set_mode_wide_banner(uint8_t mode);
[[noreturn]] void set_mode_wide_bar(uint8_t mode, uint8_t attribute);
[[noreturn]] void set_mode_short_bar(uint8_t mode, uint8_t attribute);
[[noreturn]] void set_mode_short_banner(uint8_t mode, uint8_t attribute);
void check_pending_save();
[[noreturn]] void finish_program();
[[noreturn]] void exit_to_start_mode();
void apply_colour_setting();
