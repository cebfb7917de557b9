// The platform operations on a real PC under DOS: I/O ports, INT 10h/16h/21h, far memory through FS,
// the program prefix, the environment block and EXEC of the command interpreter.
//
// Compiled with the core for real mode (-m16): pointers are data-segment offsets (DS = ES = SS), and
// the compiler assumes ES = DS, so far memory is reached through FS only.
#include <stddef.h>
#include <stdint.h>

#include "hw/platform.h"

extern "C" {
// The register image handed to real_interrupt_10, 16 and 21 and read back after the call; to_real
// starts flags at 0, and from_real copies the resulting flags back to the caller.
struct RealRegs {
    uint16_t ax, bx, cx, dx, si, di, bp, ds, es, flags;
};
void real_interrupt_10(RealRegs* r);
void real_interrupt_16(RealRegs* r);
void real_interrupt_21(RealRegs* r);
uint32_t dos_exec(const char* program, void* parameter_block);
extern uint16_t dos_psp_segment;
[[noreturn]] void dos_main();

// The compiler may turn copies and fills of records into these calls.
void* memcpy(void* to, const void* from, size_t n) {
    uint8_t* d = static_cast<uint8_t*>(to);
    const uint8_t* s = static_cast<const uint8_t*>(from);
    while (n--) *d++ = *s++;
    return to;
}
void* memmove(void* to, const void* from, size_t n) {
    uint8_t* d = static_cast<uint8_t*>(to);
    const uint8_t* s = static_cast<const uint8_t*>(from);
    // Below the source a forward copy never overwrites a byte before reading it; otherwise the
    // copy runs from the end, so with to = from + 1 and n = 3 it moves s[2], then s[1], then s[0].
    if (d < s) {
        while (n--) *d++ = *s++;
    } else {
        while (n--) d[n] = s[n];
    }
    return to;
}
void* memset(void* to, int value, size_t n) {
    uint8_t* d = static_cast<uint8_t*>(to);
    while (n--) *d++ = static_cast<uint8_t>(value);
    return to;
}
int memcmp(const void* a, const void* b, size_t n) {
    const uint8_t* x = static_cast<const uint8_t*>(a);
    const uint8_t* y = static_cast<const uint8_t*>(b);
    for (; n; --n, ++x, ++y)
        if (*x != *y) return *x < *y ? -1 : 1;
    return 0;
}
}

namespace {

uint16_t data_segment() {
    uint16_t ds;
    asm volatile("movw %%ds, %0" : "=r"(ds));
    return ds;
}

// Pointers are offsets in the data segment, so the low 16 bits are the whole offset.
uint16_t near_offset(const void* p) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p)); }

// Regs -> registers. Near data goes as DS:DX (DS:SI for the current directory, ES:BP for the video
// BIOS); a segment left at 0 means the program's own data segment.
RealRegs to_real(const Regs& r) {
    RealRegs x{r.ax, r.bx, r.cx, r.dx, r.si, r.di, r.bp, r.ds, r.es, 0};
    uint16_t ds = data_segment();
    // Because a zero segment is replaced, no caller can pass segment 0 through to_real; dos_call
    // puts it back for function 25h.
    if (!x.ds) x.ds = ds;
    if (!x.es) x.es = ds;
    return x;
}

void from_real(const RealRegs& x, Regs& r) {
    r.ax = x.ax;
    r.bx = x.bx;
    r.cx = x.cx;
    r.dx = x.dx;
    r.si = x.si;
    r.di = x.di;
    r.bp = x.bp;
    r.ds = x.ds;
    r.es = x.es;
    r.flags = x.flags;
}

// The PSP word at 2Ch holds the environment segment, with its low byte first.
uint16_t environment_segment() { return static_cast<uint16_t>(far_read(dos_psp_segment, 0x2C) |
                                                              (far_read(dos_psp_segment, 0x2D) << 8)); }

}  // namespace

