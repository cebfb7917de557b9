// DOS of the simulated PC: INT 21h, the memory arena, the program prefix, the environment.
#include "sim/dos/dos.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "sim/dos/drive.h"
#include "sim/machine/machine.h"

namespace sim {
namespace {

// Sizes count paragraphs of 16 bytes. DOS's own block and the COMMAND block and its environment
// sit at the bottom of the arena, and the program block takes memory behind them.
constexpr uint16_t SYSTEM_BLOCK_SIZE = 0x0120;
constexpr uint16_t SHELL_BLOCK_SIZE = 0x00A0;
constexpr uint16_t SHELL_ENV_SIZE = 0x0020;              // 512 bytes of environment
// The program gets at least this much beyond its image, or more if its header asks for more.
constexpr uint16_t PROGRAM_HEAP_PARAGRAPHS = 0x0400;     // data and stack behind the image
// The smallest block that function 31h leaves resident, even when DX asks for less.
constexpr uint16_t MIN_RESIDENT_PARAGRAPHS = 6;
// The one program DOS starts. It is opened on drive C by the part after "C:\", and the whole
// string goes into the program's environment.
constexpr char PROGRAM_PATH[] = "C:\\OGXMODE.EXE";

// A memory control block is a kind byte ('M' for more blocks follow, 'Z' for the last), the owner
// PSP at offset 1 (0 means free), and the size of the data in paragraphs at offset 3. The data
// starts one paragraph after the block.
void write_mcb(Machine& m, uint16_t mcb, char kind, uint16_t owner, uint16_t size) {
    m.write8(mcb, 0, static_cast<uint8_t>(kind));
    m.write16(mcb, 1, owner);
    m.write16(mcb, 3, size);
}


// Merges runs of free blocks into one.
void coalesce(Machine& m) {
    // A free block absorbs each free block right behind it. It gains that block's size plus one
    // paragraph for the absorbed header. For example, free blocks of 10 and 5 paragraphs become
    // one of 16.
    std::vector<ArenaBlock> blocks;
    // A broken chain is left as it is rather than rewritten.
    if (!arena_walk(m, blocks)) return;
    for (size_t i = 0; i < blocks.size(); ++i) {
        ArenaBlock& a = blocks[i];
        if (a.owner != 0) continue;
        size_t j = i + 1;
        uint32_t size = a.size;
        // The merged block is the last one if the last block it absorbed was.
        bool last = a.last;
        while (j < blocks.size() && blocks[j].owner == 0) {
            size += blocks[j].size + 1u;
            last = blocks[j].last;
            ++j;
        }
        // The header is only rewritten when something was absorbed. Then i jumps past the absorbed
        // blocks, so each run is handled once.
        if (j > i + 1) write_mcb(m, a.mcb, last ? 'Z' : 'M', 0, static_cast<uint16_t>(size));
        i = j - 1;
    }
}

// Index of the block whose data starts at the segment, or -1.
int find_block(const std::vector<ArenaBlock>& blocks, uint16_t segment) {
    for (size_t i = 0; i < blocks.size(); ++i)
        if (static_cast<uint16_t>(blocks[i].mcb + 1) == segment) return static_cast<int>(i);
    return -1;
}

// Cuts the block to the size; the remainder becomes a free block.
void split(Machine& m, const ArenaBlock& b, uint16_t paragraphs, uint16_t owner) {
    // Example: a 100-paragraph block cut to 30 keeps 30. A free block header goes at mcb+31 with
    // 100-30-1 = 69 paragraphs, and 30+1+69 = 100. The free remainder inherits the 'Z' mark, and
    // the front part becomes 'M'.
    if (b.size > paragraphs) {
        uint16_t rest = static_cast<uint16_t>(b.mcb + 1 + paragraphs);
        write_mcb(m, rest, b.last ? 'Z' : 'M', 0, static_cast<uint16_t>(b.size - paragraphs - 1));
        write_mcb(m, b.mcb, 'M', owner, paragraphs);
    } else {
        // An exact fit, or a block too small, only changes the owner and keeps the size and mark.
        write_mcb(m, b.mcb, b.last ? 'Z' : 'M', owner, b.size);
    }
}

}  // namespace

// The name field is the 8 bytes at offset 8. It is cleared first, so a shorter name leaves no
// bytes of an older one, and a name longer than 8 is cut.
void dos_write_mcb_name(Machine& m, uint16_t mcb, const char* name) {
    for (uint16_t i = 0; i < 8; ++i) m.write8(mcb, static_cast<uint16_t>(8 + i), 0);
    for (uint16_t i = 0; i < 8 && name[i]; ++i) m.write8(mcb, static_cast<uint16_t>(8 + i), name[i]);
}

// Marks every block of the owner free, then merges the runs this leaves. Nothing is done on a
// broken chain.
void dos_free_owned(Machine& m, uint16_t owner) {
    std::vector<ArenaBlock> blocks;
    if (!arena_walk(m, blocks)) return;
    for (const ArenaBlock& b : blocks)
        if (b.owner == owner) m.write16(b.mcb, 1, 0);
    coalesce(m);
}

// Each variable becomes "NAME=value" plus NUL, and an extra NUL ends the list. An empty list still
// gets two NULs. With a program, a word count of 1 and the NUL-terminated path follow. Example:
// {A=1} with the program gives "A=1", NUL, NUL, 01h, 00h, "C:\OGXMODE.EXE", NUL.
std::string dos_environment_strings(const Dos& d, const char* program) {
    std::string s;
    for (const auto& [name, value] : d.env) {
        s += name;
        s += '=';
        s += value;
        s += '\0';
    }
    if (s.empty()) s += '\0';
    s += '\0';
    if (program) {
        s += '\x01';
        s += '\0';
        s += program;
        s += '\0';
    }
    return s;
}

namespace {

// Copies bytes into conventional memory (DOS blocks lie below the video memory).
void write_bytes(Machine& m, uint16_t segment, const std::string& bytes, size_t limit) {
    // The copy is cut to the limit and to the memory below DOS_MEMORY_TOP. A segment at or above
    // it copies nothing.
    size_t n = std::min(bytes.size(), limit);
    size_t at = static_cast<size_t>(segment) * 16;
    n = std::min(n, static_cast<size_t>(DOS_MEMORY_TOP) * 16 - std::min<size_t>(at, DOS_MEMORY_TOP * 16u));
    std::memcpy(m.memory.data() + at, bytes.data(), n);
}

}  // namespace

// Offset in the PSP of the saved INT 22h-24h vectors (12 bytes, 4 per vector).
constexpr uint16_t PSP_SAVED_VECTORS = 0x0A;

// The whole 256-byte prefix is cleared first, so fields not written below read as zero.
void dos_write_psp(Machine& m, uint16_t psp, uint16_t size, uint16_t parent, uint16_t env) {
    for (uint16_t i = 0; i < 0x100; ++i) m.write8(psp, i, 0);
    m.write8(psp, 0x00, 0xCD);              // int 20h
    m.write8(psp, 0x01, 0x20);
    m.write16(psp, 0x02, static_cast<uint16_t>(psp + size));   // first segment beyond the block
    m.write16(psp, 0x16, parent);
    for (uint16_t i = 0; i < 12; ++i)   // INT 22h-24h: the handlers DOS restores at the program's end
        m.write8(psp, static_cast<uint16_t>(PSP_SAVED_VECTORS + i), m.read8(0, static_cast<uint16_t>(0x22 * 4 + i)));
    // The five standard handles get these entries of the job file table, and the other 15 of its
    // 20 slots read 0FFh, unused.
    static const uint8_t jft[DOS_STANDARD_HANDLES] = {0x01, 0x01, 0x01, 0x00, 0x02};
    for (uint16_t i = 0; i < 20; ++i) m.write8(psp, static_cast<uint16_t>(0x18 + i), i < DOS_STANDARD_HANDLES ? jft[i] : 0xFF);
    m.write16(psp, 0x2C, env);
    // Handle count 20, and a far pointer to the table at PSP:0018h.
    m.write16(psp, 0x32, 20);
    m.write16(psp, 0x34, 0x18);
    m.write16(psp, 0x36, psp);
    m.write8(psp, 0x50, 0xCD);              // int 21h, retf
    m.write8(psp, 0x51, 0x21);
    m.write8(psp, 0x52, 0xCB);
    m.write8(psp, 0x80, 0);                 // empty command tail
    m.write8(psp, 0x81, 0x0D);
}

namespace {

// The load image of the program file (the bytes behind its header), if it is a sound MZ file.
bool read_load_image(const std::filesystem::path& drive_c, std::string& image, uint16_t& min_alloc) {
    DosFile f;
    // A file that does not open, or opens without a host descriptor, gives no image.
    if (drive::open_file(drive_c, "", PROGRAM_PATH + 3, 0, f) != 0 || f.fd < 0) return false;
    // Read at its size in one go (at most 512 KB, more than conventional memory holds).
    struct stat st{};
    if (::fstat(f.fd, &st) != 0) return false;
    // The buffer is the file size capped at 512 KB. The read loop retries on EINTR and stops at
    // end of file or error, and the buffer is then trimmed to what arrived.
    std::string bytes(std::min<size_t>(static_cast<size_t>(st.st_size), 0x80000), '\0');
    size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(f.fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    bytes.resize(got);
    // Anything shorter than the 32-byte header, or without the "MZ" signature, is not taken.
    if (bytes.size() < 0x20 || bytes[0] != 'M' || bytes[1] != 'Z') return false;
    auto word = [&](size_t at) {
        return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) |
                                     (static_cast<uint8_t>(bytes[at + 1]) << 8));
    };
    // The header size is in paragraphs at offset 8. The file length is pages of 512 bytes, with a
    // nonzero last-page count replacing the last full page. Example: 3 pages with last=100 gives
    // 1536-412 = 1124 bytes. A 2-paragraph header then leaves a 1092-byte image.
    size_t header = static_cast<size_t>(word(8)) * 16;
    size_t pages = word(4), last = word(2);
    size_t total = pages * 512 - (last ? 512 - last : 0);
    total = std::min(total, bytes.size());
    // A file that ends inside its header, or claims no pages, is refused.
    if (pages == 0 || header >= total) return false;
    bytes.resize(total);
    bytes.erase(0, header);
    image = std::move(bytes);
    // The minimum extra paragraphs the program asks for behind its image.
    min_alloc = word(0x0A);
    return true;
}

// A fresh arena: DOS's own block, COMMAND.COM with its environment, then free memory.
void build_arena(Machine& m) {
    // The segment of the first control block is the word just before the List of Lists. Every
    // arena walk starts from it.
    m.write16(DOS_LOL_SEGMENT, DOS_LOL_OFFSET - 2, DOS_FIRST_MCB);
    uint16_t mcb = DOS_FIRST_MCB;
    write_mcb(m, mcb, 'M', DOS_OWNER_SYSTEM, SYSTEM_BLOCK_SIZE);
    dos_write_mcb_name(m, mcb, "SD");
    mcb = static_cast<uint16_t>(mcb + SYSTEM_BLOCK_SIZE + 1);
    static_assert(DOS_FIRST_MCB + SYSTEM_BLOCK_SIZE + 2 == DOS_SHELL_PSP, "shell PSP follows DOS");
    write_mcb(m, mcb, 'M', DOS_SHELL_PSP, SHELL_BLOCK_SIZE);
    dos_write_mcb_name(m, mcb, "COMMAND");
    uint16_t shell_env_mcb = static_cast<uint16_t>(mcb + SHELL_BLOCK_SIZE + 1);
    // The shell's PSP is its own parent, and its environment is the data of the block that
    // follows.
    dos_write_psp(m, DOS_SHELL_PSP, SHELL_BLOCK_SIZE, DOS_SHELL_PSP, static_cast<uint16_t>(shell_env_mcb + 1));
    write_mcb(m, shell_env_mcb, 'M', DOS_SHELL_PSP, SHELL_ENV_SIZE);
    dos_write_mcb_name(m, shell_env_mcb, "COMMAND");
    mcb = static_cast<uint16_t>(shell_env_mcb + SHELL_ENV_SIZE + 1);
    // All memory up to DOS_MEMORY_TOP after the shell environment is one free last block, minus
    // its own header paragraph.
    write_mcb(m, mcb, 'Z', 0, static_cast<uint16_t>(DOS_MEMORY_TOP - mcb - 1));
    // The environment must be stored after the shell PSP exists, because the segment is read from
    // PSP offset 2Ch.
    dos_store_environment(m);
}

}  // namespace

