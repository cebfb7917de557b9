// DOS file, drive and directory services over INT 21h. Names and buffers travel as the program's near
// data (Regs::data); a real-mode build also finds their offset in DX (SI for the directory call).
#include "hw/dos.h"

#include "hw/platform.h"

namespace {

uint16_t near_offset(const void* p) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p)); }

// Issues the call; returns 0 or the DOS error code in AX when carry is set.
uint16_t call(Regs& r) {
    dos_call(r);
    return r.carry() ? (r.ax ? r.ax : 1) : 0;
}

}  // namespace

uint16_t dos_open(const char* path, uint8_t mode, uint16_t* handle) {
    Regs r;
    r.ax = static_cast<uint16_t>(0x3D00 | (mode & 0x07));
    r.data = const_cast<char*>(path);
    r.dx = near_offset(path);
    uint16_t error = call(r);
    if (!error && handle) *handle = r.ax;
    return error;
}

uint16_t dos_create(const char* path, uint16_t* handle) {
    Regs r;
    r.ax = 0x3C00;
    r.cx = 0;   // normal file
    r.data = const_cast<char*>(path);
    r.dx = near_offset(path);
    uint16_t error = call(r);
    if (!error && handle) *handle = r.ax;
    return error;
}

uint16_t dos_close(uint16_t handle) {
    Regs r;
    r.ax = 0x3E00;
    r.bx = handle;
    return call(r);
}

uint16_t dos_read(uint16_t handle, void* buffer, uint16_t count, uint16_t* done) {
    Regs r;
    r.ax = 0x3F00;
    r.bx = handle;
    r.cx = count;
    r.data = buffer;
    r.dx = near_offset(buffer);
    uint16_t error = call(r);
    if (done) *done = error ? 0 : r.ax;
    return error;
}

uint16_t dos_write(uint16_t handle, const void* buffer, uint16_t count, uint16_t* done) {
    Regs r;
    r.ax = 0x4000;
    r.bx = handle;
    r.cx = count;
    r.data = const_cast<void*>(buffer);
    r.dx = near_offset(buffer);
    uint16_t error = call(r);
    if (done) *done = error ? 0 : r.ax;
    return error;
}

uint16_t dos_seek(uint16_t handle, uint8_t whence, int32_t offset, uint32_t* position) {
    Regs r;
    r.ax = static_cast<uint16_t>(0x4200 | (whence & 0x03));
    r.bx = handle;
    uint32_t raw = static_cast<uint32_t>(offset);
    r.cx = static_cast<uint16_t>(raw >> 16);
    r.dx = static_cast<uint16_t>(raw & 0xFFFF);
    uint16_t error = call(r);
    if (!error && position) *position = (static_cast<uint32_t>(r.dx) << 16) | r.ax;
    return error;
}

uint16_t dos_delete(const char* path) {
    Regs r;
    r.ax = 0x4100;
    r.data = const_cast<char*>(path);
    r.dx = near_offset(path);
    return call(r);
}

uint8_t dos_get_drive() {
    Regs r;
    r.ax = 0x1900;
    dos_call(r);
    return r.al();
}

void dos_set_drive(uint8_t drive) {
    Regs r;
    r.ax = 0x0E00;
    r.dx = drive;
    dos_call(r);
}

uint16_t dos_get_directory(uint8_t drive, char* out64) {
    Regs r;
    r.ax = 0x4700;
    r.dx = drive;
    r.data = out64;
    r.si = near_offset(out64);
    out64[0] = 0;
    return call(r);
}

uint16_t dos_truename(const char* path, char* out128) {
    uint16_t n = 0;
    while (path[n] && n < 127) {
        out128[n] = path[n];
        ++n;
    }
    out128[n] = 0;
    // DOS reads the name at DS:SI and writes the full name to ES:DI (ES = DS here); the near data
    // carries a copy of the name for a platform that passes the one buffer.
    Regs r;
    r.ax = 0x6000;
    r.data = out128;
    r.si = near_offset(path);
    r.di = near_offset(out128);
    uint16_t error = call(r);
    if (error) out128[0] = 0;
    return error;
}

uint16_t dos_change_directory(const char* path) {
    Regs r;
    r.ax = 0x3B00;
    r.data = const_cast<char*>(path);
    r.dx = near_offset(path);
    return call(r);
}

uint16_t dos_version() {
    Regs r;
    r.ax = 0x3000;
    dos_call(r);
    return r.ax;
}

void dos_print_dollar(const char* text) {
    Regs r;
    r.ax = 0x0900;
    r.data = const_cast<char*>(text);
    r.dx = near_offset(text);
    dos_call(r);
}
