// The interactive start and the main loop.
#pragma once

#include "ui/menu.h"


// Every module's state as a fresh start of the program has it: the toolkit's, the pages' and
// their selections, the centering utility's lists, the adjustment and the entry working set, the
// monitors' check marks. For a host that runs the program more than once in one process.
void reset_program_state();
// The main pages' items into the menu engine's page records.
void bind_main_pages();

[[noreturn]] void interactive_start();
[[noreturn]] void main_loop();
void draw_screen_frame();
