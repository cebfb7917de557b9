// The INT 21h file functions of the simulated DOS: the handle table of the running program
// (0-4 the standard devices, then files and devices opened on drive C:), folders, names and the
// disk transfer address.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "sim/dos/dos.h"
#include "sim/dos/drive.h"
#include "sim/dos/int21_functions.h"
#include "sim/machine/machine.h"

namespace sim::dosfn {
namespace {

// The open file behind a handle above the standard ones, or null.
DosFile* open_file(Machine& m, uint16_t handle) {
    // Handles below DOS_STANDARD_HANDLES, handles at or past the table's end, and empty slots all
    // give null, so callers deal with the standard devices before they ask here.
    if (handle < DOS_STANDARD_HANDLES || handle >= DOS_MAX_HANDLES) return nullptr;
    return m.dos.files[handle].get();
}

}  // namespace

void set_dta(Machine& m, Regs& r) {
    m.dos.dta_segment = r.ds;
    m.dos.dta_offset = r.dx;
}

void get_dta(Machine& m, Regs& r) {
    const Dos& d = m.dos;
    // A DTA segment of zero means none was set, so the address falls back to offset 80h of the
    // running program's PSP.
    r.es = d.dta_segment ? d.dta_segment : d.program_psp;
    r.bx = d.dta_segment ? d.dta_offset : 0x80;
}

void change_directory(Machine& m, Regs& r) {
    std::string path;
    if (!path_arg(r, path)) return fail(r, DOS_E_PATH_NOT_FOUND);
    if (uint16_t e = drive::change_directory(m.drive_c, m.dos.cwd, path)) return fail(r, e);
    ok(r);
}

void create_or_open(Machine& m, Regs& r) {
    Dos& d = m.dos;
    std::string path;
    if (!path_arg(r, path)) return fail(r, DOS_E_PATH_NOT_FOUND);
    // The search starts after the standard handles and takes the lowest free slot. For example,
    // with five standard handles and slots 5 and 6 taken, the new handle is 7.
    uint16_t handle = DOS_STANDARD_HANDLES;
    while (handle < DOS_MAX_HANDLES && d.files[handle]) ++handle;
    if (handle == DOS_MAX_HANDLES) return fail(r, DOS_E_TOO_MANY_FILES);
    auto f = std::make_shared<DosFile>();
    // AH 3Ch creates the file with CX as its attributes. Any other function opens it with the low
    // three bits of AL as the access mode.
    const bool create = r.ah() == 0x3C;
    uint16_t e = create ? drive::create_file(m.drive_c, d.cwd, path, r.cx, *f)
                        : drive::open_file(m.drive_c, d.cwd, path, r.al() & 0x07, *f);
    if (e) return fail(r, e);
    // Only a real file on the drive is reported to the host. The path is resolved again to get its
    // parent and name; if that resolve fails, the report is skipped but the create still succeeds.
    if (create && m.host && !f->null_device && !f->console) {
        drive::Resolved created;
        if (drive::resolve(m.drive_c, d.cwd, path, created) == 0)
            m.host->file_created(drive::host_path(m.drive_c, created.parent) / created.name);
    }
    // The slot is filled only after the drive call has succeeded, so a failed open or create
    // leaves it free.
    d.files[handle] = std::move(f);
    r.ax = handle;
    ok(r);
}

void close_handle(Machine& m, Regs& r) {
    // Closing a standard handle succeeds and changes nothing.
    if (r.bx < DOS_STANDARD_HANDLES) return ok(r);
    if (!open_file(m, r.bx)) return fail(r, DOS_E_INVALID_HANDLE);
    m.dos.files[r.bx].reset();
    ok(r);
}

void read_handle(Machine& m, Regs& r) {
    if (r.cx && !r.data) return fail(r, DOS_E_ACCESS_DENIED);
    // Each byte is echoed as it is read. A CR is echoed as CR LF and stored with an LF after it if
    // CX leaves room. For example, typing A then Enter gives "A\r\n" and AX=3 when CX=3, but "A\r"
    // and AX=2 when CX=2.
    if (r.bx == 0) {   // standard input: a line from the console
        char* out = static_cast<char*>(r.data);
        uint16_t n = 0;
        while (n < r.cx) {
            const uint8_t c = console_read_byte(m);
            const char ch = static_cast<char>(c);
            m.console_write(c == 0x0D ? "\r\n" : &ch, c == 0x0D ? 2 : 1, true);
            out[n++] = ch;
            if (c == 0x0D) {
                if (n < r.cx) out[n++] = '\n';
                break;
            }
        }
        r.ax = n;
        return ok(r);
    }
    // The other standard handles read nothing and report zero bytes.
    if (r.bx < DOS_STANDARD_HANDLES) {
        r.ax = 0;
        return ok(r);
    }
    DosFile* f = open_file(m, r.bx);
    if (!f) return fail(r, DOS_E_INVALID_HANDLE);
    uint16_t done = 0;
    if (uint16_t e = drive::file_read(*f, r.data, r.cx, done)) return fail(r, e);
    r.ax = done;
    ok(r);
}

void write_handle(Machine& m, Regs& r) {
    if (r.cx && !r.data) return fail(r, DOS_E_ACCESS_DENIED);
    DosFile* f = open_file(m, r.bx);
    if (r.bx >= DOS_STANDARD_HANDLES && !f) return fail(r, DOS_E_INVALID_HANDLE);
    // A console file counts only when it was opened with a nonzero access mode. Without a file,
    // handles 0-2 go to the console.
    const bool console = f ? f->console && f->access != 0 : r.bx <= 2;
    if (console) {
        m.console_write(static_cast<const char*>(r.data), r.cx, true);
        r.ax = r.cx;
        return ok(r);
    }
    // Handles 3 and 4 take every byte and report all CX bytes as written.
    if (!f) {   // AUX, PRN: nothing attached
        r.ax = r.cx;
        return ok(r);
    }
    uint16_t done = 0;
    if (uint16_t e = drive::file_write(*f, r.data, r.cx, done)) return fail(r, e);
    r.ax = done;
    ok(r);
}

void delete_file(Machine& m, Regs& r) {
    std::string path;
    if (!path_arg(r, path)) return fail(r, DOS_E_PATH_NOT_FOUND);
    if (uint16_t e = drive::delete_file(m.drive_c, m.dos.cwd, path)) return fail(r, e);
    ok(r);
}

void seek_handle(Machine& m, Regs& r) {
    // Standard handles always report position zero.
    if (r.bx < DOS_STANDARD_HANDLES) {
        r.ax = r.dx = 0;
        return ok(r);
    }
    DosFile* f = open_file(m, r.bx);
    if (!f) return fail(r, DOS_E_INVALID_HANDLE);
    // CX:DX forms a signed 32-bit offset for the method in AL. For example, CX=FFFFh and DX=FFFEh
    // gives -2.
    const int32_t offset = static_cast<int32_t>((static_cast<uint32_t>(r.cx) << 16) | r.dx);
    uint32_t position = 0;
    if (uint16_t e = drive::file_seek(*f, r.al(), offset, position)) return fail(r, e);
    // The new position is split back into its low word in AX and its high word in DX.
    r.ax = static_cast<uint16_t>(position & 0xFFFF);
    r.dx = static_cast<uint16_t>(position >> 16);
    ok(r);
}

void file_attributes(Machine& m, Regs& r) {
    // Only AL=0, which reads the attributes, is served; a request to set them is refused.
    if (r.al() != 0) return fail(r, DOS_E_ACCESS_DENIED);   // attributes are only read
    std::string path;
    if (!path_arg(r, path)) return fail(r, DOS_E_PATH_NOT_FOUND);
    uint16_t attributes = 0;
    if (uint16_t e = drive::file_attributes(m.drive_c, m.dos.cwd, path, attributes)) return fail(r, e);
    r.cx = attributes;
    ok(r);
}

void device_information(Machine& m, Regs& r) {   // IOCTL: device information only
    if (r.al() != 0x00) return fail(r, DOS_E_FUNCTION);
    if (r.bx < DOS_STANDARD_HANDLES) {
        r.dx = r.bx == 3 || r.bx == 4 ? 0x80C0 : 0x80D3;   // character devices; CON is 0-2
    } else if (const DosFile* f = open_file(m, r.bx)) {
        r.dx = f->console ? 0x80D3 : f->null_device ? 0x8084 : DOS_DRIVE_C;
    } else {
        return fail(r, DOS_E_INVALID_HANDLE);
    }
    // AX returns the same device word as DX.
    r.ax = r.dx;
    ok(r);
}

void current_directory(Machine& m, Regs& r) {
    // DL 0 is the default drive and DOS_DRIVE_C+1 is C: counted from 1; any other drive fails.
    if (r.dl() != 0 && r.dl() != DOS_DRIVE_C + 1) return fail(r, DOS_E_INVALID_DRIVE);
    if (!r.data) return fail(r, DOS_E_ACCESS_DENIED);
    char* out = static_cast<char*>(r.data);
    const std::string& cwd = m.dos.cwd;
    // At most 63 characters plus the terminator are written, so the buffer needs 64 bytes.
    const size_t n = std::min<size_t>(cwd.size(), 63);
    std::memcpy(out, cwd.data(), n);
    out[n] = 0;
    r.ax = 0x0100;
    ok(r);
}

void truename(Machine& m, Regs& r) {   // the canonical form of the name, 128 bytes at most
    std::string path;
    if (!path_arg(r, path)) return fail(r, DOS_E_PATH_NOT_FOUND);
    std::string name;
    if (uint16_t e = drive::canonical_name(m.dos.cwd, path, name)) return fail(r, e);
    // Names of 128 characters or more are refused, so the copy with its terminator always fits in
    // 128 bytes.
    if (name.size() >= 128) return fail(r, DOS_E_PATH_NOT_FOUND);
    std::memcpy(r.data, name.c_str(), name.size() + 1);
    ok(r);
}

}  // namespace sim::dosfn
