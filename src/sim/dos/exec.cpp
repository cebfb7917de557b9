// Programs of the simulated DOS: the start of the program the host runs, EXEC (loading a program
// file from drive C: as DOS does, and running it on the CPU), and the program's end.
//
// A .COM file (no MZ signature) is loaded at PSP:0100h in the largest free block, with SS:SP at the
// top of its 64 KB and a zero word there (a RET ends the program through INT 20h at PSP:0000h). An
// MZ file's load image goes behind the PSP with its relocations applied, in a block of the size
// its header asks for, and starts at the header's CS:IP with its SS:SP. Both get an environment
// block (the strings, the word 1 and the program's path) and a PSP with the command tail.
//
// EXEC nested deeper than the CPU can run programs fails as DOS fails a load without memory (8).
// The child runs with the parent's open files; its own end (4Ch, 31h, INT 20h) closes its files
// and frees its blocks unless it stays resident, and the parent carries on as it was.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <cstring>
#include <initializer_list>
#include <string>

#include "sim/machine/cpu.h"
#include "sim/dos/dos.h"
#include "sim/dos/drive.h"
#include "sim/dos/int21_functions.h"
#include "sim/machine/machine.h"
#include "sim/store/mz_header.h"

namespace sim {
namespace {

constexpr size_t COM_LIMIT = 0xFF00 - 2;       // the image, its PSP and the stack word in 64 KB
constexpr uint16_t COM_PARAGRAPHS = 0x1000;    // a .COM program's 64 KB
constexpr size_t MAX_FILE = 0xA0000;           // more than conventional memory holds never loads
constexpr size_t TAIL_LIMIT = 126;
constexpr uint16_t PROGRAM_HEAP_PARAGRAPHS = 0x0400;   // data and stack behind the host program's image
constexpr uint16_t MIN_RESIDENT_PARAGRAPHS = 6;
constexpr char PROGRAM_PATH[] = "C:\\OGXMODE.EXE";

// The little-endian word at the offset of a program file.
uint16_t word_at(const std::string& b, size_t at) { return sim::word_at(reinterpret_cast<const uint8_t*>(b.data() + at)); }

// The file's MZ header, read as every loader reads it (sim/store/mz_header.h).
bool mz_header_of(const std::string& bytes, MzHeader& header) {
    std::string error;
    return read_mz_header(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), header, error);
}

// The program file's load image (the bytes behind its header), where it is a sound MZ file: its
// file, left open at the image, its size and the paragraphs it needs beyond it.
struct LoadImage {
    DosFile file;
    size_t offset = 0, size = 0;
    uint16_t min_alloc = 0;
};

bool open_load_image(const std::filesystem::path& drive_c, LoadImage& image) {
    if (drive::open_file(drive_c, "", PROGRAM_PATH + 3, 0, image.file) != 0 || image.file.fd < 0) return false;
    struct stat st{};
    uint8_t fields[MZ_HEADER_FIELDS];
    if (::fstat(image.file.fd, &st) != 0 || ::pread(image.file.fd, fields, sizeof fields, 0) != sizeof fields)
        return false;
    MzHeader h;
    std::string error;
    // At most 512 KB, more than conventional memory holds.
    const size_t size = std::min<size_t>(static_cast<size_t>(st.st_size), 0x80000);
    if (!read_mz_header(fields, size, h, error)) return false;
    const size_t total = std::min<size_t>(h.file_bytes, size);
    if (h.header_bytes >= total) return false;   // no load image
    image.offset = h.header_bytes;
    image.size = total - h.header_bytes;
    image.min_alloc = h.min_extra;
    return true;
}

// Reads the image into conventional memory at the segment, as far as conventional memory goes; a
// file that gives less leaves the rest as it was.
void read_load_image(Machine& m, LoadImage& image, uint16_t segment) {
    const size_t at = static_cast<size_t>(segment) * 16;
    const size_t end = static_cast<size_t>(DOS_MEMORY_TOP) * 16;
    size_t left = at < end ? std::min(image.size, end - at) : 0, done = 0;
    while (left > 0) {
        const ssize_t n = ::pread(image.file.fd, m.memory.data() + at + done, left,
                                  static_cast<off_t>(image.offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
        left -= static_cast<size_t>(n);
    }
}

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// The file's bytes; 0 or a DOS error code.
uint16_t read_program(Machine& m, const std::string& dos_path, std::string& bytes, std::string& name,
                      std::string& full_path) {
    drive::Resolved where;
    if (uint16_t e = drive::resolve(m.drive_c, m.dos.cwd, dos_path, where)) return e;
    if (!where.exists) return DOS_E_FILE_NOT_FOUND;
    if (where.is_dir || where.special || where.device_nul || where.device_con) return DOS_E_ACCESS_DENIED;
    DosFile f;
    if (uint16_t e = drive::open_file(m.drive_c, m.dos.cwd, dos_path, 0, f)) return e;
    char buffer[16384];
    ssize_t n;
    while ((n = ::read(f.fd, buffer, sizeof buffer)) > 0) {
        bytes.append(buffer, static_cast<size_t>(n));
        if (bytes.size() > MAX_FILE) return DOS_E_NO_MEMORY;
    }
    if (n < 0) return DOS_E_ACCESS_DENIED;
    name = upper(where.name);
    full_path = "C:\\" + upper(where.dos_path());
    return 0;
}

// The environment a child gets: the block at `segment` copied, or the master environment.
std::string child_environment(Machine& m, uint16_t segment, const std::string& path) {
    if (segment == 0) return dos_environment_strings(m.dos, path.c_str());
    std::string s;
    for (uint16_t i = 0; i < 0x8000; ++i) {   // the strings and the empty one that ends them
        char c = static_cast<char>(m.read8(segment, i));
        s.push_back(c);
        if (c == 0 && (s.size() == 1 || s[s.size() - 2] == 0)) break;
    }
    if (s.size() == 1) s.push_back('\0');
    s += '\x01';
    s += '\0';
    s += path;
    s += '\0';
    return s;
}

// What a running program leaves behind when it starts a child, and gets back.
struct ParentState {
    uint16_t psp;
    bool running;
    std::array<std::shared_ptr<DosFile>, DOS_MAX_HANDLES> files;
    uint16_t dta_segment, dta_offset;
};

// The command interpreter: /C runs one command line; otherwise the prompt.
int run_interpreter(Machine& m, const std::string& tail) {
    size_t i = 0;
    while (i < tail.size() && (tail[i] == ' ' || tail[i] == '\t')) ++i;
    if (i + 1 < tail.size() && tail[i] == '/' && (tail[i + 1] == 'C' || tail[i + 1] == 'c'))
        return m.run_command(tail.substr(i + 2)) & 0xFF;
    return m.interactive_shell() & 0xFF;
}

// Ends the running program: INT 22h-24h as they were when it started, its files closed.
void terminate(Machine& m) {
    for (uint16_t i = 0; i < 12; ++i)
        m.write8(0, static_cast<uint16_t>(0x22 * 4 + i),
                 m.read8(m.dos.program_psp, static_cast<uint16_t>(DOS_PSP_SAVED_VECTORS + i)));
    for (auto& f : m.dos.files) f.reset();
    m.dos.program_running = false;
}

}  // namespace

void dos_release_program(Machine& m) {
    Dos& d = m.dos;
    for (auto& f : d.files) f.reset();
    if (d.program_running && d.program_psp) dos_free_owned(m, d.program_psp);
    d.program_running = false;
    d.program_psp = DOS_SHELL_PSP;
}

void dos_start_program(Machine& m) {
    Dos& d = m.dos;
    dos_release_program(m);

    // Read straight into its place once the blocks are there: no copy of the file on the way.
    LoadImage image;
    if (!open_load_image(m.drive_c, image)) image.size = image.min_alloc = 0;
    uint16_t image_paragraphs = static_cast<uint16_t>((image.size + 15) / 16);
    uint16_t program_paragraphs = static_cast<uint16_t>(
        0x10 + image_paragraphs + std::max<uint16_t>(image.min_alloc, PROGRAM_HEAP_PARAGRAPHS));
    std::string env = dos_environment_strings(d, PROGRAM_PATH);
    uint16_t env_paragraphs = static_cast<uint16_t>((env.size() + 15) / 16);

    uint16_t env_segment = 0, psp = 0, largest = 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt == 1) dos_build_arena(m);   // a damaged or exhausted arena: DOS starts afresh
        if (arena_allocate(m, env_paragraphs, DOS_SHELL_PSP, env_segment, largest) != 0) continue;
        if (arena_allocate(m, program_paragraphs, DOS_SHELL_PSP, psp, largest) != 0) {
            arena_free(m, env_segment);
            continue;
        }
        break;
    }
    if (psp == 0) return;   // not even a fresh arena holds it: no program block
    m.write16(static_cast<uint16_t>(env_segment - 1), 1, psp);
    m.write16(static_cast<uint16_t>(psp - 1), 1, psp);
    dos_write_mcb_name(m, static_cast<uint16_t>(env_segment - 1), "OGXMODE");
    dos_write_mcb_name(m, static_cast<uint16_t>(psp - 1), "OGXMODE");
    dos_write_conventional(m, env_segment, env, static_cast<size_t>(env_paragraphs) * 16);
    dos_write_psp(m, psp, program_paragraphs, DOS_SHELL_PSP, env_segment);
    if (image.size > 0) read_load_image(m, image, static_cast<uint16_t>(psp + 0x10));
    d.program_psp = psp;
    d.program_running = true;
}