// ---- Ports --------------------------------------------------------------------------------------
uint8_t port_in(uint16_t port) {
    uint8_t v;
    asm volatile("inb %1, %0" : "=a"(v) : "d"(port));
    return v;
}
void port_out(uint16_t port, uint8_t value) { asm volatile("outb %0, %1" : : "a"(value), "d"(port)); }
void port_out_word(uint16_t port, uint16_t value) {
    asm volatile("outw %0, %1" : : "a"(value), "d"(port));
}
uint16_t port_in_word(uint16_t port) {
    uint16_t v;
    asm volatile("inw %1, %0" : "=a"(v) : "d"(port));
    return v;
}

uint16_t interrupts_disable() {
    uint16_t flags;
    // The flags are saved before cli, and only the interrupt bit (0200h) is kept, so a nested
    // disable and restore pair leaves interrupts as the outer caller found them.
    asm volatile("pushfw\n\tpopw %0\n\tcli" : "=r"(flags) : : "memory");
    return static_cast<uint16_t>(flags & 0x0200);
}
void interrupts_restore(uint16_t previous) {
    if (previous & 0x0200)
        asm volatile("sti" : : : "memory");
    else
        asm volatile("cli" : : : "memory");
}

// ---- Interrupt services -------------------------------------------------------------------------
void video_bios(Regs& r) {
    RealRegs x = to_real(r);
    // Data for the video BIOS is passed as ES:BP, which replaces any es and bp the caller set.
    if (r.data) {
        x.es = data_segment();
        x.bp = near_offset(r.data);
    }
    real_interrupt_10(&x);
    from_real(x, r);
}

uint16_t keyboard_bios_read() {
    // All registers zero means function 00h, which waits for a key; AX returns the scan code in AH
    // and the character in AL.
    RealRegs x = to_real(Regs{});
    real_interrupt_16(&x);
    return x.ax;
}

void dos_call(Regs& r) {
    RealRegs x = to_real(r);
    if (r.data) {
        x.ds = data_segment();
        // Function 47h takes its buffer at DS:SI; every other function given data takes it at
        // DS:DX.
        if (r.ah() == 0x47)
            x.si = near_offset(r.data);
        else
            x.dx = near_offset(r.data);
    } else if (r.ah() == 0x25) {
        // to_real has already turned a zero segment into the data segment; this line restores the
        // caller's value, 0 included.
        x.ds = r.ds;       // a vector is set to exactly the segment given
    }
    real_interrupt_21(&x);
    from_real(x, r);
}

// ---- Memory -------------------------------------------------------------------------------------
uint8_t far_read(uint16_t segment, uint16_t offset) {
    uint8_t v;
    // FS is loaded again on every access, so no function depends on what FS held before.
    asm volatile("movw %1, %%fs\n\tmovb %%fs:(%2), %0"
                 : "=q"(v) : "r"(segment), "r"(static_cast<uint32_t>(offset)) : "memory");
    return v;
}
void far_write(uint16_t segment, uint16_t offset, uint8_t value) {
    asm volatile("movw %0, %%fs\n\tmovb %2, %%fs:(%1)"
                 : : "r"(segment), "r"(static_cast<uint32_t>(offset)), "q"(value) : "memory");
}
static uint16_t far_read_word(uint16_t segment, uint16_t offset) {
    uint16_t v;
    asm volatile("movw %1, %%fs\n\tmovw %%fs:(%2), %0"
                 : "=r"(v) : "r"(segment), "r"(static_cast<uint32_t>(offset)) : "memory");
    return v;
}
static void far_write_word(uint16_t segment, uint16_t offset, uint16_t value) {
    asm volatile("movw %0, %%fs\n\tmovw %2, %%fs:(%1)"
                 : : "r"(segment), "r"(static_cast<uint32_t>(offset)), "r"(value) : "memory");
}

// With segment 0 the address is linear, which reaches the BIOS data area at 400h.
uint8_t bios_data_read(uint16_t address) { return far_read(0x0000, address); }
void bios_data_write(uint16_t address, uint8_t value) { far_write(0x0000, address, value); }
uint8_t video_rom_read(uint16_t offset) { return far_read(0xC000, offset); }
uint16_t text_buffer_read(uint16_t segment, uint16_t offset) { return far_read_word(segment, offset); }
void text_buffer_write(uint16_t segment, uint16_t offset, uint16_t cell) {
    far_write_word(segment, offset, cell);
}
uint8_t graphics_window_read(uint16_t offset) { return far_read(0xA000, offset); }
void graphics_window_write(uint16_t offset, uint8_t value) { far_write(0xA000, offset, value); }

