// ogxsim int10: an INT 10h call through the vector, as another program makes it.
#include "tools/ogxsim/commands.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/platform_host.h"
#include "sim/machine/machine.h"
#include "sim/store/store.h"

namespace tools {
namespace {

// Where int10 points ES:DI, DS:SI (and ES:BP, ES:DX) unless told otherwise: a 64 KB segment of
// conventional memory whose bytes are put back after the call, so that a buffer the function fills
// is printed, not stored with the machine.
constexpr uint16_t SCRATCH_SEGMENT = 0x9000;

}  // namespace

int cmd_int10(const Parsed& p) {
    sim::Regs r;
    r.flags = 0x0202;   // a program's flags at its INT: interrupts enabled (and bit 1, always set)
    uint16_t* fields[] = {&r.ax, &r.bx, &r.cx, &r.dx};
    for (size_t i = 0; i < p.words.size(); ++i) *fields[i] = hex16(p.words[i]);
    r.ds = r.es = SCRATCH_SEGMENT;
    bool scratch = true;
    const std::pair<const char*, uint16_t*> pointers[] = {
        {"--es", &r.es}, {"--di", &r.di}, {"--ds", &r.ds}, {"--si", &r.si}, {"--bp", &r.bp}};
    for (const auto& [option, field] : pointers)
        if (p.has(option)) {
            *field = hex16(p.options.at(option));
            if (std::string(option) == "--es" || std::string(option) == "--ds") scratch = false;
        }
    const int dump = p.has("--dump") ? decimal_in("--dump", p.options.at("--dump"), 1, 65536) : 0;
    sim::MachineDir dir(p.machine);
    sim::Machine machine;
    load_existing(dir, machine);
    const uint16_t buffer_segment = r.es, buffer_offset = r.di;
    std::vector<uint8_t> kept;
    if (scratch)
        for (uint32_t i = 0; i < 0x10000; ++i) kept.push_back(machine.read8(SCRATCH_SEGMENT, static_cast<uint16_t>(i)));
    host::bind(&machine);
    machine.int10(r);
    host::bind(nullptr);
    std::vector<uint8_t> returned;
    for (int i = 0; i < dump; ++i)
        returned.push_back(machine.read8(buffer_segment, static_cast<uint16_t>(buffer_offset + i)));
    if (scratch)
        for (uint32_t i = 0; i < 0x10000; ++i) machine.write8(SCRATCH_SEGMENT, static_cast<uint16_t>(i), kept[i]);
    dir.save(machine);
    printf("AX=%04X BX=%04X CX=%04X DX=%04X SI=%04X DI=%04X BP=%04X DS=%04X ES=%04X flags=%04X\n", r.ax, r.bx,
           r.cx, r.dx, r.si, r.di, r.bp, r.ds, r.es, r.flags);
    for (size_t row = 0; row < returned.size(); row += 16) {
        printf("%04X:%04X ", buffer_segment, static_cast<uint16_t>(buffer_offset + row));
        std::string text;
        for (size_t i = row; i < row + 16; ++i) {
            if (i < returned.size()) {
                printf(" %02X", returned[i]);
                text += returned[i] >= 0x20 && returned[i] < 0x7F ? static_cast<char>(returned[i]) : '.';
            } else {
                printf("   ");
            }
        }
        printf("  %s\n", text.c_str());
    }
    return 0;
}

}  // namespace tools
