// The diagnostics launcher, the DOS shell and the search for the command interpreter.
#pragma once

#include <stdint.h>
#include "ui/menu.h"

extern char shell_path[260];
extern MenuItem diagnostics_three[4];
extern MenuItem diagnostics_two[3];

void    diagnostics_menu();
void    run_diagnostics(const char* test);
void    dos_shell();
int16_t find_command_interpreter();
int16_t require_command_interpreter();
int16_t file_exists(const char* path);
