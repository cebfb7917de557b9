#include "sim/store/checksum.h"

// The C library's header is C with GCC's extensions (clang's C++ rejects it): clang asks CPUID.
#if defined(__x86_64__) && __has_include(<sys/platform/x86.h>) && !defined(__clang__)
#include <sys/platform/x86.h>
#define OGX_CPU_FEATURES_OF_LIBC 1
#elif defined(__x86_64__)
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

// The CRC register carried over n zero bytes: multiplication by x^(8n) modulo the polynomial, in
// the reflected bit order of the register.
uint32_t multiply(uint32_t a, uint32_t b) {
    uint32_t product = 0;
    for (uint32_t bit = 1u << 31; bit != 0; bit >>= 1) {
        if (a & bit) product ^= b;
        b = (b & 1) ? (b >> 1) ^ POLYNOMIAL : b >> 1;
    }
    return product;
}

uint32_t shift_by_zeros(uint32_t crc, size_t n) {
    uint32_t power = 1u << 31;                 // x^0
    uint32_t square = 1u << 23;                // x^8: one byte
    for (; n != 0; n >>= 1) {
        if (n & 1) power = multiply(power, square);
        square = multiply(square, square);
    }
    return multiply(power, crc);
}

#if defined(__x86_64__)
__attribute__((target("sse4.2"))) uint32_t by_instruction(uint32_t crc, const uint8_t* p, size_t n) {
    // Three lanes at once: the instruction takes three cycles to give its result but can start one
    // every cycle. The lanes' registers are joined afterwards as if the later ones had followed.
    constexpr size_t LANES_FROM = 3 * 1024;
    if (n >= LANES_FROM) {
        const size_t lane = n / 3 / 8 * 8;
        uint64_t a = crc, b = 0, c = 0;
        for (size_t i = 0; i < lane; i += 8) {
            uint64_t wa, wb, wc;
            std::memcpy(&wa, p + i, 8);
            std::memcpy(&wb, p + lane + i, 8);
            std::memcpy(&wc, p + 2 * lane + i, 8);
            a = __builtin_ia32_crc32di(a, wa);
            b = __builtin_ia32_crc32di(b, wb);
            c = __builtin_ia32_crc32di(c, wc);
        }
        crc = shift_by_zeros(static_cast<uint32_t>(a), lane) ^ static_cast<uint32_t>(b);
        crc = shift_by_zeros(crc, lane) ^ static_cast<uint32_t>(c);
        p += 3 * lane;
        n -= 3 * lane;
    }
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
    // The C library has asked the processor already: a CPUID traps to the hypervisor on a virtual
    // machine, where asking again costs more than the checksum itself.
#if defined(OGX_CPU_FEATURES_OF_LIBC)
    static const bool has_instruction = CPU_FEATURE_ACTIVE(SSE4_2);
#else
    static const bool has_instruction = [] {
        unsigned a = 0, b = 0, c = 0, d = 0;
        return __get_cpuid(1, &a, &b, &c, &d) && (c & bit_SSE4_2) != 0;
    }();
#endif
    if (has_instruction) return ~by_instruction(0xFFFFFFFFu, p, length);
#endif
    return ~by_table(0xFFFFFFFFu, p, length);
}

}  // namespace sim
