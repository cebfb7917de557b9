// ogxsim regs: the register files as they stand.
#include "tools/ogxsim/commands.h"

#include <cstdio>

#include "sim/machine/machine.h"
#include "sim/store/store.h"

namespace tools {
namespace {

// Prints count registers from index first, sixteen to a line, each line headed by the hex index of
// its first value. A line also ends at the last value: CRT controller 00h-18h (19h values) gives
// one line of 16 and one of 9.
void print_register_file(const char* title, const uint8_t* values, int first, int count) {
    printf("%s\n", title);
    for (int i = 0; i < count; ++i) {
        if (i % 16 == 0) printf("  %02X:", first + i);
        printf(" %02X", values[first + i]);
        if (i % 16 == 15 || i == count - 1) printf("\n");
    }
}

}  // namespace

// The state is only loaded and printed; the command never saves it back.
int cmd_regs(const Parsed& p) {
    sim::MachineDir dir(p.machine, sim::MachineDir::Access::Look);
    sim::Machine machine;
    load_existing(dir, machine);
    const sim::Vga& v = machine.vga;
    printf("Miscellaneous Output: %02X\n", v.misc_output);
    print_register_file("CRT controller 00h-18h:", v.crtc, 0x00, 0x19);
    print_register_file("CRT controller extended 30h-6Fh:", v.crtc, 0x30, 0x40);
    print_register_file("Sequencer 00h-04h:", v.seq, 0x00, 0x05);
    print_register_file("Graphics controller 00h-08h:", v.gc, 0x00, 0x09);
    return 0;
}

}  // namespace tools
