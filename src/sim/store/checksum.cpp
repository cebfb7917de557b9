#include "sim/store/checksum.h"

#if defined(__x86_64__)
#include <cpuid.h>
#endif

#include <array>
#include <cstring>

namespace sim {
namespace {

constexpr uint32_t POLYNOMIAL = 0x82F63B78;   // CRC-32C, reflected

constexpr std::array<uint32_t, 256> make_table() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ POLYNOMIAL : c >> 1;
        table[i] = c;
    }
    return table;
}
constexpr std::array<uint32_t, 256> TABLE = make_table();

uint32_t by_table(uint32_t crc, const uint8_t* p, size_t n) {
    while (n--) crc = TABLE[(crc ^ *p++) & 0xFF] ^ (crc >> 8);
    return crc;
}

#if defined(__x86_64__)
__attribute__((target("sse4.2"))) uint32_t by_instruction(uint32_t crc, const uint8_t* p, size_t n) {
    uint64_t c = crc;
    while (n >= 8) {
        uint64_t word;
        std::memcpy(&word, p, 8);
        c = __builtin_ia32_crc32di(c, word);
        p += 8;
        n -= 8;
    }
    crc = static_cast<uint32_t>(c);
    while (n--) crc = __builtin_ia32_crc32qi(crc, *p++);
    return crc;
}
#endif

}  // namespace

uint32_t crc32c(const void* data, size_t length) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
#if defined(__x86_64__)
    // One CPUID leaf, asked here: the programs find processor features on demand, not at start-up
    // (platform/host/cpu_model.cpp), so there is no table filled in advance to look at.
    static const bool has_instruction = [] {
        unsigned a = 0, b = 0, c = 0, d = 0;
        return __get_cpuid(1, &a, &b, &c, &d) && (c & bit_SSE4_2) != 0;
    }();
    if (has_instruction) return ~by_instruction(0xFFFFFFFFu, p, length);
#endif
    return ~by_table(0xFFFFFFFFu, p, length);
}

}  // namespace sim
