// Console output of the simulated PC: the characters go onto the screen through the BIOS
// teletype (through the INT 10h vector, as DOS's console driver puts them there), and to the
// host link.
#include "sim/machine/machine.h"

namespace sim {

void Machine::console_write(const char* text, size_t length, bool from_program) {
    if (from_program && redirect_program_output) {
        redirect_program_output(text, length);
        return;
    }
    screen_write(text, length);
    if (host && length) host->console_output(text, length, from_program);
}

void Machine::screen_write(const char* text, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        uint8_t c = static_cast<uint8_t>(text[i]);
        int count = 1;
        if (c == '\t') {   // the console driver expands tabs to the next multiple of 8
            uint8_t column = read8(0x0040, 0x0050);   // page 0 cursor column
            count = 8 - column % 8;
            c = ' ';
        }
        for (int k = 0; k < count; ++k) {
            Regs r;
            r.ax = static_cast<uint16_t>(0x0E00 | c);
            r.bx = 0x0007;
            int10(r);
        }
    }
}

}  // namespace sim
