// DOS state of the simulated PC.
#pragma once

#include <cstdint>
#include <string>

namespace sim {

struct Dos {
    // ... filled in by the DOS model
};

}  // namespace sim
