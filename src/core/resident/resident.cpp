// Install, presence check and unload of the resident timing module, and the common tail of the
// mode commands.
#include "resident/resident.h"

#include <stddef.h>

#include "hw/platform.h"
#include "records/resident_data.h"
#include "records/run_state.h"
#include "resident/hook.h"
#include "timing/apply.h"
#include "timing/tables.h"
#include "ui/config_save.h"
#include "ui/text.h"

namespace {

constexpr uint16_t SIGNATURE_LENGTH = sizeof resident.signature_text;
// From the hook's entry to the parts of the resident data that a removal reads.
constexpr uint16_t HOOK_TO_SAVED_HANDLER =
    offsetof(ResidentData, hook_code) - offsetof(ResidentData, saved_previous_handler);
constexpr uint16_t HOOK_TO_PSP = offsetof(ResidentData, signature_psp) - offsetof(ResidentData, hook_code);

constexpr uint8_t ARENA_BLOCK_MIDDLE = 'M';

// Texts for DOS function 09h, each ended by '$'.
const char banner_message[] =
    "\r\nOrvanta GX CUSTOM MONITOR, V1.0\r\n"
    "Copyright (C) 1994 Quillon Technology. All rights reserved. \r\n$";
const char already_message[] = "\r\n  Orvanta GX CUSTOM MONITOR is already installed.\r\n\n$";
const char installed_message[] = "\r\n  Orvanta GX CUSTOM MONITOR is installed.\r\n\n$";
const char unloaded_message[] = "\r\n  Orvanta GX CUSTOM MONITOR is unloaded from memory.\r\n\n$";
const char absent_message[] = "\r\n  Orvanta GX CUSTOM MONITOR is not installed.\r\n\n$";
// A program started from a shell of a running OGXMODE whose hook is attached: a copy installed now
// would chain into that program's memory, which is freed when it ends.
const char in_use_message[] = "\r\n  Orvanta GX CUSTOM MONITOR is in use by a running OGXMODE; not installed.\r\n\n$";

constexpr uint16_t PSP_PARENT = 0x16;
constexpr uint16_t PSP_ENVIRONMENT = 0x2C;
constexpr uint16_t MAX_PARENTS = 32;   // a longer chain of parents is damaged

void dos_print(const char* text) {
    Regs r;
    r.ax = 0x0900;
    r.data = const_cast<char*>(text);
    dos_call(r);
}

uint16_t far_word(uint16_t segment, uint16_t offset) {
    return static_cast<uint16_t>(far_read(segment, offset) |
                                 (far_read(segment, static_cast<uint16_t>(offset + 1)) << 8));
}

// The hook that the INT 10h vector leads to when our signature follows it, with the PSP its
// signature record names; segment 0 when the signature is not there.
struct SignedHook {
    InstalledCopy copy;
    uint16_t psp = 0;
};

SignedHook hook_in_vector() {
    Regs r;
    r.ax = 0x3510;
    dos_call(r);
    uint16_t at = static_cast<uint16_t>(r.bx + RESIDENT_HOOK_SIZE);
    for (uint16_t i = 0; i < SIGNATURE_LENGTH; ++i)
        if (far_read(r.es, static_cast<uint16_t>(at + i)) != static_cast<uint8_t>(resident.signature_text[i]))
            return SignedHook{};
    return SignedHook{InstalledCopy{r.es, r.bx}, far_word(r.es, static_cast<uint16_t>(r.bx + HOOK_TO_PSP))};
}

// Whether the PSP is the running program's or that of one of its parents (PSP:16h, up to the
// command interpreter that is its own parent): a program that has not ended, whose hook is only
// attached while it runs.
bool program_not_ended(uint16_t psp) {
    uint16_t p = program_psp();
    for (uint16_t i = 0; i < MAX_PARENTS && p != 0; ++i) {
        if (p == psp) return true;
        uint16_t parent = far_word(p, PSP_PARENT);
        if (parent == p) break;
        p = parent;
    }
    return false;
}

}  // namespace

void store_signature_psp(uint16_t psp) {
    resident.signature_psp[0] = static_cast<uint8_t>(psp & 0xFF);
    resident.signature_psp[1] = static_cast<uint8_t>(psp >> 8);
}

