// The INT 21h functions of the simulated DOS by concern, as the dispatcher (sim/dos/int21.cpp)
// calls them. A buffer that a function reads or fills is at Regs::data: the native caller's own,
// or the dispatcher's copy of the emulated caller's memory.
#pragma once

#include <cstdint>
#include <string>

#include "sim/dos/dos.h"
#include "sim/machine/machine.h"

namespace sim::dosfn {

constexpr uint16_t CARRY = 0x0001;
constexpr uint16_t ZERO = 0x0040;

inline void ok(Regs& r) { r.flags &= static_cast<uint16_t>(~CARRY); }
inline void fail(Regs& r, uint16_t code) {
    r.flags |= CARRY;
    r.ax = code;
}
// The NUL-terminated path at Regs::data, within the DOS limit.
bool path_arg(const Regs& r, std::string& out);

// Console (sim/dos/console.cpp).
void read_with_echo(Machine& m, Regs& r);                      // 01h
void write_character(Machine& m, Regs& r);                     // 02h
void direct_console(Machine& m, Regs& r, DosCaller caller);    // 06h
void read_without_echo(Machine& m, Regs& r);                   // 07h, 08h
void write_text(Machine& m, Regs& r);                          // 09h
void buffered_input(Machine& m, Regs& r);                      // 0Ah
void input_status(Machine& m, Regs& r, DosCaller caller);      // 0Bh
// Ctrl-C typed ahead of a console call that looks for it: DOS takes the key, echoes ^C and
// issues INT 23h. The default handler ends the program; a program's own handler that returns
// lets the call go on.
bool ctrl_c_waiting(Machine& m);
void ctrl_c(Machine& m, const Regs& caller);

// Files and folders (sim/dos/files.cpp).
void set_dta(Machine& m, Regs& r);                 // 1Ah
void get_dta(Machine& m, Regs& r);                 // 2Fh
void change_directory(Machine& m, Regs& r);        // 3Bh
void create_or_open(Machine& m, Regs& r);          // 3Ch, 3Dh
void close_handle(Machine& m, Regs& r);            // 3Eh
void read_handle(Machine& m, Regs& r);             // 3Fh
void write_handle(Machine& m, Regs& r);            // 40h
void delete_file(Machine& m, Regs& r);             // 41h
void seek_handle(Machine& m, Regs& r);             // 42h
void file_attributes(Machine& m, Regs& r);         // 43h
void device_information(Machine& m, Regs& r);      // 44h
void current_directory(Machine& m, Regs& r);       // 47h
void truename(Machine& m, Regs& r);                // 60h

// Memory (sim/dos/memory.cpp).
void allocate(Machine& m, Regs& r);                // 48h
void free_block(Machine& m, Regs& r);              // 49h
void resize_block(Machine& m, Regs& r);            // 4Ah

// Programs (sim/dos/exec.cpp).
[[noreturn]] void stay_resident(Machine& m, Regs& r);   // 31h
void exec(Machine& m, Regs& r);                         // 4Bh
[[noreturn]] void end_program(Machine& m, Regs& r);     // 4Ch
void return_code(Machine& m, Regs& r);                  // 4Dh

}  // namespace sim::dosfn