int Machine::exec_program(const std::string& dos_path, const std::string& tail_text, uint16_t environment) {
    std::string bytes, name, full_path;
    if (uint16_t e = read_program(*this, dos_path, bytes, name, full_path)) return -e;
    std::string tail = tail_text.substr(0, std::min(tail_text.size(), TAIL_LIMIT));
    if (name == "COMMAND.COM") return run_interpreter(*this, tail);
    // Programs nested as deep as the CPU can run them: DOS has no memory for another one.
    if (!cpu().room_for_program()) return -DOS_E_NO_MEMORY;

    // The file's form and the memory it needs.
    const bool mz = has_mz_signature(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    std::string image;
    uint32_t need = 0, want = 0;   // paragraphs, PSP included
    MzHeader header;
    if (mz) {
        if (!mz_header_of(bytes, header)) return -DOS_E_INVALID_FORMAT;
        // a short file loads what it has
        image = bytes.substr(header.header_bytes, std::min<size_t>(header.file_bytes, bytes.size()) - header.header_bytes);
        const uint32_t image_paragraphs = static_cast<uint32_t>((image.size() + 15) / 16);
        need = 0x10 + image_paragraphs + header.min_extra;
        want = std::min<uint32_t>(0xFFFF, 0x10 + image_paragraphs + header.max_extra);
        want = std::max(want, need);
    } else {
        if (bytes.empty()) return -DOS_E_INVALID_FORMAT;
        if (bytes.size() > COM_LIMIT) return -DOS_E_NO_MEMORY;
        image = bytes;
        need = static_cast<uint32_t>(0x10 + (image.size() + 15) / 16 + 1);
        want = 0xFFFF;
    }

    // The blocks: the environment, then the program.
    const uint16_t parent = dos.program_running ? dos.program_psp : DOS_SHELL_PSP;
    const std::string env = child_environment(*this, environment, full_path);
    if (env.size() > 0x8000) return -DOS_E_NO_MEMORY;
    const uint16_t env_paragraphs = static_cast<uint16_t>((env.size() + 15) / 16);
    uint16_t env_segment = 0, psp = 0, largest = 0;
    if (uint16_t e = arena_allocate(*this, env_paragraphs, parent, env_segment, largest)) return -e;
    if (arena_allocate(*this, 0xFFFF, parent, psp, largest) == 0) {   // asks for the largest free block
        arena_free(*this, psp);
        largest = 0xFFFF;
    }
    auto release = [this](std::initializer_list<uint16_t> blocks) {
        for (uint16_t b : blocks) arena_free(*this, b);
        arena_merge_free(*this);
    };
    if (largest < need) {
        release({env_segment});
        return -DOS_E_NO_MEMORY;
    }
    const uint16_t size = static_cast<uint16_t>(std::min<uint32_t>(largest, want));
    if (uint16_t e = arena_allocate(*this, size, parent, psp, largest)) {
        release({env_segment});
        return -e;
    }
    const uint16_t start = static_cast<uint16_t>(psp + 0x10);
    if (mz) {   // every relocation lands inside the program's block
        for (uint16_t i = 0; i < header.relocations; ++i) {
            const size_t at = header.relocation_table + i * 4u;
            const uint32_t target = (static_cast<uint32_t>(word_at(bytes, at + 2)) << 4) + word_at(bytes, at);
            if (target + 2 > static_cast<uint32_t>(size - 0x10) * 16) {
                release({psp, env_segment});
                return -DOS_E_INVALID_FORMAT;
            }
        }
    }

    // The memory: owner names, environment, PSP with the tail, the image.
    const std::string base = name.substr(0, name.find('.'));
    write16(static_cast<uint16_t>(env_segment - 1), 1, psp);
    write16(static_cast<uint16_t>(psp - 1), 1, psp);
    dos_write_mcb_name(*this, static_cast<uint16_t>(env_segment - 1), base.c_str());
    dos_write_mcb_name(*this, static_cast<uint16_t>(psp - 1), base.c_str());
    std::memcpy(&memory[static_cast<size_t>(env_segment) * 16], env.data(), env.size());
    dos_write_psp(*this, psp, size, parent, env_segment);
    for (uint16_t fcb : {0x5C, 0x6C})
        for (uint16_t i = 1; i < 12; ++i) write8(psp, static_cast<uint16_t>(fcb + i), ' ');
    write8(psp, 0x80, static_cast<uint8_t>(tail.size()));
    for (size_t i = 0; i < tail.size(); ++i) write8(psp, static_cast<uint16_t>(0x81 + i), static_cast<uint8_t>(tail[i]));
    write8(psp, static_cast<uint16_t>(0x81 + tail.size()), 0x0D);

    ProgramStart s;
    if (mz) {
        std::memcpy(&memory[static_cast<size_t>(start) * 16], image.data(), image.size());
        for (uint16_t i = 0; i < header.relocations; ++i) {
            const size_t at = header.relocation_table + i * 4u;
            const uint16_t segment = static_cast<uint16_t>(start + word_at(bytes, at + 2));
            const uint16_t offset = word_at(bytes, at);
            write16(segment, offset, static_cast<uint16_t>(read16(segment, offset) + start));
        }
        s.cs = static_cast<uint16_t>(start + header.cs);
        s.ip = header.ip;
        s.ss = static_cast<uint16_t>(start + header.ss);
        s.sp = header.sp;
    } else {
        std::memcpy(&memory[static_cast<size_t>(psp) * 16 + 0x100], image.data(), image.size());
        s.cs = s.ss = psp;
        s.ip = 0x100;
        s.sp = size >= COM_PARAGRAPHS ? 0xFFFE : static_cast<uint16_t>(size * 16 - 2);
        write16(psp, s.sp, 0);
    }
    s.ds = s.es = psp;

    // Run it as the current program.
    ParentState saved{dos.program_psp, dos.program_running, dos.files, dos.dta_segment, dos.dta_offset};
    struct Restore {
        Machine& m;
        const ParentState& p;
        ~Restore() {
            m.dos.program_psp = p.psp;
            m.dos.program_running = p.running;
            m.dos.files = p.files;
            m.dos.dta_segment = p.dta_segment;
            m.dos.dta_offset = p.dta_offset;
        }
    } restore{*this, saved};
    dos.program_psp = psp;
    dos.program_running = true;
    dos.dta_segment = psp;
    dos.dta_offset = 0x80;
    int code = 0;
    try {
        cpu().run_program(s);
        // Reaching the CPU's return address is not a way to end; it counts as INT 20h.
        Regs end;
        end.ax = 0x4C00;
        int21(end);
    } catch (const ProgramTerminated& end) {
        code = end.code;
        dos.last_return = static_cast<uint16_t>(end.code | (end.resident ? 0x0300 : 0));
    }
    return code;
}

namespace dosfn {

void stay_resident(Machine& m, Regs& r) {
    const uint16_t paragraphs = std::max(r.dx, MIN_RESIDENT_PARAGRAPHS);
    uint16_t largest = 0;
    arena_resize(m, m.dos.program_psp, paragraphs, largest);
    terminate(m);
    throw ProgramTerminated{r.al(), true, paragraphs};
}

void end_program(Machine& m, Regs& r) {
    dos_free_owned(m, m.dos.program_psp);
    terminate(m);
    throw ProgramTerminated{r.al(), false, 0};
}

// 4B00h: EXEC with the program's path at Regs::data (DS:DX) and ES:BX the parameter block.
void exec(Machine& m, Regs& r) {
    if (r.al() != 0x00) return fail(r, DOS_E_FUNCTION);   // load-only and overlays are not offered
    std::string path;
    if (!path_arg(r, path)) return fail(r, DOS_E_PATH_NOT_FOUND);
    const uint16_t environment = m.read16(r.es, r.bx);
    const uint16_t tail_offset = m.read16(r.es, static_cast<uint16_t>(r.bx + 2));
    const uint16_t tail_segment = m.read16(r.es, static_cast<uint16_t>(r.bx + 4));
    const size_t length = std::min<size_t>(m.read8(tail_segment, tail_offset), TAIL_LIMIT);
    std::string tail(length, '\0');
    for (size_t i = 0; i < length; ++i)
        tail[i] = static_cast<char>(m.read8(tail_segment, static_cast<uint16_t>(tail_offset + 1 + i)));
    const int code = m.exec_program(path, tail, environment);
    if (code < 0) return fail(r, static_cast<uint16_t>(-code));
    ok(r);
}

void return_code(Machine& m, Regs& r) { r.ax = m.dos.last_return; }

}  // namespace dosfn
}  // namespace sim
