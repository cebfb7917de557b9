// The state file's checksum: CRC-32C, the same by instruction and by table.
#include <gtest/gtest.h>

#include <string>

#include "sim/store/checksum.h"

TEST(Checksum, KnownValuesOfCrc32c) {
    EXPECT_EQ(sim::crc32c("", 0), 0x00000000u);
    EXPECT_EQ(sim::crc32c("123456789", 9), 0xE3069283u);
    // Lengths that are not a multiple of eight go through the byte-wise tail.
    const std::string text = "The quick brown fox jumps over the lazy dog";
    EXPECT_EQ(sim::crc32c(text.data(), text.size()), 0x22620404u);
}
