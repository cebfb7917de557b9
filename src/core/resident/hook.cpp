// Attaching the video hook inside the running program.
#include "resident/hook.h"

#include <stddef.h>

#include "hw/platform.h"
#include "records/resident_data.h"

namespace {

constexpr uint8_t VIDEO_INTERRUPT = 0x10;
// Ctrl-Break (the BIOS's) and Ctrl-C (DOS's): taken over while the hook is attached.
constexpr uint8_t BREAK_INTERRUPTS[] = {0x1B, 0x23};
// The IRET in the last byte of the hook's code.
constexpr uint16_t BREAK_HANDLER = offsetof(ResidentData, hook_code) + RESIDENT_HOOK_SIZE - 1;

struct Vector {
    uint16_t segment, offset;
};
// Filled by attach_hook and read back by detach_hook, so detach_hook restores the break vectors
// only after an attach has saved them.
Vector break_vectors[sizeof BREAK_INTERRUPTS];

void set_vector(uint8_t number, uint16_t segment, uint16_t offset) {
    Regs r;
    r.ax = static_cast<uint16_t>(0x2500 | number);
    r.ds = segment;
    r.dx = offset;
    uint16_t interrupts = interrupts_disable();
    dos_call(r);
    interrupts_restore(interrupts);
}

// DOS function 35h returns the vector in ES:BX, segment and offset.
Vector get_vector(uint8_t number) {
    Regs r;
    r.ax = static_cast<uint16_t>(0x3500 | number);
    dos_call(r);
    return Vector{r.es, r.bx};
}

}  // namespace

// The load image begins 10h paragraphs (the 256-byte program prefix) above the PSP.
uint16_t resident_image_segment() { return static_cast<uint16_t>(program_psp() + 0x10); }

void publish_resident() {
    uint16_t segment = resident_image_segment();
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&resident);
    for (uint16_t i = 0; i < sizeof(ResidentData); ++i) far_write(segment, i, bytes[i]);
}

void chain_hook() {
    Vector previous = get_vector(VIDEO_INTERRUPT);
    // Stored low byte first, offset then segment, the layout that detach_hook reads back.
    resident.saved_previous_handler[0] = static_cast<uint8_t>(previous.offset & 0xFF);
    resident.saved_previous_handler[1] = static_cast<uint8_t>(previous.offset >> 8);
    resident.saved_previous_handler[2] = static_cast<uint8_t>(previous.segment & 0xFF);
    resident.saved_previous_handler[3] = static_cast<uint8_t>(previous.segment >> 8);
    // The saved handler goes into resident before publishing, so the copy the hook reads carries
    // it, and the vector changes only once that copy is in place.
    publish_resident();
    set_vector(VIDEO_INTERRUPT, resident_image_segment(), offsetof(ResidentData, hook_code));
}

bool attach_hook() {
    chain_hook();
    for (uint16_t i = 0; i < sizeof BREAK_INTERRUPTS; ++i) {
        break_vectors[i] = get_vector(BREAK_INTERRUPTS[i]);
        set_vector(BREAK_INTERRUPTS[i], resident_image_segment(), BREAK_HANDLER);
    }
    return true;
}

bool detach_hook() {
    const uint8_t* saved = resident.saved_previous_handler;
    // Rebuilds the segment from saved bytes 2-3 and the offset from bytes 0-1.
    set_vector(VIDEO_INTERRUPT, static_cast<uint16_t>(saved[2] | (saved[3] << 8)),
               static_cast<uint16_t>(saved[0] | (saved[1] << 8)));
    for (uint16_t i = 0; i < sizeof BREAK_INTERRUPTS; ++i)
        set_vector(BREAK_INTERRUPTS[i], break_vectors[i].segment, break_vectors[i].offset);
    return true;
}