void arena_merge_free(Machine& m) { coalesce(m); }

// Follows the chain from the first block, one block per step. It returns false on a kind byte
// other than 'M' or 'Z', on an 'M' block reaching DOS_MEMORY_TOP, or on a 'Z' block running past
// it. The list holds the blocks read so far.
bool arena_walk(const Machine& m, std::vector<ArenaBlock>& out) {
    out.clear();
    uint16_t mcb = m.read16(DOS_LOL_SEGMENT, DOS_LOL_OFFSET - 2);
    for (;;) {
        uint8_t kind = m.read8(mcb, 0);
        if (kind != 'M' && kind != 'Z') return false;
        ArenaBlock b{mcb, m.read16(mcb, 1), m.read16(mcb, 3), kind == 'Z'};
        out.push_back(b);
        uint32_t next = static_cast<uint32_t>(mcb) + b.size + 1;
        if (b.last) return next <= DOS_MEMORY_TOP;
        if (next >= DOS_MEMORY_TOP) return false;
        mcb = static_cast<uint16_t>(next);
    }
}

uint16_t arena_allocate(Machine& m, uint16_t paragraphs, uint16_t owner, uint16_t& segment,
                        uint16_t& largest) {
    // Merging first lets one request use several adjacent free blocks.
    coalesce(m);
    std::vector<ArenaBlock> blocks;
    if (!arena_walk(m, blocks)) return DOS_E_ARENA_TRASHED;
    largest = 0;
    // First fit: the first free block large enough is split. largest only records free blocks
    // passed over, so on failure it is the biggest free block. A request for 0 paragraphs never
    // fits and fails with that size.
    for (const ArenaBlock& b : blocks) {
        if (b.owner != 0) continue;
        if (b.size >= paragraphs && paragraphs != 0) {
            split(m, b, paragraphs, owner);
            segment = static_cast<uint16_t>(b.mcb + 1);
            return 0;
        }
        largest = std::max(largest, b.size);
    }
    return DOS_E_NO_MEMORY;
}

