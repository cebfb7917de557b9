// CRC-32C (Castagnoli) of the machine's state file: with the processor's CRC instruction where it
// has one (the state is checked at every start), else by table.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sim {

uint32_t crc32c(const void* data, size_t length);

}  // namespace sim
