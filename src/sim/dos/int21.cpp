// INT 21h of the simulated PC: the one dispatcher of the DOS functions, for native callers and
// for code on the CPU alike.
//
// An emulated caller's buffers lie in the simulated memory; the dispatcher hands the function a
// copy (at Regs::data, NUL-terminated) and writes back what the function filled. A native caller
// passes its own buffer at Regs::data. Console functions that DOS lets Ctrl-C break see a Ctrl-C
// typed ahead when code on the CPU calls them; the native program reads it as a key.
#include <cstring>
#include <ctime>
#include <string>

#include "sim/dos/dos.h"
#include "sim/dos/int21_functions.h"
#include "sim/machine/machine.h"

namespace sim {
namespace dosfn {

constexpr size_t PATH_LIMIT = 260;

bool path_arg(const Regs& r, std::string& out) {
    if (!r.data) return false;
    const char* p = static_cast<const char*>(r.data);
    size_t n = 0;
    while (n < PATH_LIMIT && p[n]) ++n;
    if (n == PATH_LIMIT) return false;
    out.assign(p, n);
    return true;
}

}  // namespace dosfn

namespace {

using dosfn::fail;

// ---- Buffers of emulated callers -----------------------------------------------------------------

constexpr size_t PATH_BYTES = 261;
constexpr size_t DIRECTORY_BYTES = 64;
constexpr size_t TRUENAME_BYTES = 128;

// Where a function's buffer lies and which way it goes.
enum class Buffer : uint8_t {
    None,
    DollarText,   // DS:DX, up to '$'
    Path,         // DS:DX, NUL-terminated
    LineInput,    // DS:DX: maximum, count, characters (0Ah)
    ReadInto,     // CX bytes filled at DS:DX
    WriteFrom,    // CX bytes at DS:DX
    Directory,    // 64 bytes filled at DS:SI
    Truename,     // the name at DS:SI, the full name to ES:DI
};

struct BufferUse { uint8_t function; Buffer buffer; };

constexpr BufferUse BUFFERS[] = {
    {0x09, Buffer::DollarText}, {0x0A, Buffer::LineInput},
    {0x39, Buffer::Path}, {0x3A, Buffer::Path}, {0x3B, Buffer::Path}, {0x3C, Buffer::Path},
    {0x3D, Buffer::Path}, {0x41, Buffer::Path}, {0x43, Buffer::Path}, {0x4B, Buffer::Path},
    {0x3F, Buffer::ReadInto}, {0x40, Buffer::WriteFrom},
    {0x47, Buffer::Directory}, {0x60, Buffer::Truename},
};

Buffer buffer_of(uint8_t function) {
    for (const BufferUse& b : BUFFERS)
        if (b.function == function) return b.buffer;
    return Buffer::None;
}

// The functions that look for Ctrl-C typed ahead.
bool checks_ctrl_c(uint8_t function) {
    switch (function) {
        case 0x01: case 0x02: case 0x08: case 0x09: case 0x0A: case 0x0B:
            return true;
        default:
            return false;
    }
}

std::string read_bytes(const Machine& m, uint16_t segment, uint16_t offset, size_t count) {
    std::string s(count, '\0');
    for (size_t i = 0; i < count; ++i) s[i] = static_cast<char>(m.read8(segment, static_cast<uint16_t>(offset + i)));
    return s;
}

// Bytes at the address up to (not including) the end mark, at most `limit`.
std::string read_until(const Machine& m, uint16_t segment, uint16_t offset, char end, size_t limit) {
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

std::string copy_in(const Machine& m, const Regs& r, Buffer buffer) {
    switch (buffer) {
        case Buffer::DollarText:
            return read_until(m, r.ds, r.dx, '$', 0xFFFF) + '$';
        case Buffer::Path:
            return read_until(m, r.ds, r.dx, '\0', PATH_BYTES);
        case Buffer::LineInput:
            return read_bytes(m, r.ds, r.dx, 2u + m.read8(r.ds, r.dx));
        case Buffer::ReadInto:
            return std::string(r.cx, '\0');
        case Buffer::WriteFrom:
            return read_bytes(m, r.ds, r.dx, r.cx);
        case Buffer::Directory:
            return std::string(DIRECTORY_BYTES, '\0');
        case Buffer::Truename: {
            std::string name = read_until(m, r.ds, r.si, '\0', PATH_BYTES);
            if (name.size() < TRUENAME_BYTES) name.resize(TRUENAME_BYTES, '\0');
            return name;
        }
        case Buffer::None:
            break;
    }
    return {};
}

// What the function filled goes back to the caller's memory.
void copy_out(Machine& m, const Regs& in, const Regs& out, Buffer buffer, const std::string& copy) {
    switch (buffer) {
        case Buffer::ReadInto:
            return write_bytes(m, in.ds, in.dx, copy.data(), std::min<size_t>(out.ax, in.cx));
        case Buffer::Directory:
            return write_bytes(m, in.ds, in.si, copy.data(), std::strlen(copy.data()) + 1);
        case Buffer::Truename:
            return write_bytes(m, in.es, in.di, copy.data(), std::strlen(copy.data()) + 1);
        case Buffer::LineInput:   // the count, the characters and the CR
            if (copy[0] != 0) write_bytes(m, in.ds, static_cast<uint16_t>(in.dx + 1), copy.data() + 1,
                                          2u + static_cast<uint8_t>(copy[1]));
            return;
        default:
            return;
    }
}

// ---- The small functions -------------------------------------------------------------------------

std::tm local_now() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return tm;
}

void set_vector(Machine& m, const Regs& r) {   // 25h
    const uint16_t at = static_cast<uint16_t>(r.al() * 4);
    m.write16(0, at, r.dx);
    m.write16(0, static_cast<uint16_t>(at + 2), r.ds);
}

void get_vector(const Machine& m, Regs& r) {   // 35h
    const uint16_t at = static_cast<uint16_t>(r.al() * 4);
    r.bx = m.read16(0, at);
    r.es = m.read16(0, static_cast<uint16_t>(at + 2));
}

void get_date(Regs& r) {   // 2Ah
    const std::tm tm = local_now();
    r.cx = static_cast<uint16_t>(tm.tm_year + 1900);
    r.dx = static_cast<uint16_t>((tm.tm_mon + 1) << 8 | tm.tm_mday);
    r.set_al(static_cast<uint8_t>(tm.tm_wday));
}

void get_time(Regs& r) {   // 2Ch
    const std::tm tm = local_now();
    r.cx = static_cast<uint16_t>(tm.tm_hour << 8 | tm.tm_min);
    r.dx = static_cast<uint16_t>(tm.tm_sec << 8);
}

void dispatch(Machine& m, Regs& r, DosCaller caller) {
    using namespace dosfn;
    switch (r.ah()) {
        case 0x01: return read_with_echo(m, r);
        case 0x02: return write_character(m, r);
        case 0x06: return direct_console(m, r, caller);
        case 0x07:
        case 0x08: return read_without_echo(m, r);
        case 0x09: return write_text(m, r);
        case 0x0A: return buffered_input(m, r);
        case 0x0B: return input_status(m, r, caller);
        case 0x0C: {   // keys typed ahead are kept: a script types them all in advance
            const uint8_t sub = r.al();
            if (sub == 0x01 || sub == 0x06 || sub == 0x07 || sub == 0x08) {
                r.set_ah(sub);
                dispatch(m, r, caller);
                r.set_ah(0x0C);
            }
            return;
        }
        case 0x0E:     // select drive: only C: exists
            r.set_al(3);
            return;
        case 0x19:
            r.set_al(DOS_DRIVE_C);
            return;
        case 0x1A: return set_dta(m, r);
        case 0x25: return set_vector(m, r);
        case 0x2A: return get_date(r);
        case 0x2C: return get_time(r);
        case 0x2F: return get_dta(m, r);
        case 0x30:
            r.ax = static_cast<uint16_t>(DOS_VERSION_MAJOR | (DOS_VERSION_MINOR << 8));
            r.bx = 0;
            r.cx = 0;
            return;
        case 0x31: return stay_resident(m, r);
        case 0x33:     // Ctrl-Break checking: off, and stays so
            if (r.al() == 0x00) r.dx = static_cast<uint16_t>(r.dx & 0xFF00);
            return;
        case 0x35: return get_vector(m, r);
        case 0x3B: return change_directory(m, r);
        case 0x3C:
        case 0x3D: return create_or_open(m, r);
        case 0x3E: return close_handle(m, r);
        case 0x3F: return read_handle(m, r);
        case 0x40: return write_handle(m, r);
        case 0x41: return delete_file(m, r);
        case 0x42: return seek_handle(m, r);
        case 0x43: return file_attributes(m, r);
        case 0x44: return device_information(m, r);
        case 0x47: return current_directory(m, r);
        case 0x48: return allocate(m, r);
        case 0x49: return free_block(m, r);
        case 0x4A: return resize_block(m, r);
        case 0x4B: return exec(m, r);
        case 0x4C: return end_program(m, r);
        case 0x4D: return return_code(m, r);
        case 0x51:
        case 0x62:
            r.bx = m.dos.program_psp;
            return;
        case 0x52:
            r.es = DOS_LOL_SEGMENT;
            r.bx = DOS_LOL_OFFSET;
            return;
        case 0x60: return truename(m, r);
        default:
            return fail(r, DOS_E_FUNCTION);
    }
}

}  // namespace

void dos_int21(Machine& m, Regs& r, DosCaller caller) {
    if (caller == DosCaller::Native) return dispatch(m, r, caller);
    if (checks_ctrl_c(r.ah()))
        while (dosfn::ctrl_c_waiting(m)) dosfn::ctrl_c(m, r);
    const Buffer buffer = buffer_of(r.ah());
    if (buffer == Buffer::None) return dispatch(m, r, caller);
    std::string copy = copy_in(m, r, buffer);
    copy.push_back('\0');   // paths and texts end within the copy
    r.data = copy.data();
    const Regs in = r;
    dispatch(m, r, caller);
    r.data = nullptr;
    if (!r.carry()) copy_out(m, in, r, buffer, copy);
}

void Machine::int21(Regs& r) { dos_int21(*this, r, DosCaller::Native); }

}  // namespace sim