uint16_t arena_free(Machine& m, uint16_t segment) {
    std::vector<ArenaBlock> blocks;
    if (!arena_walk(m, blocks)) return DOS_E_ARENA_TRASHED;
    if (find_block(blocks, segment) < 0) return DOS_E_INVALID_BLOCK;
    // Only the owner word is cleared. The freed block merges with its neighbours at the next
    // allocation, resize or dos_free_owned.
    m.write16(static_cast<uint16_t>(segment - 1), 1, 0);
    return 0;
}

uint16_t arena_resize(Machine& m, uint16_t segment, uint16_t paragraphs, uint16_t& largest) {
    std::vector<ArenaBlock> blocks;
    if (!arena_walk(m, blocks)) return DOS_E_ARENA_TRASHED;
    int i = find_block(blocks, segment);
    if (i < 0) return DOS_E_INVALID_BLOCK;
    ArenaBlock b = blocks[i];
    // The block with the free blocks that follow it.
    uint32_t room = b.size;
    bool last = b.last;
    for (size_t j = i + 1; j < blocks.size() && blocks[j].owner == 0; ++j) {
        room += blocks[j].size + 1u;
        last = blocks[j].last;
    }
    // On failure the block is left untouched, and largest reports the room.
    if (paragraphs > room) {
        largest = static_cast<uint16_t>(room);
        return DOS_E_NO_MEMORY;
    }
    // The joined block is split back to the request under the same owner. Shrinking therefore
    // hands the rest to a free block, which the coalesce then merges with any free block behind
    // it.
    ArenaBlock joined{b.mcb, b.owner, static_cast<uint16_t>(room), last};
    split(m, joined, paragraphs, b.owner);
    coalesce(m);
    return 0;
}

