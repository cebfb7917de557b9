// Program entry, the option table and the ways the program ends.
#pragma once

#include <stdint.h>

#include "hw/platform.h"
#include "records/banners.h"

using OptionHandler = void (*)(const char* argument);
struct OptionEntry { const char* keyword; OptionHandler handler; };
constexpr int OPTION_COUNT = 73;
extern const OptionEntry option_table[OPTION_COUNT + 1];   // closed by {nullptr, nullptr}


// The whole program, program_main, is declared with the platform's operations (hw/platform.h).

void initialise_run_state();
int  parse_options(int count, char** arguments);
// Runs the handler of a keyword of the table (upper case), as the command line would.
void run_keyword(const char* keyword);

[[noreturn]] void set_mode_wide_banner(uint8_t mode);
[[noreturn]] void set_mode_wide_bar(uint8_t mode, uint8_t attribute);
[[noreturn]] void set_mode_short_bar(uint8_t mode, uint8_t attribute);
[[noreturn]] void set_mode_short_banner(uint8_t mode, uint8_t attribute);
void check_pending_save();
[[noreturn]] void finish_program();
[[noreturn]] void exit_to_start_mode();
void apply_colour_setting();

// Handlers that other screens run directly.
void option_80x25(const char* argument);
void option_80x25m(const char* argument);
void option_132x25(const char* argument);
void option_132x43(const char* argument);
