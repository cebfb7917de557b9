// Keyboard input and the global hot keys.
#pragma once

#include <stdint.h>

constexpr uint16_t KEY_CTRL_B = 0x102;
constexpr uint16_t KEY_CTRL_D = 0x104;
constexpr uint16_t KEY_CTRL_H = 0x108;
constexpr uint16_t KEY_ENTER  = 0x10D;
constexpr uint16_t KEY_CTRL_N = 0x10E;
constexpr uint16_t KEY_CTRL_P = 0x110;
constexpr uint16_t KEY_ESC    = 0x11B;
constexpr uint16_t KEY_F1     = 0x13B;
constexpr uint16_t KEY_F9     = 0x143;
constexpr uint16_t KEY_F10    = 0x144;
constexpr uint16_t KEY_UP     = 0x148;
constexpr uint16_t KEY_PGUP   = 0x149;
constexpr uint16_t KEY_LEFT   = 0x14B;
constexpr uint16_t KEY_RIGHT  = 0x14D;
constexpr uint16_t KEY_DOWN   = 0x150;
constexpr uint16_t KEY_PGDN   = 0x151;

// Plug for Ctrl-D: the DOS shell, set by the program at start (nullptr: Ctrl-D does nothing).
extern void (*dos_shell_plug)();

bool     key_waiting();                  // DOS input status (0Bh)
uint8_t  read_console_byte();            // DOS 07h: one byte, no echo
uint16_t read_key();                     // never returns KEY_CTRL_D
