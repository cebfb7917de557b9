// Program entry and the option table. The ways the program ends are in shell/finish.h.
#pragma once

#include <stdint.h>

#include "hw/platform.h"
#include "records/banners.h"
#include "shell/finish.h"

using OptionHandler = void (*)(const char* argument);
struct OptionEntry { const char* keyword; OptionHandler handler; };
constexpr int OPTION_COUNT = 73;
extern const OptionEntry option_table[OPTION_COUNT + 1];   // closed by {nullptr, nullptr}


// The whole program, program_main, is declared with the platform's operations (hw/platform.h).

void initialise_run_state();
int  parse_options(int count, char** arguments);
// Runs the handler of a keyword of the table (upper case), as the command line would.
void run_keyword(const char* keyword);


// Handlers that other screens run directly.
void option_80x25(const char* argument);
void option_80x25m(const char* argument);
void option_132x25(const char* argument);
void option_132x43(const char* argument);
