// Install, presence check and unload of the resident timing module.
//
// The resident copy is the first part of a program's load image kept by DOS after the rest of the
// program ended: the video hook with its data, found through the INT 10h vector by the signature
// text that lies a fixed distance after the hook's entry.
#pragma once

#include <stdint.h>

// Where an installed copy's hook is: the INT 10h vector. segment 0 = none.
struct InstalledCopy {
    uint16_t segment = 0;
    uint16_t hook_offset = 0;
};

void store_signature_psp(uint16_t psp);    // start-up step 1: the PSP into the signature record

// The copy that the INT 10h vector leads to, when the 25 bytes at its hook + 12Fh are our signature
// text and the PSP in its signature record is neither the running program's nor one of its
// parents' (a hook attached by a program that has not ended is no resident copy); segment 0
// otherwise.
InstalledCopy find_installed_copy();
// Frees every block of the DOS arena that the running program owns, its own program block aside.
// The walk stops at the first header that is not 'M'. When the environment block is freed, PSP:2Ch
// becomes 0.
void release_program_blocks();
// INT 10h back to the handler the copy saved; the copy's program block freed.
void remove_installed_copy(const InstalledCopy& copy);
// find_installed_copy, then remove_installed_copy; true when a copy was found. Prints nothing.
bool remove_if_installed();
// Banner; "already" when a copy is in place; refused (exit code 1) while the hook of a program
// that has not ended is in the vector; else the hook attached and the program kept resident.
[[noreturn]] void install_resident();
// Banner; the installed copy removed ("unloaded") or "not installed". Exit code 0.
[[noreturn]] void unload_resident();
// The configured monitor put in place: the custom monitor's module installed (never returns), any
// other monitor's timing class applied, saved when asked, and its name printed.
void set_up_configured_monitor(bool save);
// The last step of every mode command: reinstalls the module or re-applies the configured monitor
// when the run took a copy away or saved custom timings; ends the program.
[[noreturn]] void after_mode_command();

// The paragraphs that stay resident: the program prefix and the resident part.
constexpr uint16_t RESIDENT_PARAGRAPHS = 99;
