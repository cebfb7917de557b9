// The diagnostics launcher and the DOS shell (the command interpreter: ui/command_interpreter.h).
#pragma once

#include <stdint.h>
#include "ui/command_interpreter.h"
#include "ui/menu.h"

extern MenuItem diagnostics_three[4];
extern MenuItem diagnostics_two[3];

void    diagnostics_menu();
void    run_diagnostics(const char* test);
void    dos_shell();
