// ogxsim show: the board, the video mode, the INT 10h chain down to the BIOS, the refresh code,
// the memory clock and the live timing.
#include "tools/ogxsim/commands.h"

#include <cstddef>
#include <cstdio>
#include <string>

#include "records/resident_data.h"
#include "sim/display/monitor.h"
#include "sim/machine/machine.h"
#include "sim/store/store.h"

namespace tools {
namespace {

// What handles INT 10h at the address: the first step only, or the whole chain down to the BIOS.
// A resident OGXMODE is known by its signature text 12Fh bytes after its hook; it leads on to the
// handler it saved. A far jump leads on to its target. Anything else is another program's code.
std::string video_chain(const sim::Machine& machine, uint16_t segment, uint16_t offset, bool whole) {
    constexpr uint16_t SIGNATURE_DISTANCE = RESIDENT_HOOK_SIZE;
    constexpr uint16_t HOOK_TO_SAVED =
        offsetof(ResidentData, hook_code) - offsetof(ResidentData, saved_previous_handler);
    constexpr uint16_t HOOK_TO_PSP = offsetof(ResidentData, signature_psp) - offsetof(ResidentData, hook_code);
    static const char signature[] = "Orvanta GX CUSTOM MONITOR";
    std::string out;
    char text[96];
    for (int step = 0; step < 16; ++step) {
        if (step) out += " -> ";
        if (segment == sim::BIOS_INT10_SEGMENT && offset == sim::BIOS_INT10_OFFSET) {
            if (!whole) return "the video BIOS";
            snprintf(text, sizeof text, "%04X:%04X the video BIOS", segment, offset);
            return out + text;
        }
        bool ours = true;
        for (uint16_t i = 0; i < 25; ++i)
            ours = ours && machine.read8(segment, static_cast<uint16_t>(offset + SIGNATURE_DISTANCE + i)) ==
                               static_cast<uint8_t>(signature[i]);
        uint16_t next_segment = 0, next_offset = 0;
        if (ours) {
            uint16_t psp = machine.read16(segment, static_cast<uint16_t>(offset + HOOK_TO_PSP));
            if (!whole) return "a resident OGXMODE";
            snprintf(text, sizeof text, "%04X:%04X resident OGXMODE (PSP %04X)", segment, offset, psp);
            uint16_t saved = static_cast<uint16_t>(offset - HOOK_TO_SAVED);
            next_offset = machine.read16(segment, saved);
            next_segment = machine.read16(segment, static_cast<uint16_t>(saved + 2));
        } else if (machine.read8(segment, offset) == 0xEA) {
            if (!whole) return "another program's handler";
            snprintf(text, sizeof text, "%04X:%04X another program's handler", segment, offset);
            next_offset = machine.read16(segment, static_cast<uint16_t>(offset + 1));
            next_segment = machine.read16(segment, static_cast<uint16_t>(offset + 3));
        } else {
            if (!whole) return "another program's handler";
            snprintf(text, sizeof text, "%04X:%04X another program's handler (where it leads is unknown)",
                     segment, offset);
            return out + text;
        }
        out += text;
        segment = next_segment;
        offset = next_offset;
    }
    return out + " -> ...";
}

}  // namespace

int cmd_show(const Parsed& p) {
    sim::MachineDir dir(p.machine, sim::MachineDir::Access::Look);
    sim::Machine machine;
    load_existing(dir, machine);
    const uint8_t mode = machine.read8(0x0000, 0x449);
    const uint16_t vec_off = machine.read16(0x0000, 0x10 * 4);
    const uint16_t vec_seg = machine.read16(0x0000, 0x10 * 4 + 2);

    printf("Machine:          %s\n", p.machine.c_str());
    printf("Board:            %s\n", board_summary(machine.board).c_str());
    // The mode named as the board has set it, so every number the board knows has its name.
    const std::string mode_text = sim::mode_description(machine.vga.mode);
    printf("Video mode:       %02Xh, %s (BIOS data 0449h)\n", mode, mode_text.c_str());
    if (machine.vga.mode.vesa)
        printf("VESA mode:        %03Xh, %s (set through 4F02h)\n", machine.vga.mode.vesa, mode_text.c_str());
    if (machine.second_adapter_active()) printf("Display:          the second adapter\n");

    printf("INT 10h vector:   %04X:%04X, %s\n", vec_seg, vec_off, video_chain(machine, vec_seg, vec_off, false).c_str());
    printf("INT 10h chain:    %s\n", video_chain(machine, vec_seg, vec_off, true).c_str());
    printf("Refresh code:     %Xh (CR5B bits 0-3)\n", machine.vga.crtc[0x5B] & 0x0F);
    const uint8_t clock_register = sim::board::MEMORY_CLOCK_REGISTER;
    double mhz = 0;
    if (machine.memory_clock_mhz(mhz))
        printf("Memory clock:     word %06Xh, %.1f MHz\n", machine.vga.clock.words[clock_register] & 0xFFFFFF, mhz);
    else
        printf("Memory clock:     not programmed since the machine was built\n");
    const sim::Machine::Timing t = machine.live_timing();
    printf("Timing:           %.1f kHz horizontal, %.1f Hz refresh (pixel clock %.3f MHz, totals %d x %d)\n",
           t.h_khz, t.v_hz, t.pixel_clock_mhz, t.h_total, t.v_total);
    const sim::CrtRaster r = sim::crt_raster(machine.vga);
    const unsigned d = r.dots_per_char;
    printf("Horizontal sync:  dots %u-%u (%u dots, %s); front porch %u dots, back porch %u dots, display %u dots\n",
           r.h_sync_start * d, r.h_sync_end * d, r.h_sync_width(), r.h_sync_negative ? "negative" : "positive",
           r.h_front_porch(), r.picture_left(), r.h_display * d);
    printf("Vertical sync:    lines %u-%u (%u lines, %s); front porch %u lines, back porch %u lines, display %u lines\n",
           r.v_sync_start, r.v_sync_end, r.v_sync_width(), r.v_sync_negative ? "negative" : "positive",
           r.v_front_porch(), r.picture_top(), r.v_display);
    return 0;
}

}  // namespace tools
