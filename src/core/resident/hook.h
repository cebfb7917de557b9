// The video hook inside the running program: attach and detach, and the resident data where the
// hook reads it.
//
// The hook's code and data are the first bytes of the program's load image, at segment
// program_psp() + 10h, offset 0; the hook addresses everything relative to that segment. The program
// works on its own copy, `resident`; publish_resident() puts that copy where the hook reads it (on a
// target whose data segment is the load image itself the copy lands on itself).
#pragma once

#include <stdint.h>

uint16_t resident_image_segment();
void     publish_resident();
// INT 10h to the hook, the previous vector kept as its saved previous handler: what a copy that
// stays resident needs.
void     chain_hook();
// The hook inside the running program: chain_hook, and Ctrl-C (INT 23h) and Ctrl-Break (INT 1Bh)
// ignored until detach_hook, so that no break ends the program with INT 10h leading into it.
// Returns success.
bool     attach_hook();
// INT 10h back to the saved previous handler, INT 23h and INT 1Bh back to theirs. Returns success.
bool     detach_hook();
