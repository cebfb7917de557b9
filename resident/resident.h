// Install, presence check and unload of the resident timing module.
#pragma once

#include <stdint.h>

void store_signature_psp(uint16_t psp);    // start-up step 1: the PSP into the signature record
bool remove_if_installed();
[[noreturn]] void after_mode_command();