// ---- Run-time services --------------------------------------------------------------------------
void std_output(const char* text, uint16_t length) {
    Regs r;
    // Function 40h writes CX bytes to handle BX, here 1 (standard output); dos_call supplies the
    // text at DS:DX.
    r.ax = 0x4000;
    r.bx = 1;
    r.cx = length;
    r.data = const_cast<char*>(text);
    dos_call(r);
}

bool get_environment(const char* name, char* out, uint16_t size) {
    if (size == 0) return false;
    // The output is emptied first, so a name that is not found leaves an empty string behind.
    out[0] = 0;
    uint16_t env = environment_segment();
    if (!env) return false;
    uint16_t at = 0;
    // The block holds NAME=value strings, each ended by 0, and an empty string ends the list;
    // 8000h bounds a scan through a damaged block.
    while (far_read(env, at) != 0 && at < 0x8000) {
        uint16_t i = 0;
        while (name[i] && far_read(env, static_cast<uint16_t>(at + i)) == static_cast<uint8_t>(name[i])) ++i;
        // A match needs '=' right where the name ends, so PATH does not match PATHEXT=...
        bool match = !name[i] && far_read(env, static_cast<uint16_t>(at + i)) == '=';
        if (match) {
            uint16_t from = static_cast<uint16_t>(at + i + 1), n = 0;
            // At most size - 1 bytes are copied and the result is true even when cut short: with
            // size 4, ABCDEF gives ABC.
            for (uint8_t c; (c = far_read(env, static_cast<uint16_t>(from + n))) != 0 && n + 1 < size; ++n)
                out[n] = static_cast<char>(c);
            out[n] = 0;
            return true;
        }
        while (far_read(env, at) != 0) ++at;
        ++at;
    }
    return false;
}

int run_command(const char* command_line) {
    // %COMSPEC% /C command_line, through EXEC; the status from function 4Dh.
    static char interpreter[80];
    if (!get_environment("COMSPEC", interpreter, sizeof interpreter))
        for (uint16_t i = 0; i < sizeof "C:\\COMMAND.COM"; ++i) interpreter[i] = "C:\\COMMAND.COM"[i];
    static char tail[128];
    uint8_t n = 0;
    const char prefix[] = " /C ";
    // A DOS command tail: a count byte, then the text, then CR. With DIR the tail becomes " /C
    // DIR", count 7, CR at tail[8]; the n < 125 bound puts the CR at tail[126] at most, inside the
    // 128 bytes.
    for (uint8_t i = 0; prefix[i]; ++i) tail[1 + n++] = prefix[i];
    for (uint16_t i = 0; command_line[i] && n < 125; ++i) tail[1 + n++] = command_line[i];
    tail[0] = static_cast<char>(n);
    tail[1 + n] = '\r';
    struct [[gnu::packed]] {
        uint16_t environment;
        uint16_t tail_offset, tail_segment;
        uint16_t fcb1_offset, fcb1_segment;
        uint16_t fcb2_offset, fcb2_segment;
    } block = {0, near_offset(tail), data_segment(), 0x5C, dos_psp_segment, 0x6C, dos_psp_segment};
    // When bit 16 of dos_exec's result is set, -1 comes back and function 4Dh is not asked.
    if (dos_exec(interpreter, &block) & 0x10000) return -1;
    Regs r;
    r.ax = 0x4D00;
    dos_call(r);
    // AL of function 4Dh is the child's return code.
    return r.al();
}

