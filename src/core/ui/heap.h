// The program's local heap: a fixed arena from which the window save buffers and the whole-screen
// slot are taken. Allocation can fail; the largest free block feeds the status line.
// The arena holds 20480 bytes (see heap.cpp); blocks are taken first-fit and merged on release.
#pragma once

#include <stdint.h>

void*    heap_alloc(uint16_t size);     // nullptr when no block is large enough
void     heap_free(void* block);        // nullptr is ignored
uint16_t heap_largest_free();           // bytes of the largest block that can still be had
