// Attaching the video hook inside the running program.
#include "resident/hook.h"

#include <stddef.h>

#include "hw/platform.h"
#include "records/resident_data.h"

namespace {

constexpr uint8_t VIDEO_INTERRUPT = 0x10;

void set_video_vector(uint16_t segment, uint16_t offset) {
    Regs r;
    // AH=25h is the DOS set-vector call with AL the interrupt; DS:DX is the new handler, here
    // 0x2510.
    r.ax = static_cast<uint16_t>(0x2500 | VIDEO_INTERRUPT);
    r.ds = segment;
    r.dx = offset;
    // Interrupts stay off across the call, so no INT 10h runs while the vector is changing.
    uint16_t interrupts = interrupts_disable();
    dos_call(r);
    interrupts_restore(interrupts);
}

}  // namespace

// The load image begins 10h paragraphs (the 256-byte PSP) after the PSP segment.
uint16_t resident_image_segment() { return static_cast<uint16_t>(program_psp() + 0x10); }

void publish_resident() {
    uint16_t segment = resident_image_segment();
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&resident);
    for (uint16_t i = 0; i < sizeof(ResidentData); ++i) far_write(segment, i, bytes[i]);
}

bool attach_hook() {
    Regs get;
    // AH=35h returns the current INT 10h vector in ES:BX.
    get.ax = static_cast<uint16_t>(0x3500 | VIDEO_INTERRUPT);
    dos_call(get);
    // Stored offset first, each word low byte first, as detach_hook reads it back.
    resident.saved_previous_handler[0] = static_cast<uint8_t>(get.bx & 0xFF);
    resident.saved_previous_handler[1] = static_cast<uint8_t>(get.bx >> 8);
    resident.saved_previous_handler[2] = static_cast<uint8_t>(get.es & 0xFF);
    resident.saved_previous_handler[3] = static_cast<uint8_t>(get.es >> 8);
    // The copy in the image must hold the saved handler before the vector is pointed at hook_code.
    publish_resident();
    set_video_vector(resident_image_segment(), offsetof(ResidentData, hook_code));
    return true;
}

bool detach_hook() {
    const uint8_t* saved = resident.saved_previous_handler;
    // Restores from this program's own record of the handler, saved by attach_hook.
    set_video_vector(static_cast<uint16_t>(saved[2] | (saved[3] << 8)),
                     static_cast<uint16_t>(saved[0] | (saved[1] << 8)));
    return true;
}
