// INT 10h through the interrupt vector.
//
// A native caller (the host build of the program, ogxsim int10, DOS's console output) issues
// INT 10h as a program would: through the vector. The BIOS's own entry is called directly; any
// other address holds real-mode code (a resident hook, another program's handler), which runs on
// the CPU until it returns, passing the call on to whatever it chains to.
#include "sim/machine/cpu.h"
#include "sim/machine/machine.h"

namespace sim {

void Machine::int10(Regs& r) {
    uint16_t offset = read16(0, 0x10 * 4);
    uint16_t segment = read16(0, 0x10 * 4 + 2);
    call_video_handler(segment, offset, r);
}

void Machine::call_video_handler(uint16_t segment, uint16_t offset, Regs& r) {
    const int service = rom_service_at(segment, offset);
    if (service >= 0) {
        native_service(static_cast<uint8_t>(service), r);
        return;
    }
    cpu().interrupt(segment, offset, r);
}

Cpu& Machine::cpu() {
    if (!cpu_slot_.cpu) cpu_slot_.cpu = std::make_unique<Cpu>(*this);
    return *cpu_slot_.cpu;
}

Machine::CpuSlot::CpuSlot() = default;
Machine::CpuSlot::CpuSlot(const CpuSlot&) {}
Machine::CpuSlot& Machine::CpuSlot::operator=(const CpuSlot&) { return *this; }
Machine::CpuSlot::~CpuSlot() = default;

}  // namespace sim
