// The platform operations backed by a simulated machine.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>

namespace sim { class Machine; }

namespace host {

// Binds the machine that the platform operations act on (not owned).
void bind(sim::Machine* machine);
sim::Machine* bound();

// Replaces the calendar clock (tests); an empty function restores the real one.
void set_clock(std::function<std::time_t()> clock);

}  // namespace host
