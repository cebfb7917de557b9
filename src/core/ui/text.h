// Small text helpers for zero-terminated byte strings, and formatted output without a C library.
#pragma once

#include <stdarg.h>
#include <stdint.h>

uint16_t text_length(const char* s);
bool     text_equal(const char* a, const char* b);
// Copies at most size - 1 bytes and always terminates; returns the length copied.
uint16_t text_copy(char* out, uint16_t size, const char* s);
// Appends; always terminates; returns the new length.
uint16_t text_append(char* out, uint16_t size, const char* s);
void     text_upper(char* s);                      // a-z only, in place
// Standard text-to-integer reading: leading white space skipped, optional sign, digits; 0 for
// none. Saturates at the limits of long instead of overflowing.
long     text_to_long(const char* s);

// printf-style formatting into a buffer (always terminated; output past size - 1 is dropped).
// Supports %s %c %d %i %u %x %X %% (with l for long) and the flags '-', '0', '+', ' ', width and
// precision, '*' included, with C's meaning (%.2X and %-4.4X print at least two and four digits).
// An unknown conversion is copied as written.
// Returns the number of characters stored.
uint16_t format(char* out, uint16_t size, const char* fmt, ...);
uint16_t format_va(char* out, uint16_t size, const char* fmt, va_list args);
// Formats and writes to standard output (std_output).
void     print(const char* fmt, ...);
