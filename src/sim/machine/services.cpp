// The machine's native BIOS and DOS services and their entries in the system ROM.
//
// Each entry is four bytes: a trap (0Fh FFh and the interrupt number) and an IRET. The CPU never
// executes the trap: reaching the entry's address, it calls Machine::native_service with its
// registers and returns as the IRET would. The entries lie where an AT BIOS has its handlers;
// DOS's, and the address where a native caller's call into emulated code returns, lie at E000h.
#include <ctime>
#include <cstring>
#include <string>

#include "sim/machine/cpu.h"
#include "sim/dos/dos.h"
#include "sim/dos/drive.h"
#include "sim/machine/machine.h"

namespace sim {
namespace {

struct Entry { uint8_t vector; uint16_t offset; };

constexpr Entry ENTRIES[] = {
    {0x10, 0xF065},   // video (the board's BIOS)
    {0x11, 0xF84D},   // equipment list
    {0x12, 0xF841},   // memory size
    {0x16, 0xE82E},   // keyboard
    {0x1A, 0xFE6E},   // time of day
    {0x20, 0xE000},   // DOS: end the program
    {0x21, 0xE004},   // DOS services
    {0x29, 0xE008},   // DOS: fast console output
    {0x23, 0xE00C},   // DOS: Ctrl-C, by default the end of the program
};

constexpr uint16_t DEFAULT_IRET_OFFSET = 0xFF53;   // the system BIOS's default handler
constexpr uint16_t CARRY = 0x0001;
constexpr uint16_t ZERO = 0x0040;

uint8_t bcd(int v) { return static_cast<uint8_t>(((v / 10) % 10) << 4 | (v % 10)); }

std::tm local_now() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return tm;
}

// A program that polls for keys in a loop waits as a key wait of the native program does: after a
// run of empty polls the host link blocks until a key arrives or the next second begins, and when
// scripted input has ended the run ends as at a key wait (KeySourceEnded). A single look finds
// what is there.
constexpr unsigned POLLS_BEFORE_WAIT = 64;

bool poll_keys(Machine& m) {
    if (console_byte_ready(m)) {
        m.empty_polls = 0;
        return true;
    }
    if (++m.empty_polls < POLLS_BEFORE_WAIT) return false;
    m.empty_polls = 0;
    const bool more = m.host ? m.host->pump_keys(true) : false;
    if (!m.keys.empty()) return true;
    if (!more) throw KeySourceEnded{};
    return false;
}

// ---- BIOS --------------------------------------------------------------------------------------

void keyboard(Machine& m, Regs& r) {
    switch (r.ah()) {
        case 0x00:
        case 0x10: {
            uint16_t key = 0;
            if (!m.int16_read(key)) throw KeySourceEnded{};
            r.ax = key;
            return;
        }
        case 0x01:
        case 0x11: {
            uint16_t key = 0;
            if (poll_keys(m) && m.int16_peek(key)) {
                r.ax = key;
                r.flags &= static_cast<uint16_t>(~ZERO);
            } else {
                r.flags |= ZERO;
            }
            return;
        }
        case 0x02:
        case 0x12:
            r.set_al(m.read8(0x0040, 0x0017));
            return;
        case 0x05:   // store a key: the character (the scan code goes with extended keys only)
            if (r.cl() == 0) {
                m.keys.push_back(0x00);
                m.keys.push_back(r.ch());
            } else {
                m.keys.push_back(r.cl());
            }
            r.set_al(0);
            return;
        default:
            return;
    }
}

void time_of_day(Regs& r) {
    const std::tm tm = local_now();
    switch (r.ah()) {
        case 0x00: {   // ticks since midnight, 18.2 a second
            const long seconds = tm.tm_hour * 3600L + tm.tm_min * 60L + tm.tm_sec;
            const uint32_t ticks = static_cast<uint32_t>(seconds * 1193180L / 65536L);
            r.cx = static_cast<uint16_t>(ticks >> 16);
            r.dx = static_cast<uint16_t>(ticks);
            r.set_al(0);
            return;
        }
        case 0x02:
            r.cx = static_cast<uint16_t>(bcd(tm.tm_hour) << 8 | bcd(tm.tm_min));
            r.dx = static_cast<uint16_t>(bcd(tm.tm_sec) << 8);
            r.flags &= static_cast<uint16_t>(~CARRY);
            return;
        case 0x04:
            r.cx = static_cast<uint16_t>(bcd((tm.tm_year + 1900) / 100) << 8 | bcd(tm.tm_year % 100));
            r.dx = static_cast<uint16_t>(bcd(tm.tm_mon + 1) << 8 | bcd(tm.tm_mday));
            r.flags &= static_cast<uint16_t>(~CARRY);
            return;
        default:
            return;
    }
}

// ---- DOS for callers in emulated memory ---------------------------------------------------------

constexpr size_t PATH_BYTES = 261;

std::string read_bytes(Machine& m, uint16_t segment, uint16_t offset, size_t count) {
    std::string s(count, '\0');
    for (size_t i = 0; i < count; ++i) s[i] = static_cast<char>(m.read8(segment, static_cast<uint16_t>(offset + i)));
    return s;
}

// Bytes at the address up to (not including) the end mark, at most `limit`.
std::string read_until(Machine& m, uint16_t segment, uint16_t offset, char end, size_t limit) {
    std::string s;
    for (size_t i = 0; i < limit; ++i) {
        char c = static_cast<char>(m.read8(segment, static_cast<uint16_t>(offset + i)));
        if (c == end) break;
        s.push_back(c);
    }
    return s;
}

void write_bytes(Machine& m, uint16_t segment, uint16_t offset, const char* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i)
        m.write8(segment, static_cast<uint16_t>(offset + i), static_cast<uint8_t>(bytes[i]));
}

