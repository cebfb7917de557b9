// The simulated PC: building a fresh machine.
#include "sim/machine.h"

namespace sim {

void Machine::reset(const BoardConfig& config) {
    board = config;
    memory.assign(ADDRESS_SPACE, 0);
    vram.assign(static_cast<size_t>(config.memory_mb) << 20, 0);
    vga = Vga{};
    keys.clear();
    interrupts_enabled = true;
    init_dos();
}

}  // namespace sim
