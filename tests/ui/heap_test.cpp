// The local heap: first fit, merging on release, real exhaustion, and safety against bad releases.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ui/heap.h"

namespace {

TEST(Heap, AllocationsShrinkTheLargestBlockAndReleasesMergeBack) {
    const uint16_t whole = heap_largest_free();
    ASSERT_GT(whole, 16000);   // room for the screen slot and a stack of dialogs

    void* a = heap_alloc(4000);
    void* b = heap_alloc(1000);
    void* c = heap_alloc(1000);
    ASSERT_TRUE(a && b && c);
    EXPECT_NE(a, b);
    EXPECT_LT(heap_largest_free(), whole - 6000);
    static_cast<uint8_t*>(a)[3999] = 1;   // the whole block is usable

    // A hole between two live blocks is reused by first fit, and is not merged with live ones.
    heap_free(b);
    void* again = heap_alloc(500);
    EXPECT_EQ(again, b);
    heap_free(again);

    // Released in any order, the arena becomes one block again.
    heap_free(a);
    heap_free(c);
    EXPECT_EQ(heap_largest_free(), whole);
}

TEST(Heap, ExhaustionFailsAndRecovers) {
    const uint16_t whole = heap_largest_free();
    EXPECT_EQ(heap_alloc(static_cast<uint16_t>(whole + 1)), nullptr);
    EXPECT_EQ(heap_alloc(0), nullptr);
    EXPECT_EQ(heap_alloc(0xFFFF), nullptr);

    std::vector<void*> blocks;
    while (void* p = heap_alloc(714)) blocks.push_back(p);
    EXPECT_GE(blocks.size(), 20u);
    EXPECT_LT(heap_largest_free(), 714);
    EXPECT_EQ(heap_largest_free() >> 10, 0);
    for (void* p : blocks) heap_free(p);
    EXPECT_EQ(heap_largest_free(), whole);
}

TEST(Heap, ForeignAndDoubleReleasesAreIgnored) {
    const uint16_t whole = heap_largest_free();
    void* a = heap_alloc(100);
    void* b = heap_alloc(100);
    int local = 0;
    heap_free(&local);
    heap_free(static_cast<uint8_t*>(a) + 2);   // inside a block, not its start
    heap_free(nullptr);
    heap_free(a);
    heap_free(a);
    // b is still live: a new block must not overlap it.
    void* c = heap_alloc(200);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(static_cast<uint8_t*>(c) + 200 <= static_cast<uint8_t*>(b) ||
                static_cast<uint8_t*>(c) >= static_cast<uint8_t*>(b) + 100);
    heap_free(b);
    heap_free(c);
    EXPECT_EQ(heap_largest_free(), whole);
}

}  // namespace