void fail(Regs& r, uint16_t code) {
    r.flags |= CARRY;
    r.ax = code;
}

// Ctrl-C typed ahead of a DOS console call (the functions that look for it): DOS takes the key,
// echoes ^C and issues INT 23h. The default handler ends the program; a program's own handler
// that returns lets the call go on.
bool ctrl_c_waiting(Machine& m) { return console_byte_ready(m) && m.keys.front() == 0x03; }

void ctrl_c(Machine& m, const Regs& caller) {
    m.keys.pop_front();
    m.console_write("^C\r\n", 4, true);
    const uint16_t offset = m.read16(0, 0x23 * 4), segment = m.read16(0, 0x23 * 4 + 2);
    const int service = rom_service_at(segment, offset);
    Regs r = caller;
    if (service >= 0 || (segment == 0 && offset == 0)) {
        r.ax = 0x4C00;
        m.int21(r);   // ends the program
        return;
    }
    m.cpu().interrupt(segment, offset, r);
}

// 0Ah: a line into the buffer at DS:DX (maximum, count, characters, CR), echoed, with Backspace.
void buffered_input(Machine& m, Regs& r) {
    const uint8_t room = m.read8(r.ds, r.dx);
    if (room == 0) return;
    std::string line;
    for (;;) {
        uint8_t c = console_read_byte(m);
        if (c == 0x00) {   // an extended key has no place in a line
            console_read_byte(m);
            continue;
        }
        if (c == 0x0D) break;
        if (c == 0x03) {   // Ctrl-C: the line is dropped; when the program goes on, it starts again
            m.keys.push_front(c);
            ctrl_c(m, r);
            line.clear();
            continue;
        }
        if (c == 0x08) {
            if (!line.empty()) {
                line.pop_back();
                m.console_write("\b \b", 3, true);
            }
            continue;
        }
        if (line.size() + 1 >= room) {
            m.console_write("\a", 1, true);
            continue;
        }
        line.push_back(static_cast<char>(c));
        m.console_write(reinterpret_cast<const char*>(&c), 1, true);
    }
    m.console_write("\r", 1, true);
    m.write8(r.ds, static_cast<uint16_t>(r.dx + 1), static_cast<uint8_t>(line.size()));
    line.push_back('\r');
    write_bytes(m, r.ds, static_cast<uint16_t>(r.dx + 2), line.data(), line.size());
}