InstalledCopy find_installed_copy() {
    SignedHook hook = hook_in_vector();
    if (hook.copy.segment == 0 || program_not_ended(hook.psp)) return InstalledCopy{};
    return hook.copy;
}

void release_program_blocks() {
    Regs lists;
    lists.ax = 0x5200;
    dos_call(lists);
    if (lists.es == 0 && lists.bx == 0) return;
    // The word just below ES:BX, also when BX is 0 or 1 (it then lies in the paragraph below).
    uint16_t mcb = lists.bx >= 2 ? far_word(lists.es, static_cast<uint16_t>(lists.bx - 2))
                                 : far_word(static_cast<uint16_t>(lists.es - 1), static_cast<uint16_t>(lists.bx + 14));
    uint16_t psp = program_psp();
    uint16_t environment = far_word(psp, PSP_ENVIRONMENT);
    for (;;) {
        if (far_read(mcb, 0) != ARENA_BLOCK_MIDDLE) return;
        uint16_t owner = far_word(mcb, 1);
        uint16_t size = far_word(mcb, 3);
        uint16_t data = static_cast<uint16_t>(mcb + 1);
        if (owner == psp && data != psp) {
            Regs release;
            release.ax = 0x4900;
            release.es = data;
            dos_call(release);   // errors ignored
            // DOS hands the block to the next program: the prefix no longer names it.
            if (data == environment && !release.carry()) {
                far_write(psp, PSP_ENVIRONMENT, 0);
                far_write(psp, static_cast<uint16_t>(PSP_ENVIRONMENT + 1), 0);
            }
        }
        // A chain that would run past the top of the address space is damaged: stop there.
        uint32_t next = static_cast<uint32_t>(mcb) + size + 1;
        if (next > 0xFFFF) return;
        mcb = static_cast<uint16_t>(next);
    }
}

void remove_installed_copy(const InstalledCopy& copy) {
    uint16_t saved = static_cast<uint16_t>(copy.hook_offset - HOOK_TO_SAVED_HANDLER);
    Regs set;
    set.ax = 0x2510;
    set.dx = far_word(copy.segment, saved);
    set.ds = far_word(copy.segment, static_cast<uint16_t>(saved + 2));
    uint16_t interrupts = interrupts_disable();
    dos_call(set);
    interrupts_restore(interrupts);

    Regs release;
    release.ax = 0x4900;
    release.es = far_word(copy.segment, static_cast<uint16_t>(copy.hook_offset + HOOK_TO_PSP));
    dos_call(release);   // errors ignored
}

bool remove_if_installed() {
    InstalledCopy copy = find_installed_copy();
    if (copy.segment == 0) return false;
    remove_installed_copy(copy);
    return true;
}

void install_resident() {
    dos_print(banner_message);
    SignedHook hook = hook_in_vector();
    if (hook.copy.segment != 0) {
        if (program_not_ended(hook.psp)) {
            dos_print(in_use_message);
            program_exit(1);
        }
        dos_print(already_message);
        program_exit(0);
    }
    chain_hook();
    dos_print(installed_message);
    Regs stay;
    stay.ax = 0x3100;
    stay.dx = RESIDENT_PARAGRAPHS;
    dos_call(stay);
    program_exit(0);   // not reached: DOS keeps the program and ends it
}

void unload_resident() {
    dos_print(banner_message);
    InstalledCopy copy = find_installed_copy();
    if (copy.segment == 0) {
        dos_print(absent_message);
    } else {
        remove_installed_copy(copy);
        dos_print(unloaded_message);
    }
    program_exit(0);
}

void set_up_configured_monitor(bool save) {
    uint8_t index = config_block().monitor_index;
    if (index == CUSTOM_MONITOR) {
        release_program_blocks();
        install_resident();
    }
    const MonitorRecord& monitor = monitor_record(index);
    apply_timing_class(monitor.timing_class);
    if (save) save_configuration();
    print("\n Configured Monitor: %s\n", monitor.label + 2);
}

void after_mode_command() {
    if (run_state.state_flags & (STATE_CUSTOM_SAVED | STATE_RESIDENT_REMOVED)) set_up_configured_monitor(false);
    program_exit(0);
}