void dos_store_environment(Machine& m) {
    uint16_t env = m.read16(DOS_SHELL_PSP, 0x2C);
    std::string s = dos_environment_strings(m.dos, nullptr);
    // The copy is cut at the 512 bytes of the shell's environment block.
    write_bytes(m, env, s, static_cast<size_t>(SHELL_ENV_SIZE) * 16);
}

size_t dos_environment_capacity() { return static_cast<size_t>(SHELL_ENV_SIZE) * 16; }

// Closes every handle, frees the running program's blocks, and makes the shell the current process
// again.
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

    std::string image;
    uint16_t min_alloc = 0;
    if (!read_load_image(m.drive_c, image, min_alloc)) image.clear();
    // The program block is 10h paragraphs for the PSP, then the image rounded up, then the larger
    // of the header's minimum and the heap. Example: a 1092-byte image with minimum 0 gives
    // 16+69+1024 = 1109 paragraphs. A file that does not load gives an empty image and a block of
    // PSP and heap only.
    uint16_t image_paragraphs = static_cast<uint16_t>((image.size() + 15) / 16);
    uint16_t program_paragraphs = static_cast<uint16_t>(
        0x10 + image_paragraphs + std::max<uint16_t>(min_alloc, PROGRAM_HEAP_PARAGRAPHS));
    std::string env = dos_environment_strings(d, PROGRAM_PATH);
    uint16_t env_paragraphs = static_cast<uint16_t>((env.size() + 15) / 16);

    uint16_t env_segment = 0, psp = 0, largest = 0;
    // Both blocks are first allocated for the shell and handed to the program below. If the
    // program block does not fit, the environment is given back. The second attempt rebuilds the
    // arena, which drops anything still allocated.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt == 1) build_arena(m);   // a damaged or exhausted arena: DOS starts afresh
        if (arena_allocate(m, env_paragraphs, DOS_SHELL_PSP, env_segment, largest) != 0) continue;
        if (arena_allocate(m, program_paragraphs, DOS_SHELL_PSP, psp, largest) != 0) {
            arena_free(m, env_segment);
            continue;
        }
        break;
    }
    // psp stays 0 when either allocation fails on the fresh arena. The program is then not marked
    // running.
    if (psp == 0) return;   // not even a fresh arena holds it: no program block
    // The program owns its environment block and its own block, so dos_free_owned on its PSP
    // releases both.
    m.write16(static_cast<uint16_t>(env_segment - 1), 1, psp);
    m.write16(static_cast<uint16_t>(psp - 1), 1, psp);
    dos_write_mcb_name(m, static_cast<uint16_t>(env_segment - 1), "OGXMODE");
    dos_write_mcb_name(m, static_cast<uint16_t>(psp - 1), "OGXMODE");
    write_bytes(m, env_segment, env, static_cast<size_t>(env_paragraphs) * 16);
    dos_write_psp(m, psp, program_paragraphs, DOS_SHELL_PSP, env_segment);
    // The image goes right behind the 256-byte PSP. The copy is limited to the rounded image size.
    write_bytes(m, static_cast<uint16_t>(psp + 0x10), image, static_cast<size_t>(image_paragraphs) * 16);
    d.program_psp = psp;
    d.program_running = true;
}