uint32_t calendar_time() {
    // Local date and time as seconds since 1 January 1970; local_time() turns them back.
    Regs d;
    d.ax = 0x2A00;
    // Function 2Ah returns the year in CX, the month in DH and the day in DL; 2Ch returns the hour
    // in CH, the minute in CL and the second in DH.
    dos_call(d);
    Regs t;
    t.ax = 0x2C00;
    dos_call(t);
    uint16_t year = d.cx;
    uint8_t month = d.dh(), day = d.dl();
    static const uint16_t before_month[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    uint32_t days = 0;
    // Whole years from 1970 on, with the Gregorian leap rule: a year before 1972 adds 365 days
    // each.
    for (uint16_t y = 1970; y < year; ++y) days += ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0) ? 366 : 365;
    if (month >= 1 && month <= 12) days += before_month[month - 1];
    // The leap day counts only from March on: March of a leap year starts after 59 + 1 = 60 days.
    if (month > 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) ++days;
    // A day of 0 is skipped, so the subtraction cannot wrap.
    if (day) days += static_cast<uint32_t>(day - 1);
    return days * 86400u + t.ch() * 3600u + t.cl() * 60u + t.dh();
}

LocalTime local_time(uint32_t calendar) {
    // Only the time of day is kept: 90061 seconds leaves 3661, which is 1:01:01.
    uint32_t s = calendar % 86400u;
    return LocalTime{static_cast<uint8_t>(s / 3600), static_cast<uint8_t>(s / 60 % 60), static_cast<uint8_t>(s % 60)};
}

void idle_wait() {}

uint16_t program_psp() { return dos_psp_segment; }

void program_exit(uint8_t code) {
    Regs r;
    r.ax = static_cast<uint16_t>(0x4C00 | code);
    dos_call(r);
    // The loop keeps the function from returning should the call come back.
    for (;;) {
    }
}

// ---- Entry --------------------------------------------------------------------------------------
namespace {

// A tail of 126 bytes holds at most 63 words, each one character and a separator.
constexpr uint8_t MAX_WORDS = 64;
char program_path[80];
char command_tail[128];
// Two slots more than the words: one for the program path and one for the closing null.
char* arguments[MAX_WORDS + 2];

// argv[0]: the path DOS put after the environment strings (DOS 3 and later).
void read_program_path() {
    program_path[0] = 0;
    uint16_t env = environment_segment();
    if (!env) return;
    uint16_t at = 0;
    while (at < 0x8000 && !(far_read(env, at) == 0 && far_read(env, static_cast<uint16_t>(at + 1)) == 0)) ++at;
    if (at >= 0x8000) return;
    at = static_cast<uint16_t>(at + 2);
    if (far_read(env, at) == 0 && far_read(env, static_cast<uint16_t>(at + 1)) == 0) return;  // no count
    at = static_cast<uint16_t>(at + 2);
    uint16_t n = 0;
    // Copies at most 79 characters, so the path always ends with its 0.
    for (uint8_t c; (c = far_read(env, static_cast<uint16_t>(at + n))) != 0 && n + 1u < sizeof program_path; ++n)
        program_path[n] = static_cast<char>(c);
    program_path[n] = 0;
}

}  // namespace

void dos_main() {
    read_program_path();
    int count = 0;
    arguments[count++] = program_path;
    // The command-line words from the PSP tail: length at 80h, text from 81h, ended by CR.
    uint8_t length = far_read(dos_psp_segment, 0x80);
    // Capped at 126 so the terminator at command_tail[length] stays inside the 128 bytes.
    if (length > 126) length = 126;
    for (uint8_t i = 0; i < length; ++i) command_tail[i] = static_cast<char>(far_read(dos_psp_segment, static_cast<uint16_t>(0x81 + i)));
    command_tail[length] = 0;
    char* p = command_tail;
    while (*p && count < MAX_WORDS) {
        while (*p == ' ' || *p == '\t' || *p == '\r') *p++ = 0;
        if (!*p) break;
        arguments[count++] = p;
        while (*p && *p != ' ' && *p != '\t' && *p != '\r') ++p;
    }
    // Since count stops at MAX_WORDS, this null lands at index 64 at most.
    arguments[count] = nullptr;
    // The count includes the program path as word 0.
    program_main(count, arguments);
}
