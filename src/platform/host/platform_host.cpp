// Platform operations on the simulated PC.
#include "platform/host/platform_host.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>

#include "hw/platform.h"
#include "sim/machine/machine.h"

namespace host {
namespace {
// The machine every platform operation below forwards to, set by bind and not owned here. None of
// the operations checks it, so bind must come before the first of them.
sim::Machine* g_machine = nullptr;
// When empty, calendar_time falls back to std::time, which is the state after set_clock is given
// an empty function.
std::function<std::time_t()> g_clock;

// Dereferences the bound machine without a check; calling it with nothing bound is undefined.
sim::Machine& m() { return *g_machine; }

// The program's register record and the simulated PC's carry the same registers.
sim::Regs to_machine(const Regs& r) {
    // Copies the registers field by field. The data pointer goes along too, so a BIOS service
    // reads and writes the caller's own table instead of simulated memory when it is set.
    sim::Regs s;
    s.ax = r.ax, s.bx = r.bx, s.cx = r.cx, s.dx = r.dx;
    s.si = r.si, s.di = r.di, s.bp = r.bp, s.ds = r.ds, s.es = r.es;
    s.flags = r.flags;
    s.data = r.data;
    return s;
}
// The reverse copy, so that whatever the simulated service wrote into its registers reaches the
// caller's record.
void from_machine(const sim::Regs& s, Regs& r) {
    r.ax = s.ax, r.bx = s.bx, r.cx = s.cx, r.dx = s.dx;
    r.si = s.si, r.di = s.di, r.bp = s.bp, r.ds = s.ds, r.es = s.es;
    r.flags = s.flags;
    r.data = s.data;
}
}  // namespace

void bind(sim::Machine* machine) { g_machine = machine; }
sim::Machine* bound() { return g_machine; }
void set_clock(std::function<std::time_t()> clock) { g_clock = std::move(clock); }

}  // namespace host

using host::from_machine;
using host::m;
using host::to_machine;

uint8_t port_in(uint16_t port) { return m().port_in(port); }
void port_out(uint16_t port, uint8_t value) { m().port_out(port, value); }
void port_out_word(uint16_t port, uint16_t value) { m().port_out_word(port, value); }
uint16_t port_in_word(uint16_t port) { return m().port_in_word(port); }

// Returns the old state as the FLAGS interrupt bit (0x0200), or 0 when interrupts were off, so the
// value can be handed straight back to interrupts_restore.
uint16_t interrupts_disable() {
    uint16_t previous = m().interrupts_enabled ? 0x0200 : 0;
    m().interrupts_enabled = false;
    return previous;
}
// Only bit 0x0200 of the saved value counts; any other bits are ignored.
void interrupts_restore(uint16_t previous) { m().interrupts_enabled = (previous & 0x0200) != 0; }

void video_bios(Regs& r) {
    sim::Regs s = to_machine(r);
    m().int10(s);
    from_machine(s, r);
}

uint16_t keyboard_bios_read() {
    uint16_t key = 0;
    // An ended key source throws instead of returning a key, so a caller never mistakes the end of
    // input for key 0.
    if (!m().int16_read(key)) throw sim::KeySourceEnded{};
    return key;
}

void dos_call(Regs& r) {
    sim::Regs s = to_machine(r);
    m().int21(s);
    from_machine(s, r);
}

uint8_t bios_data_read(uint16_t address) { return m().read8(0x0000, address); }
void bios_data_write(uint16_t address, uint8_t value) { m().write8(0x0000, address, value); }
uint8_t video_rom_read(uint16_t offset) { return m().read8(0xC000, offset); }
uint16_t text_buffer_read(uint16_t segment, uint16_t offset) { return m().read16(segment, offset); }
void text_buffer_write(uint16_t segment, uint16_t offset, uint16_t cell) {
    m().write16(segment, offset, cell);
}
uint8_t graphics_window_read(uint16_t offset) { return m().read8(0xA000, offset); }
void graphics_window_write(uint16_t offset, uint8_t value) { m().write8(0xA000, offset, value); }
uint8_t far_read(uint16_t segment, uint16_t offset) { return m().read8(segment, offset); }
void far_write(uint16_t segment, uint16_t offset, uint8_t value) { m().write8(segment, offset, value); }

void std_output(const char* text, uint16_t length) { m().console_write(text, length, true); }

int run_command(const char* command_line) { return m().run_command(command_line); }

// When size is non-zero, out is always left NUL-terminated, even when the name is not found. A
// longer value is cut to size-1 bytes: "ABCDEF" with size 4 gives "ABC".
bool get_environment(const char* name, char* out, uint16_t size) {
    std::string value;
    // With no room even for the terminator, nothing is written.
    if (size == 0) return false;
    out[0] = 0;
    if (!m().get_env(name, value)) return false;
    size_t n = std::min<size_t>(value.size(), size - 1);
    std::memcpy(out, value.data(), n);
    out[n] = 0;
    return true;
}

uint32_t calendar_time() {
    std::time_t now = host::g_clock ? host::g_clock() : std::time(nullptr);
    // The time is truncated to 32 bits; local_time widens it back the same way.
    return static_cast<uint32_t>(now);
}

LocalTime local_time(uint32_t calendar) {
    std::time_t t = static_cast<std::time_t>(calendar);
    std::tm tm{};
    // Only hour, minute and second of the broken-down local time are kept.
    localtime_r(&t, &tm);
    return LocalTime{static_cast<uint8_t>(tm.tm_hour), static_cast<uint8_t>(tm.tm_min),
                     static_cast<uint8_t>(tm.tm_sec)};
}

void idle_wait() {
    // Without a key source (a test without a host link), an empty queue is the end of input.
    bool more = m().host ? m().host->pump_keys(true) : false;
    // The wait ends the run by exception when the host reports no more keys and the queue is
    // empty; while keys remain queued it simply returns.
    if (!more && m().keys.empty()) throw sim::KeySourceEnded{};
}

uint16_t program_psp() { return m().psp(); }

// Never returns: the exception carries the exit code out to whoever runs the program.
void program_exit(uint8_t code) { throw sim::ProgramTerminated{code, false, 0}; }
