// The interactive start and the main loop.
#pragma once

#include "ui/menu.h"

extern MenuItem tab_menu[4];

[[noreturn]] void interactive_start();
[[noreturn]] void main_loop();
void draw_screen_frame();
