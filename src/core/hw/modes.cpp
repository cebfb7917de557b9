// Text modes through the equipment word, the probe for a second adapter, and the switches between
// colour and monochrome operation.
#include "hw/modes.h"

#include "records/config_block.h"
#include "hw/platform.h"
#include "hw/video.h"

namespace {

constexpr uint16_t MISC_OUTPUT_READ = 0x3CC;
constexpr uint16_t MISC_OUTPUT_WRITE = 0x3C2;
constexpr uint16_t BDA_EQUIPMENT = 0x0410;     // low byte; bits 4-5 the initial video mode
constexpr uint16_t BDA_VIDEO_CONTROL = 0x0487; // bit 1: monochrome monitor
constexpr uint16_t BDA_SWITCHES = 0x0488;
constexpr uint16_t BDA_VGA_FLAGS = 0x0489;     // bits 1-2: grey-scale summing, monochrome display
constexpr uint16_t BDA_DCC_INDEX = 0x048A;     // bits 1-2

void bda_update(uint16_t address, uint8_t keep_mask, uint8_t set_bits) {
    bios_data_write(address, static_cast<uint8_t>((bios_data_read(address) & keep_mask) | set_bits));
}

void misc_output_update(uint8_t keep_mask, uint8_t set_bits) {
    port_out(MISC_OUTPUT_WRITE, static_cast<uint8_t>((port_in(MISC_OUTPUT_READ) & keep_mask) | set_bits));
}

void crtc_at_write(uint16_t port, uint8_t index, uint8_t value) {
    port_out(port, index);
    port_out(static_cast<uint16_t>(port + 1), value);
}

uint8_t crtc_at_read(uint16_t port, uint8_t index) {
    port_out(port, index);
    return port_in(static_cast<uint16_t>(port + 1));
}

}  // namespace

void set_mode_with_equipment(uint8_t mode) {
    uint8_t bits = mode <= 1 ? 0x10 : mode <= 6 ? 0x20 : 0x30;
    bda_update(BDA_EQUIPMENT, 0xCF, bits);
    Regs r;
    r.ax = mode;   // AH = 00h set mode
    video_bios(r);
}

bool probe_other_adapter(uint16_t port) {
    // Point the board's own CRT controller away from the probed port.
    uint8_t misc = port_in(MISC_OUTPUT_READ);
    uint8_t away = port == 0x3D4 ? static_cast<uint8_t>(misc & 0xFE) : static_cast<uint8_t>(misc | 0x01);
    port_out(MISC_OUTPUT_WRITE, away);

    uint8_t kept = crtc_at_read(port, 0x0E);
    bool answers = false;
    uint16_t interrupts = interrupts_disable();
    crtc_at_write(port, 0x0E, 0x00);
    if (crtc_at_read(port, 0x0E) == 0x00) {
        crtc_at_write(port, 0x0E, 0x2A);
        answers = crtc_at_read(port, 0x0E) == 0x2A;
    }
    interrupts_restore(interrupts);

    crtc_at_write(port, 0x0E, kept);
    port_out(MISC_OUTPUT_WRITE, misc);
    return answers;
}

void switch_to_colour() {
    if (probe_other_adapter(0x3D4)) {           // a separate colour adapter
        set_mode_with_equipment(7);
        set_mode_with_equipment(3);
        return;
    }
    set_mode_with_equipment(7);
    bda_update(BDA_SWITCHES, 0xFD, 0x00);
    bda_update(BDA_VIDEO_CONTROL, 0xFD, 0x00);
    misc_output_update(0xFF, 0x01);             // CRT controller at 3D4h
    bda_update(BDA_VGA_FLAGS, 0xF9, 0x00);
    bda_update(BDA_DCC_INDEX, 0xF9, 0x02);
    set_mode_with_equipment(3);
}

void switch_to_mono() {
    if (probe_other_adapter(0x3B4)) {           // a separate monochrome adapter
        set_mode_with_equipment(3);
        set_mode_with_equipment(7);
        return;
    }
    set_mode_with_equipment(3);
    set_mode_with_equipment(7);
    bda_update(BDA_SWITCHES, 0xFF, 0x02);
    bda_update(BDA_VIDEO_CONTROL, 0xFF, 0x02);
    misc_output_update(0xFE, 0x00);             // CRT controller at 3B4h
    bda_update(BDA_VGA_FLAGS, 0xFF, 0x06);
    bda_update(BDA_DCC_INDEX, 0xF9, 0x04);
}

void set_text_mode(uint8_t config_flags) {
    if (config_flags & CONFIG_COLOUR) {
        set_mode(3);
        select_text_buffer(0xB800);
    } else {
        set_mode(7);
        select_text_buffer(0xB000);
    }
}

void switch_and_set_text_mode(uint8_t config_flags) {
    if (config_flags & CONFIG_COLOUR)
        switch_to_colour();
    else
        switch_to_mono();
    set_text_mode(config_flags);
}
