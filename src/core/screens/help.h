// The help viewer.
#pragma once

#include <stdint.h>

constexpr uint16_t HELP_LINES = 119;
extern const char* const help_text[HELP_LINES];

void show_help();
