// The command-line reports.
#pragma once

void report_usage(const char* argument);
// The usage text's lines (each begins with its line feed); a null pointer ends the list.
const char* const* usage_text();
void report_mode(const char* argument);
void report_version(const char* argument);
void report_clock(const char* argument);
void report_file_id(const char* argument);
void set_memory_clock(const char* argument);
