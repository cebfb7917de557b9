// The program's local heap.
//
// A fixed arena of HEAP_ARENA_SIZE bytes, the size of a modest DOS near heap: room for the
// whole-screen slot (4000 bytes) together with sixteen message boxes (about 750 bytes each with
// their records), so that the window stack's own limit can be reached; a run of large windows
// (the help viewer saves 79 x 18 cells) exhausts the arena first, and then open_window fails
// as it would on the real machine.
//
// Blocks are laid out one after another, each behind a small header; allocation takes the
// first free block that is large enough and splits off the rest, release merges neighbouring
// free blocks again. A pointer the heap did not hand out, or one already released, is ignored.
#include "ui/heap.h"

#include <stddef.h>

namespace {

constexpr uint16_t HEAP_ARENA_SIZE = 20480;
// Payloads are aligned for any record the program keeps in them (pointers included).
constexpr uint16_t ALIGN = sizeof(void*) > 2 ? static_cast<uint16_t>(sizeof(void*)) : 2;

struct Header {
    uint16_t size;      // whole block, header included; a multiple of ALIGN
    uint16_t used;      // non-zero while handed out
};
constexpr uint16_t HEADER_SIZE =
    static_cast<uint16_t>((sizeof(Header) + ALIGN - 1) / ALIGN * ALIGN);

alignas(sizeof(void*) > 2 ? sizeof(void*) : 2) unsigned char arena[HEAP_ARENA_SIZE];
bool ready = false;

Header* at(uint16_t offset) { return reinterpret_cast<Header*>(arena + offset); }

void init() {
    if (ready) return;
    Header* h = at(0);
    h->size = HEAP_ARENA_SIZE;
    h->used = 0;
    ready = true;
}

// Merges every run of adjacent free blocks.
void coalesce() {
    uint16_t offset = 0;
    while (offset < HEAP_ARENA_SIZE) {
        Header* h = at(offset);
        if (!h->used) {
            uint16_t next = static_cast<uint16_t>(offset + h->size);
            while (next < HEAP_ARENA_SIZE && !at(next)->used) {
                h->size = static_cast<uint16_t>(h->size + at(next)->size);
                next = static_cast<uint16_t>(offset + h->size);
            }
        }
        offset = static_cast<uint16_t>(offset + h->size);
    }
}

}  // namespace

void* heap_alloc(uint16_t size) {
    init();
    if (size == 0 || size > HEAP_ARENA_SIZE - HEADER_SIZE) return nullptr;
    uint16_t need = static_cast<uint16_t>((size + HEADER_SIZE + ALIGN - 1) / ALIGN * ALIGN);
    uint16_t offset = 0;
    while (offset < HEAP_ARENA_SIZE) {
        Header* h = at(offset);
        if (!h->used && h->size >= need) {
            // Split when the rest can hold a block of its own.
            if (h->size - need >= HEADER_SIZE + ALIGN) {
                Header* rest = at(static_cast<uint16_t>(offset + need));
                rest->size = static_cast<uint16_t>(h->size - need);
                rest->used = 0;
                h->size = need;
            }
            h->used = 1;
            return arena + offset + HEADER_SIZE;
        }
        offset = static_cast<uint16_t>(offset + h->size);
    }
    return nullptr;
}

void heap_free(void* block) {
    if (!block || !ready) return;
    unsigned char* p = static_cast<unsigned char*>(block);
    if (p < arena + HEADER_SIZE || p >= arena + HEAP_ARENA_SIZE) return;
    uint16_t target = static_cast<uint16_t>(p - arena - HEADER_SIZE);
    // Only a block that the walk reaches, and that is in use, is released.
    uint16_t offset = 0;
    while (offset < HEAP_ARENA_SIZE && offset < target) offset = static_cast<uint16_t>(offset + at(offset)->size);
    if (offset != target || !at(offset)->used) return;
    at(offset)->used = 0;
    coalesce();
}

uint16_t heap_largest_free() {
    init();
    uint16_t largest = 0;
    uint16_t offset = 0;
    while (offset < HEAP_ARENA_SIZE) {
        Header* h = at(offset);
        if (!h->used && h->size - HEADER_SIZE > largest)
            largest = static_cast<uint16_t>(h->size - HEADER_SIZE);
        offset = static_cast<uint16_t>(offset + h->size);
    }
    return largest;
}
