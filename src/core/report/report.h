// The information report.
#pragma once

#include <cstdint>

void write_report(const char* name);

// Why the last report file could not be created (the program itself says only that it could not).
enum class ReportRefusal : uint8_t {
    None,
    Name,          // a name that the report's DOS commands could not carry (or empty, too long)
    ProgramFile,   // the program's own file
    Create,        // DOS refused to create it: dos_error
};
struct ReportFailure {
    ReportRefusal why = ReportRefusal::None;
    uint16_t dos_error = 0;
    const char* name = nullptr;   // as given
};
const ReportFailure& report_failure();
void report_write(const char* text);
void show_information();
