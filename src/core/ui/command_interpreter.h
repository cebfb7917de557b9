// The command interpreter that the program runs its child programs through (COMMAND.COM).
#pragma once

#include <stdint.h>

// Where it was found last; C:\COMMAND.COM until a search finds it elsewhere.
extern char shell_path[260];

// Finds it: shell_path as it stands, each directory of PATH, the current directory. 0 when found
// (shell_path names it), -1 when not.
int16_t find_command_interpreter();
// The same, with the error box "F U N C T I O N   D I S A B L E D" when it is not found.
int16_t require_command_interpreter();
// 0 when the file opens for reading, -1 when not.
int16_t file_exists(const char* path);