void Machine::init_dos() {
    // The environment list must be set before build_arena, which stores it into the shell's
    // environment block.
    dos = Dos{};
    dos.env = {{"PATH", "C:\\;C:\\DOS"}, {"COMSPEC", "C:\\COMMAND.COM"}, {"PROMPT", "$P$G"}};
    build_arena(*this);
    dos_start_program(*this);
}

bool Machine::get_env(const std::string& name, std::string& value) const {
    // The first variable with exactly this name wins, and the comparison is case-sensitive.
    for (const auto& [n, v] : dos.env) {
        if (n == name) {
            value = v;
            return true;
        }
    }
    return false;
}

uint16_t Machine::psp() const { return dos.program_psp; }

namespace {

constexpr uint16_t CARRY = 0x0001;
constexpr uint16_t ZERO = 0x0040;
constexpr size_t PATH_LIMIT = 260;

// Success clears the carry flag. Failure sets it and leaves the error code in AX, and other
// registers keep what the caller passed.
void ok(Regs& r) { r.flags &= static_cast<uint16_t>(~CARRY); }
void fail(Regs& r, uint16_t code) {
    r.flags |= CARRY;
    r.ax = code;
}

// The NUL-terminated path at DS:DX, within the DOS limit.
bool path_arg(const Regs& r, std::string& out) {
    // Fails when there is no buffer, and when no NUL ends the path within 260 bytes.
    if (!r.data) return false;
    const char* p = static_cast<const char*>(r.data);
    size_t n = 0;
    while (n < PATH_LIMIT && p[n]) ++n;
    if (n == PATH_LIMIT) return false;
    out.assign(p, n);
    return true;
}

// Closes every handle but frees no memory. Function 4Ch frees the program's blocks before this,
// while function 31h keeps the resized block resident.
void terminate(Machine& m) {
    for (uint16_t i = 0; i < 12; ++i)   // INT 22h-24h as they were when the program started
        m.write8(0, static_cast<uint16_t>(0x22 * 4 + i),
                 m.read8(m.dos.program_psp, static_cast<uint16_t>(PSP_SAVED_VECTORS + i)));
    for (auto& f : m.dos.files) f.reset();
    m.dos.program_running = false;
}

}  // namespace

