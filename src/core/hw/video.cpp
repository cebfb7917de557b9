// The video BIOS's mode services.
#include "hw/video.h"

#include "hw/platform.h"
#include "records/run_state.h"

void set_mode(uint8_t mode) {
    Regs r;
    r.ax = mode;
    video_bios(r);
}

uint8_t get_mode() {
    Regs r;
    r.ax = 0x0F00;
    video_bios(r);
    return r.al();
}

// Stores the segment for the program's own text writes, then asks the BIOS (AH 05h, AL 0) to show
// display page 0.
void select_text_buffer(uint16_t segment) {
    run_state.text_segment = segment;
    Regs r;
    r.ax = 0x0500;
    video_bios(r);
}
