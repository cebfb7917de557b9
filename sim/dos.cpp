// DOS of the simulated PC: INT 21h, the memory arena, the program prefix, the environment.
#include "sim/dos.h"

#include "sim/drive.h"
#include "sim/machine.h"

namespace sim {

void Machine::init_dos() {
    dos = Dos{};
    dos.env = {{"PATH", "C:\\;C:\\DOS"}, {"COMSPEC", "C:\\COMMAND.COM"}, {"PROMPT", "$P$G"}};
    dos_start_program(*this);
}

void dos_start_program(Machine& m) {
    m.dos.program_psp = 0x0300;
    m.dos.program_running = true;
}

bool Machine::get_env(const std::string& name, std::string& value) const {
    for (const auto& [n, v] : dos.env) {
        if (n == name) {
            value = v;
            return true;
        }
    }
    return false;
}

uint16_t Machine::psp() const { return dos.program_psp; }

void Machine::int21(Regs& r) {
    r.flags |= 1;
    r.ax = DOS_E_FUNCTION;
}

}  // namespace sim
