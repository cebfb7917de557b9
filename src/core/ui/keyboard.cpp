// Keyboard input: one key code from the console's bytes, and the global hot keys.
#include "ui/keyboard.h"

#include "hw/platform.h"
#include "ui/screen.h"

void (*dos_shell_plug)() = nullptr;

bool key_waiting() {
    Regs r;
    r.ax = 0x0B00;
    dos_call(r);
    return r.al() != 0;
}

uint8_t read_console_byte() {
    Regs r;
    r.ax = 0x0700;
    dos_call(r);
    return r.al();
}

uint16_t read_key() {
    for (;;) {
        // The clock keeps running while nothing is typed. idle_wait returns at once on the real
        // machine; the host blocks there until a key may be waiting or the next second begins.
        while (!key_waiting()) {
            update_status_line();
            idle_wait();
        }
        uint8_t first = read_console_byte();
        uint16_t code;
        if (first == 0)
            code = static_cast<uint16_t>(0x100 + read_console_byte());
        else if (first < 0x20)
            code = static_cast<uint16_t>(0x100 + first);
        else if (first <= 0x7F)
            code = first;
        else
            code = static_cast<uint16_t>((first << 8) | read_console_byte());

        switch (code) {
        case KEY_CTRL_B:
            bios_output ^= 1;
            break;
        case KEY_CTRL_D:
            // Never handed to the caller: the shell runs, then the next key is read instead.
            if (dos_shell_plug) dos_shell_plug();
            continue;
        case KEY_CTRL_H:
            status_text[10] = static_cast<char>(status_text[10] ^ 0x3C);
            break;
        default:
            break;
        }
        return code;
    }
}
