// The seam between the program and the machine it runs on.
//
// Everything the program does to the PC goes through these operations: I/O ports, the video BIOS
// (INT 10h, through the current vector), the keyboard BIOS (INT 16h), DOS (INT 21h), the BIOS data
// area, the video ROM, text video memory, the graphics window, and a few run-time services.
// A real-mode build backs them with real ports and interrupts; the host build backs them with the
// simulated PC. None of them keeps state of its own.
#pragma once

#include <stdint.h>
#include <stddef.h>

// Register record for the interrupt services. Fields go in and come back.
struct Regs {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
    uint16_t si = 0, di = 0, bp = 0;
    uint16_t ds = 0, es = 0;
    uint16_t flags = 0;          // bit 0: carry (DOS: set on failure, AX = error code)
    // Near data of the program passed as DS:DX (file names, read/write buffers, '$' texts).
    // A real-mode build passes DS = the program's data segment and DX = the offset of this pointer.
    void* data = nullptr;

    uint8_t al() const { return static_cast<uint8_t>(ax & 0xFF); }
    uint8_t ah() const { return static_cast<uint8_t>(ax >> 8); }
    uint8_t bl() const { return static_cast<uint8_t>(bx & 0xFF); }
    uint8_t bh() const { return static_cast<uint8_t>(bx >> 8); }
    uint8_t cl() const { return static_cast<uint8_t>(cx & 0xFF); }
    uint8_t ch() const { return static_cast<uint8_t>(cx >> 8); }
    uint8_t dl() const { return static_cast<uint8_t>(dx & 0xFF); }
    uint8_t dh() const { return static_cast<uint8_t>(dx >> 8); }
    void set_ah(uint8_t v) { ax = static_cast<uint16_t>((ax & 0x00FF) | (v << 8)); }
    void set_al(uint8_t v) { ax = static_cast<uint16_t>((ax & 0xFF00) | v); }
    bool carry() const { return (flags & 1) != 0; }
};

// ---- Port access -------------------------------------------------------------------------------
uint8_t  port_in(uint16_t port);
void     port_out(uint16_t port, uint8_t value);
// Low byte to port, high byte to port + 1 in one access (index/data pairs, index in the low byte);
// for the graphics engine ports the whole word goes to the one port.
void     port_out_word(uint16_t port, uint16_t value);
uint16_t port_in_word(uint16_t port);

// Interrupt flag: disable returns the previous state, restore puts it back (cli/pushf ... popf).
uint16_t interrupts_disable();
void     interrupts_restore(uint16_t previous);

// ---- Interrupt services -------------------------------------------------------------------------
void     video_bios(Regs& r);          // INT 10h through the current vector
uint16_t keyboard_bios_read();         // INT 16h AH=00h: waits; AH scan code, AL character
void     dos_call(Regs& r);            // INT 21h

// ---- Memory -------------------------------------------------------------------------------------
uint8_t  bios_data_read(uint16_t address);                 // 0000:address (BIOS data area)
void     bios_data_write(uint16_t address, uint8_t value);
uint8_t  video_rom_read(uint16_t offset);                  // C000:offset, 0000h-0FFFh
uint16_t text_buffer_read(uint16_t segment, uint16_t offset);            // word at B800h/B000h:offset
void     text_buffer_write(uint16_t segment, uint16_t offset, uint16_t cell);
uint8_t  graphics_window_read(uint16_t offset);            // A000:offset, 64 KB window
void     graphics_window_write(uint16_t offset, uint8_t value);
// Any real-mode address, for data the BIOS or DOS hands back as a far pointer (SI:DI, ES:BP, ES:BX).
uint8_t  far_read(uint16_t segment, uint16_t offset);
void     far_write(uint16_t segment, uint16_t offset, uint8_t value);

// ---- Run-time services --------------------------------------------------------------------------
// Standard output (the DOS console): the bytes as they stand, line feeds included.
void     std_output(const char* text, uint16_t length);
// Runs a command line through the command interpreter and waits for it; returns its status.
int      run_command(const char* command_line);
// Copies the environment variable into out (always terminated); false when it is not set.
bool     get_environment(const char* name, char* out, uint16_t size);
// Calendar time in seconds, and its local hours, minutes and seconds.
uint32_t calendar_time();
struct LocalTime { uint8_t hour, minute, second; };
LocalTime local_time(uint32_t calendar);
// Called on every pass of an idle key wait. A real-mode build returns at once (the wait polls);
// the host blocks until a key may be waiting or the next second begins.
void     idle_wait();
// Segment of the program's own program prefix.
uint16_t program_psp();
// Ends the program with the exit code. Never returns.
[[noreturn]] void program_exit(uint8_t code);

// ---- The other way: what the platform calls -----------------------------------------------------
// The whole program, started by the platform with the command-line words once the machine is set
// up; it ends through program_exit and never returns.
[[noreturn]] void program_main(int argc, char** argv);