void Machine::int21(Regs& r) {
    Dos& d = dos;
    std::string path;
    switch (r.ah()) {
        case 0x01: {   // read with echo
            uint8_t c = console_read_byte(*this);
            char ch = static_cast<char>(c);
            console_write(&ch, 1, true);
            r.set_al(c);
            return;
        }
        case 0x02: {
            char ch = static_cast<char>(r.dl());
            console_write(&ch, 1, true);
            r.set_al(r.dl());
            return;
        }
        case 0x06:     // direct console: DL=FFh reads without waiting, else writes DL
            if (r.dl() == 0xFF) {
                if (console_byte_ready(*this)) {
                    r.set_al(console_read_byte(*this));
                    r.flags &= static_cast<uint16_t>(~ZERO);
                } else {
                    r.set_al(0);
                    r.flags |= ZERO;
                }
            } else {
                char ch = static_cast<char>(r.dl());
                console_write(&ch, 1, true);
                r.set_al(r.dl());
            }
            return;
        case 0x07:
        case 0x08:
            r.set_al(console_read_byte(*this));
            return;
        case 0x09: {
            if (!r.data) return;
            const char* p = static_cast<const char*>(r.data);
            size_t n = 0;
            // A text without its '$' stops at the end of the C string rather than running on.
            while (n < 0xFFFF && p[n] != '$' && p[n] != 0) ++n;
            console_write(p, n, true);
            r.set_al('$');
            return;
        }
        case 0x0B:
            r.set_al(console_byte_ready(*this) ? 0xFF : 0x00);
            return;
        // Only the reading subfunctions are run. AH is put back afterwards, so the caller sees 0Ch
        // as on entry.
        case 0x0C: {   // keys typed ahead are kept: a script types them all in advance
            uint8_t sub = r.al();
            if (sub == 0x01 || sub == 0x06 || sub == 0x07 || sub == 0x08) {
                r.set_ah(sub);
                int21(r);
                r.set_ah(0x0C);
            }
            return;
        }
        case 0x0E:     // select drive: only C: exists
            // AL reports the number of drives, and the selection itself is ignored.
            r.set_al(3);
            return;
        case 0x19:
            r.set_al(DOS_DRIVE_C);
            return;
        case 0x25: {
            // The vector table starts at 0000:0000, with 4 bytes per interrupt: offset, then
            // segment.
            uint16_t at = static_cast<uint16_t>(r.al() * 4);
            write16(0, at, r.dx);
            write16(0, static_cast<uint16_t>(at + 2), r.ds);
            return;
        }
        case 0x30:
            // AL holds the major version and AH the minor one.
            r.ax = static_cast<uint16_t>(DOS_VERSION_MAJOR | (DOS_VERSION_MINOR << 8));
            r.bx = 0;
            r.cx = 0;
            return;
        case 0x31: {
            // The program block is cut to the resident size before the program's state is dropped.
            // ProgramTerminated carries the exit code, true for resident, and that size.
            uint16_t paragraphs = std::max(r.dx, MIN_RESIDENT_PARAGRAPHS);
            uint16_t largest = 0;
            arena_resize(*this, d.program_psp, paragraphs, largest);
            terminate(*this);
            throw ProgramTerminated{r.al(), true, paragraphs};
        }
        case 0x35: {
            uint16_t at = static_cast<uint16_t>(r.al() * 4);
            r.bx = read16(0, at);
            r.es = read16(0, static_cast<uint16_t>(at + 2));
            return;
        }
        case 0x3B:
            if (!path_arg(r, path)) return fail(r, DOS_E_PATH_NOT_FOUND);
            if (uint16_t e = drive::change_directory(drive_c, d.cwd, path)) return fail(r, e);
            return ok(r);
        case 0x3C:
        case 0x3D: {
            if (!path_arg(r, path)) return fail(r, DOS_E_PATH_NOT_FOUND);
            // Handles below DOS_STANDARD_HANDLES are never given out. The first empty slot above
            // them is taken.
            uint16_t handle = DOS_STANDARD_HANDLES;
            while (handle < DOS_MAX_HANDLES && d.files[handle]) ++handle;
            if (handle == DOS_MAX_HANDLES) return fail(r, DOS_E_TOO_MANY_FILES);
            auto f = std::make_shared<DosFile>();
            uint16_t e = r.ah() == 0x3C ? drive::create_file(drive_c, d.cwd, path, r.cx, *f)
                                        : drive::open_file(drive_c, d.cwd, path, r.al() & 0x07, *f);
            if (e) return fail(r, e);
            // The host hears of files created on the drive, but not of devices.
            if (r.ah() == 0x3C && host && !f->null_device && !f->console) {
                drive::Resolved created;
                if (drive::resolve(drive_c, d.cwd, path, created) == 0)
                    host->file_created(drive::host_path(drive_c, created.parent) / created.name);
            }
            d.files[handle] = std::move(f);
            r.ax = handle;
            return ok(r);
        }
        case 0x3E:
            // Closing a standard handle succeeds and changes nothing.
            if (r.bx < DOS_STANDARD_HANDLES) return ok(r);
            if (r.bx >= DOS_MAX_HANDLES || !d.files[r.bx]) return fail(r, DOS_E_INVALID_HANDLE);
            d.files[r.bx].reset();
            return ok(r);
        case 0x3F: {
            if (r.cx && !r.data) return fail(r, DOS_E_ACCESS_DENIED);
            // Standard input reads one line. Each key is echoed, with CR shown as CR LF. The line
            // ends at CR or when CX bytes are stored, and a LF follows CR if there is room.
            // Example: CX=5 and "ab" then Enter give "ab", CR, LF and AX=4.
            if (r.bx == 0) {   // standard input: a line from the console
                char* out = static_cast<char*>(r.data);
                uint16_t n = 0;
                while (n < r.cx) {
                    uint8_t c = console_read_byte(*this);
                    char ch = static_cast<char>(c);
                    console_write(c == 0x0D ? "\r\n" : &ch, c == 0x0D ? 2 : 1, true);
                    out[n++] = ch;
                    if (c == 0x0D) {
                        if (n < r.cx) out[n++] = '\n';
                        break;
                    }
                }
                r.ax = n;
                return ok(r);
            }
            // The other standard handles read nothing.
            if (r.bx < DOS_STANDARD_HANDLES) {
                r.ax = 0;
                return ok(r);
            }
            if (r.bx >= DOS_MAX_HANDLES || !d.files[r.bx]) return fail(r, DOS_E_INVALID_HANDLE);
            uint16_t done = 0;
            if (uint16_t e = drive::file_read(*d.files[r.bx], r.data, r.cx, done)) return fail(r, e);
            r.ax = done;
            return ok(r);
        }
        case 0x40: {
            if (r.cx && !r.data) return fail(r, DOS_E_ACCESS_DENIED);
            // Handles 0-2 go to the console. An opened handle goes there only if it is a console
            // device opened with a nonzero access mode.
            bool console = r.bx <= 2;
            if (r.bx >= DOS_STANDARD_HANDLES) {
                if (r.bx >= DOS_MAX_HANDLES || !d.files[r.bx]) return fail(r, DOS_E_INVALID_HANDLE);
                console = d.files[r.bx]->console && d.files[r.bx]->access != 0;
            }
            if (console) {
                console_write(static_cast<const char*>(r.data), r.cx, true);
                r.ax = r.cx;
                return ok(r);
            }
            if (r.bx < DOS_STANDARD_HANDLES) {   // AUX, PRN: nothing attached
                r.ax = r.cx;
                return ok(r);
            }
            uint16_t done = 0;
            if (uint16_t e = drive::file_write(*d.files[r.bx], r.data, r.cx, done)) return fail(r, e);
            r.ax = done;
            return ok(r);
        }
        case 0x41:
            if (!path_arg(r, path)) return fail(r, DOS_E_PATH_NOT_FOUND);
            if (uint16_t e = drive::delete_file(drive_c, d.cwd, path)) return fail(r, e);
            return ok(r);
        case 0x42: {
            if (r.bx < DOS_STANDARD_HANDLES) {
                r.ax = r.dx = 0;
                return ok(r);
            }
            if (r.bx >= DOS_MAX_HANDLES || !d.files[r.bx]) return fail(r, DOS_E_INVALID_HANDLE);
            // The offset is CX:DX taken as signed, so negative moves are possible. AL picks the
            // origin, and the new position comes back in DX:AX.
            int32_t offset = static_cast<int32_t>((static_cast<uint32_t>(r.cx) << 16) | r.dx);
            uint32_t position = 0;
            if (uint16_t e = drive::file_seek(*d.files[r.bx], r.al(), offset, position))
                return fail(r, e);
            r.ax = static_cast<uint16_t>(position & 0xFFFF);
            r.dx = static_cast<uint16_t>(position >> 16);
            return ok(r);
        }
        case 0x43: {
            if (r.al() != 0) return fail(r, DOS_E_ACCESS_DENIED);   // attributes are only read
            if (!path_arg(r, path)) return fail(r, DOS_E_PATH_NOT_FOUND);
            uint16_t attributes = 0;
            if (uint16_t e = drive::file_attributes(drive_c, d.cwd, path, attributes)) return fail(r, e);
            r.cx = attributes;
            return ok(r);
        }
        case 0x47: {
            // Drive 0 is the default drive, and 3 is C:. The directory is written without a drive
            // letter and cut to 63 bytes before its NUL.
            if (r.dl() != 0 && r.dl() != DOS_DRIVE_C + 1) return fail(r, DOS_E_INVALID_DRIVE);
            if (!r.data) return fail(r, DOS_E_ACCESS_DENIED);
            char* out = static_cast<char*>(r.data);
            size_t n = std::min<size_t>(d.cwd.size(), 63);
            std::memcpy(out, d.cwd.data(), n);
            out[n] = 0;
            r.ax = 0x0100;
            return ok(r);
        }
        case 0x60: {   // truename: the canonical form of the name at DS:SI into ES:DI (128 bytes)
            if (!path_arg(r, path)) return fail(r, DOS_E_PATH_NOT_FOUND);
            std::string name;
            if (uint16_t e = drive::canonical_name(d.cwd, path, name)) return fail(r, e);
            // The result must fit the 128-byte buffer with its NUL.
            if (name.size() >= 128) return fail(r, DOS_E_PATH_NOT_FOUND);
            std::memcpy(r.data, name.c_str(), name.size() + 1);
            return ok(r);
        }
        case 0x48: {
            uint16_t segment = 0, largest = 0;
            // The block belongs to the running program, so it is freed at termination. On failure
            // BX gives the largest free block.
            if (uint16_t e = arena_allocate(*this, r.bx, d.program_psp, segment, largest)) {
                r.bx = largest;
                return fail(r, e);
            }
            r.ax = segment;
            return ok(r);
        }
        case 0x49:
            if (uint16_t e = arena_free(*this, r.es)) return fail(r, e);
            return ok(r);
        case 0x4A: {
            uint16_t largest = 0;
            if (uint16_t e = arena_resize(*this, r.es, r.bx, largest)) {
                r.bx = largest;
                return fail(r, e);
            }
            return ok(r);
        }
        case 0x4C:
            // The program's blocks are freed before its state is dropped. The exception then
            // leaves the dispatcher with the exit code from AL.
            dos_free_owned(*this, d.program_psp);
            terminate(*this);
            throw ProgramTerminated{r.al(), false, 0};
        case 0x51:
        case 0x62:
            r.bx = d.program_psp;
            return;
        case 0x52:
            // ES:BX points at the List of Lists, and the word before it holds the first control
            // block.
            r.es = DOS_LOL_SEGMENT;
            r.bx = DOS_LOL_OFFSET;
            return;
        default:
            // Any function not listed fails with carry set.
            return fail(r, DOS_E_FUNCTION);
    }
}

}  // namespace sim
