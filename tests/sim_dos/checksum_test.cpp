// The state file's checksum: CRC-32C, the same by instruction and by table.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "sim/store/checksum.h"

TEST(Checksum, KnownValuesOfCrc32c) {
    EXPECT_EQ(sim::crc32c("", 0), 0x00000000u);
    EXPECT_EQ(sim::crc32c("123456789", 9), 0xE3069283u);
    // Lengths that are not a multiple of eight go through the byte-wise tail.
    const std::string text = "The quick brown fox jumps over the lazy dog";
    EXPECT_EQ(sim::crc32c(text.data(), text.size()), 0x22620404u);
}

// Bit by bit, straight from the definition.
static uint32_t reference_crc32c(const uint8_t* p, size_t n) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k) crc = (crc & 1) ? (crc >> 1) ^ 0x82F63B78u : crc >> 1;
    }
    return ~crc;
}

TEST(Checksum, LongBuffersAgreeWithTheDefinition) {
    // Long enough to be summed in parallel lanes and joined, with every remainder of the lanes'
    // split and the eight-byte steps, and the size of a real state file.
    std::mt19937 random(7);
    std::vector<uint8_t> data(200 * 1024);
    for (auto& b : data) b = static_cast<uint8_t>(random());
    for (size_t n : {3071u, 3072u, 3073u, 3080u, 3095u, 4096u + 23u, 65536u, 169443u, 200u * 1024u})
        EXPECT_EQ(sim::crc32c(data.data(), n), reference_crc32c(data.data(), n)) << n << " bytes";
}