// 4B00h: EXEC with DS:DX the program's path and ES:BX the parameter block.
void exec(Machine& m, Regs& r) {
    if (r.al() != 0x00) return fail(r, DOS_E_FUNCTION);   // load-only and overlays are not offered
    const std::string path = read_until(m, r.ds, r.dx, '\0', PATH_BYTES);
    const uint16_t environment = m.read16(r.es, r.bx);
    const uint16_t tail_offset = m.read16(r.es, static_cast<uint16_t>(r.bx + 2));
    const uint16_t tail_segment = m.read16(r.es, static_cast<uint16_t>(r.bx + 4));
    const uint8_t length = std::min<uint8_t>(m.read8(tail_segment, tail_offset), 126);
    const std::string tail = read_bytes(m, tail_segment, static_cast<uint16_t>(tail_offset + 1), length);
    const int code = m.exec_program(path, tail, environment);
    if (code < 0) return fail(r, static_cast<uint16_t>(-code));
    r.flags &= static_cast<uint16_t>(~CARRY);
}

void dos_for_emulated_caller(Machine& m, Regs& r) {
    Dos& d = m.dos;
    switch (r.ah()) {
        case 0x01: case 0x02: case 0x08: case 0x09: case 0x0A: case 0x0B:
            while (ctrl_c_waiting(m)) ctrl_c(m, r);
            break;
        default:
            break;
    }
    switch (r.ah()) {
        case 0x06:
            if (r.dl() != 0xFF) break;
            if (poll_keys(m)) {
                r.set_al(console_read_byte(m));
                r.flags &= static_cast<uint16_t>(~ZERO);
            } else {
                r.set_al(0);
                r.flags |= ZERO;
            }
            return;
        case 0x0B:
            r.set_al(poll_keys(m) ? 0xFF : 0x00);
            return;
        case 0x0A:
            return buffered_input(m, r);
        case 0x1A:
            d.dta_segment = r.ds;
            d.dta_offset = r.dx;
            return;
        case 0x2F:
            r.es = d.dta_segment ? d.dta_segment : d.program_psp;
            r.bx = d.dta_segment ? d.dta_offset : 0x80;
            return;
        case 0x2A: {
            const std::tm tm = local_now();
            r.cx = static_cast<uint16_t>(tm.tm_year + 1900);
            r.dx = static_cast<uint16_t>((tm.tm_mon + 1) << 8 | tm.tm_mday);
            r.set_al(static_cast<uint8_t>(tm.tm_wday));
            return;
        }
        case 0x2C: {
            const std::tm tm = local_now();
            r.cx = static_cast<uint16_t>(tm.tm_hour << 8 | tm.tm_min);
            r.dx = static_cast<uint16_t>(tm.tm_sec << 8);
            return;
        }
        case 0x33:   // Ctrl-Break checking: off, and stays so
            if (r.al() == 0x00) r.dx = static_cast<uint16_t>(r.dx & 0xFF00);
            return;
        case 0x44:   // IOCTL: device information only
            if (r.al() != 0x00) return fail(r, DOS_E_FUNCTION);
            if (r.bx < DOS_STANDARD_HANDLES) {
                r.dx = r.bx == 3 || r.bx == 4 ? 0x80C0 : 0x80D3;   // character devices; CON is 0-2
            } else if (r.bx < DOS_MAX_HANDLES && d.files[r.bx]) {
                r.dx = d.files[r.bx]->console ? 0x80D3 : d.files[r.bx]->null_device ? 0x8084 : DOS_DRIVE_C;
            } else {
                return fail(r, DOS_E_INVALID_HANDLE);
            }
            r.ax = r.dx;
            r.flags &= static_cast<uint16_t>(~CARRY);
            return;
        case 0x4B:
            return exec(m, r);
        case 0x4D:
            r.ax = d.last_return;
            return;
        default:
            break;
    }

    // The services that take a buffer get a copy of it; what they write goes back.
    std::string buffer;
    switch (r.ah()) {
        case 0x09:
            buffer = read_until(m, r.ds, r.dx, '$', 0xFFFF);
            buffer.push_back('$');
            break;
        case 0x39: case 0x3A: case 0x3B: case 0x3C: case 0x3D: case 0x41: case 0x43:
            buffer = read_until(m, r.ds, r.dx, '\0', PATH_BYTES);
            break;
        case 0x3F:
            buffer.assign(r.cx, '\0');
            break;
        case 0x40:
            buffer = read_bytes(m, r.ds, r.dx, r.cx);
            break;
        case 0x47:
            buffer.assign(64, '\0');
            break;
        case 0x60:   // truename: the name at DS:SI, the full name (128 bytes at most) to ES:DI
            buffer = read_until(m, r.ds, r.si, '\0', PATH_BYTES);
            if (buffer.size() < 128) buffer.resize(128, '\0');
            break;
        default:
            return m.int21(r);
    }
    buffer.push_back('\0');   // paths and texts end within the copy
    r.data = buffer.data();
    const Regs in = r;
    m.int21(r);
    r.data = nullptr;
    if (r.carry()) return;
    if (in.ah() == 0x3F) write_bytes(m, in.ds, in.dx, buffer.data(), std::min<size_t>(r.ax, in.cx));
    if (in.ah() == 0x47) write_bytes(m, in.ds, in.si, buffer.data(), std::strlen(buffer.data()) + 1);
    if (in.ah() == 0x60) write_bytes(m, in.es, in.di, buffer.data(), std::strlen(buffer.data()) + 1);
}

}  // namespace

