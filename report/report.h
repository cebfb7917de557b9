// The information report.
#pragma once

void write_report(const char* name);
void report_write(const char* text);
void show_information();
