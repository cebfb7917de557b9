// The command-line reports.
#pragma once

// Each one takes a single command-line argument as a C string.
void report_usage(const char* argument);
void report_mode(const char* argument);
void report_version(const char* argument);
void report_clock(const char* argument);
void report_file_id(const char* argument);
void set_memory_clock(const char* argument);