int rom_service_at(uint16_t segment, uint16_t offset) {
    const uint32_t a = ((static_cast<uint32_t>(segment) << 4) + offset) & 0xFFFFF;
    if (a < (static_cast<uint32_t>(ROM_SEGMENT) << 4)) return -1;
    for (const Entry& e : ENTRIES)
        if (a == (static_cast<uint32_t>(ROM_SEGMENT) << 4) + e.offset) return e.vector;
    return -1;
}

bool rom_service_entry(uint8_t vector, uint16_t& offset) {
    for (const Entry& e : ENTRIES) {
        if (e.vector == vector) {
            offset = e.offset;
            return true;
        }
    }
    return false;
}

void install_rom_services(Machine& m, bool set_vectors, bool repair_vectors) {
    const uint32_t base = static_cast<uint32_t>(ROM_SEGMENT) << 4;
    for (const Entry& e : ENTRIES) {
        const uint8_t stub[4] = {0x0F, 0xFF, e.vector, 0xCF};
        std::memcpy(&m.memory[base + e.offset], stub, sizeof stub);
        const uint16_t at = static_cast<uint16_t>(e.vector * 4);
        const bool default_handler =
            m.read16(0, at) == DEFAULT_IRET_OFFSET && m.read16(0, static_cast<uint16_t>(at + 2)) == ROM_SEGMENT;
        if (set_vectors || (repair_vectors && default_handler)) {
            m.write16(0, at, e.offset);
            m.write16(0, static_cast<uint16_t>(at + 2), ROM_SEGMENT);
        }
    }
    const uint8_t back[4] = {0x0F, 0xFF, 0xFF, 0xF4};   // the return address: never executed
    std::memcpy(&m.memory[base + ROM_RETURN_OFFSET], back, sizeof back);
}

void Machine::native_service(uint8_t vector, Regs& r) {
    switch (vector) {
        case 0x10:
            return bios_video(r);
        case 0x11:
            r.ax = read16(0, 0x410);
            return;
        case 0x12:
            r.ax = read16(0, 0x413);
            return;
        case 0x16:
            return keyboard(*this, r);
        case 0x1A:
            return time_of_day(r);
        case 0x20:
        case 0x23: {
            Regs end;
            end.ax = 0x4C00;
            return int21(end);
        }
        case 0x21:
            if (r.data) return int21(r);   // a native caller's own data
            return dos_for_emulated_caller(*this, r);
        case 0x29: {
            const char c = static_cast<char>(r.al());
            console_write(&c, 1, true);
            return;
        }
        default:
            return;
    }
}

}  // namespace sim
