// The processor of the simulated PC: real-mode x86 code in the machine's memory runs on an emulated
// CPU whose memory and port accesses go to the machine's own address space and port model, the same
// ones native code reaches through Machine::read8/port_out and friends.
//
// The machine's own BIOS and DOS services are native: each has an entry in the system ROM (a trap
// the CPU hands to Machine::native_service, then IRET), so interrupt vectors, far calls and chains
// of handlers work the same whether a handler is native or real-mode code in memory.
//
// Nothing the emulated code does can take the host down: an invalid opcode, a runaway loop (an
// instruction budget, or Ctrl-C while it runs), a jump into unmapped memory or a write into ROM
// ends the run with a CpuFault naming the address.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>

#include "sim/machine/regs.h"

namespace sim {

class Machine;

// The emulated code did something the machine cannot carry on from; what() names it and its address.
struct CpuFault : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// The code ran past the machine's CPU time bound (Machine::cpu_time_limit): nothing is wrong with
// the machine itself.
struct CpuTimeUp : CpuFault {
    using CpuFault::CpuFault;
};

// Where a loaded program starts.
struct ProgramStart {
    uint16_t cs = 0, ip = 0, ss = 0, sp = 0, ds = 0, es = 0;
    uint16_t ax = 0;
};

class Cpu {
public:
    explicit Cpu(Machine& machine);
    ~Cpu();
    Cpu(const Cpu&) = delete;
    Cpu& operator=(const Cpu&) = delete;

    // Runs the interrupt handler at segment:offset for a native caller, as an INT instruction would
    // enter it, until it returns to the caller. The registers go in and come back; Regs::data (the
    // caller's near data) reaches the video BIOS if the handler passes the call on to it.
    void interrupt(uint16_t segment, uint16_t offset, Regs& r);
    // Runs a loaded program until it ends: it returns only if the program jumps to the CPU's return
    // address; a program ends by DOS's ProgramTerminated (or another exception) otherwise.
    void run_program(const ProgramStart& start);

    // Instructions emulated so far by this CPU.
    uint64_t instructions() const;
    // Whether emulated code is running (possibly inside a native service it called).
    bool active() const;
    // Whether one more program can run inside the code running now, with room left for the
    // handlers in memory that its own calls may reach. EXEC answers "not enough memory" otherwise.
    bool room_for_program() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// While one lives (a DOS prompt and the programs run from it), Ctrl-C on the host (SIGINT) is the
// Ctrl-C key of the simulated keyboard, for DOS to answer (^C, INT 23h), rather than the end of the
// run. A second Ctrl-C before the keyboard has taken the first ends the run as elsewhere.
class CtrlCAsKey {
public:
    CtrlCAsKey();
    ~CtrlCAsKey();
    CtrlCAsKey(const CtrlCAsKey&) = delete;
    CtrlCAsKey& operator=(const CtrlCAsKey&) = delete;

private:
    int previous_;
};
// A Ctrl-C turned into a key since the last call (the keyboard queues it as 03h).
bool take_ctrl_c_key();

// The machine's native service entries in the system ROM (segment F000h).
constexpr uint16_t ROM_SEGMENT = 0xF000;
// Where a native caller's call into emulated code returns to: the CPU stops there.
constexpr uint16_t ROM_RETURN_OFFSET = 0xE0F0;
// The interrupt served natively at the ROM address, or -1.
int rom_service_at(uint16_t segment, uint16_t offset);
// ROM offset of the native entry of the interrupt; false when it has none.
bool rom_service_entry(uint8_t vector, uint16_t& offset);
// Writes the entries into the system ROM and, with set_vectors, points their vectors at them;
// with repair_vectors, points at them only vectors still holding the BIOS's default IRET.
void install_rom_services(Machine& m, bool set_vectors, bool repair_vectors);

}  // namespace sim
