// What the video BIOS's service groups share: the caller's tables, the display the BIOS data
// area describes, and each group's services as the INT 10h dispatcher calls them.
//
// Tables that a service reads or writes at ES:DX, ES:BP or ES:DI are in the simulated memory,
// unless Regs::data is set: then they are the caller's own data at that pointer.
#pragma once

#include <cstdint>

#include "sim/machine/machine.h"

namespace sim::bios {

// ---- Caller data (int10_dispatch.cpp) ------------------------------------------------------------

uint8_t caller_read(const Machine& m, const Regs& r, uint16_t segment, uint16_t offset, unsigned i);
void caller_write(Machine& m, Regs& r, uint16_t segment, uint16_t offset, unsigned i, uint8_t value);

// ---- The display the BIOS data area describes (text.cpp) -----------------------------------------

struct Screen {
    bool graphics;          // the board in a graphics mode
    uint16_t segment;       // text memory
    uint16_t columns, rows;
    uint16_t page_size;
    uint16_t crtc;
    uint8_t char_height;
};

Screen screen(const Machine& m);
uint8_t active_page(const Machine& m);

// ---- Text: cursor, pages, scrolling, characters (text.cpp) ---------------------------------------

void set_cursor_shape(Machine& m, uint16_t shape);                         // AH=01h
void set_cursor(Machine& m, uint8_t page, uint8_t row, uint8_t column);    // AH=02h
void read_cursor(Machine& m, Regs& r);                                     // AH=03h
void select_page(Machine& m, Regs& r);                                     // AH=05h
void scroll(Machine& m, bool up, unsigned lines, uint8_t attribute, unsigned top, unsigned left,
            unsigned bottom, unsigned right);                              // AH=06h, 07h
void read_character(Machine& m, Regs& r);                                  // AH=08h
void write_characters(Machine& m, Regs& r);                                // AH=09h, 0Ah
// Teletype output of one character at the page's cursor (AH=0Eh).
void teletype(Machine& m, uint8_t page, uint8_t character, uint8_t colour, bool use_attribute, uint8_t attribute);
void write_string(Machine& m, Regs& r);                                    // AH=13h

// ---- Pixels (pixels.cpp) -------------------------------------------------------------------------

void write_pixel(Machine& m, Regs& r);                                     // AH=0Ch
void read_pixel(Machine& m, Regs& r);                                      // AH=0Dh

// ---- Palette and DAC (palette.cpp) ---------------------------------------------------------------

void palette_service(Machine& m, Regs& r);                                 // AH=10h

// ---- Fonts (font.cpp) ----------------------------------------------------------------------------

void font_service(Machine& m, Regs& r);                                    // AH=11h
// The ROM font (offset in segment C000h) that the graphics-mode characters of a height use.
uint16_t font_for_height(uint8_t height);
// The three ROM fonts in the video ROM at C000h.
void write_rom_fonts(Machine& m);

// ---- VESA (vesa.cpp) -----------------------------------------------------------------------------

void vesa_service(Machine& m, Regs& r);                                    // AH=4Fh

}  // namespace sim::bios
