// The memory of the simulated DOS: the arena of memory control blocks, program prefixes, the
// environment, and the INT 21h memory functions.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "sim/dos/dos.h"
#include "sim/dos/int21_functions.h"
#include "sim/machine/machine.h"

namespace sim {
namespace {

// Block sizes are in 16-byte paragraphs and leave out the MCB's own paragraph; the static_assert
// in dos_build_arena ties this one to DOS_SHELL_PSP.
constexpr uint16_t SYSTEM_BLOCK_SIZE = 0x0120;
constexpr uint16_t SHELL_BLOCK_SIZE = 0x00A0;
constexpr uint16_t SHELL_ENV_SIZE = 0x0020;              // 512 bytes of environment

// An MCB holds the kind at byte 0 ('M', or 'Z' for the last block), the owner at 1 (0 means free)
// and the data size in paragraphs at 3; the name bytes are left alone.
void write_mcb(Machine& m, uint16_t mcb, char kind, uint16_t owner, uint16_t size) {
    m.write8(mcb, 0, static_cast<uint8_t>(kind));
    m.write16(mcb, 1, owner);
    m.write16(mcb, 3, size);
}

// Merges runs of free blocks into one.
void coalesce(Machine& m) {
    std::vector<ArenaBlock> blocks;
    // When the chain cannot be walked, nothing is changed.
    if (!arena_walk(m, blocks)) return;
    for (size_t i = 0; i < blocks.size(); ++i) {
        ArenaBlock& a = blocks[i];
        if (a.owner != 0) continue;
        size_t j = i + 1;
        uint32_t size = a.size;
        bool last = a.last;
        while (j < blocks.size() && blocks[j].owner == 0) {
            // Each absorbed block adds its header paragraph too: a free block of 10 followed by a
            // free block of 5 becomes one block of 10 + 5 + 1 = 16. The absorbed headers stay in
            // memory, but the walk now steps over them.
            size += blocks[j].size + 1u;
            last = blocks[j].last;
            ++j;
        }
        // The merged block is 'Z' only if the last block it absorbed was.
        if (j > i + 1) write_mcb(m, a.mcb, last ? 'Z' : 'M', 0, static_cast<uint16_t>(size));
        // The loop's ++i then lands on the first block after the free run.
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
    // A block of 100 cut to 30 leaves a free block whose MCB is at mcb + 31, with 69 paragraphs. A
    // block one paragraph larger than asked leaves a free block of size 0. The cut block is marked
    // 'M' because the remainder follows it.
    if (b.size > paragraphs) {
        uint16_t rest = static_cast<uint16_t>(b.mcb + 1 + paragraphs);
        write_mcb(m, rest, b.last ? 'Z' : 'M', 0, static_cast<uint16_t>(b.size - paragraphs - 1));
        write_mcb(m, b.mcb, 'M', owner, paragraphs);
    } else {
        // The block is given whole, with its size kept; callers only pass blocks at least as large
        // as asked.
        write_mcb(m, b.mcb, b.last ? 'Z' : 'M', owner, b.size);
    }
}

}  // namespace

void dos_write_mcb_name(Machine& m, uint16_t mcb, const char* name) {
    // The eight name bytes at offset 8 are zeroed first. An eight-character name then fills them
    // with no terminating NUL.
    for (uint16_t i = 0; i < 8; ++i) m.write8(mcb, static_cast<uint16_t>(8 + i), 0);
    for (uint16_t i = 0; i < 8 && name[i]; ++i) m.write8(mcb, static_cast<uint16_t>(8 + i), name[i]);
}

void dos_free_owned(Machine& m, uint16_t owner) {
    std::vector<ArenaBlock> blocks;
    if (!arena_walk(m, blocks)) return;
    for (const ArenaBlock& b : blocks)
        if (b.owner == owner) m.write16(b.mcb, 1, 0);
    coalesce(m);
}

std::string dos_environment_strings(const Dos& d, const char* program) {
    std::string s;
    for (const auto& [name, value] : d.env) {
        s += name;
        s += '=';
        s += value;
        s += '\0';
    }
    // An empty list still gets one NUL, so the list ends with two NULs either way.
    if (s.empty()) s += '\0';
    s += '\0';
    if (program) {
        // After the list comes the word 0001h and then the program's name, NUL-terminated.
        s += '\x01';
        s += '\0';
        s += program;
        s += '\0';
    }
    return s;
}

// Copies bytes into conventional memory (DOS blocks lie below the video memory).
void dos_write_conventional(Machine& m, uint16_t segment, const std::string& bytes, size_t limit) {
    size_t n = std::min(bytes.size(), limit);
    size_t at = static_cast<size_t>(segment) * 16;
    // The copy is cut at DOS_MEMORY_TOP, and a segment at or above it copies nothing. For example,
    // a start 10 bytes below the top lets 10 of 50 bytes through.
    n = std::min(n, static_cast<size_t>(DOS_MEMORY_TOP) * 16 - std::min<size_t>(at, DOS_MEMORY_TOP * 16u));
    std::memcpy(m.memory.data() + at, bytes.data(), n);
}

void dos_write_psp(Machine& m, uint16_t psp, uint16_t size, uint16_t parent, uint16_t env) {
    for (uint16_t i = 0; i < 0x100; ++i) m.write8(psp, i, 0);
    m.write8(psp, 0x00, 0xCD);              // int 20h
    m.write8(psp, 0x01, 0x20);
    m.write16(psp, 0x02, static_cast<uint16_t>(psp + size));   // first segment beyond the block
    m.write16(psp, 0x16, parent);
    // Twelve bytes are the three 4-byte vectors 22h, 23h and 24h, read from the vector table at
    // 0000:0088h.
    for (uint16_t i = 0; i < 12; ++i)   // INT 22h-24h: the handlers DOS restores at the program's end
        m.write8(psp, static_cast<uint16_t>(DOS_PSP_SAVED_VECTORS + i), m.read8(0, static_cast<uint16_t>(0x22 * 4 + i)));
    static const uint8_t jft[DOS_STANDARD_HANDLES] = {0x01, 0x01, 0x01, 0x00, 0x02};
    // The handle table at 18h has 20 entries. The first DOS_STANDARD_HANDLES come from jft, and
    // the rest are 0xFF.
    for (uint16_t i = 0; i < 20; ++i) m.write8(psp, static_cast<uint16_t>(0x18 + i), i < DOS_STANDARD_HANDLES ? jft[i] : 0xFF);
    m.write16(psp, 0x2C, env);
    // The handle count at 32h and the far pointer at 34h (offset 18h, segment psp) describe the
    // table above.
    m.write16(psp, 0x32, 20);
    m.write16(psp, 0x34, 0x18);
    m.write16(psp, 0x36, psp);
    m.write8(psp, 0x50, 0xCD);              // int 21h, retf
    m.write8(psp, 0x51, 0x21);
    m.write8(psp, 0x52, 0xCB);
    m.write8(psp, 0x80, 0);                 // empty command tail
    m.write8(psp, 0x81, 0x0D);
}

// A fresh arena: DOS's own block, COMMAND.COM with its environment, then free memory.
void dos_build_arena(Machine& m) {
    // The word just before the list of lists holds the first MCB; arena_walk starts there.
    m.write16(DOS_LOL_SEGMENT, DOS_LOL_OFFSET - 2, DOS_FIRST_MCB);
    uint16_t mcb = DOS_FIRST_MCB;
    write_mcb(m, mcb, 'M', DOS_OWNER_SYSTEM, SYSTEM_BLOCK_SIZE);
    dos_write_mcb_name(m, mcb, "SD");
    mcb = static_cast<uint16_t>(mcb + SYSTEM_BLOCK_SIZE + 1);
    static_assert(DOS_FIRST_MCB + SYSTEM_BLOCK_SIZE + 2 == DOS_SHELL_PSP, "shell PSP follows DOS");
    write_mcb(m, mcb, 'M', DOS_SHELL_PSP, SHELL_BLOCK_SIZE);
    dos_write_mcb_name(m, mcb, "COMMAND");
    uint16_t shell_env_mcb = static_cast<uint16_t>(mcb + SHELL_BLOCK_SIZE + 1);
    // The shell is its own parent, and its environment data starts one paragraph past the
    // environment's MCB.
    dos_write_psp(m, DOS_SHELL_PSP, SHELL_BLOCK_SIZE, DOS_SHELL_PSP, static_cast<uint16_t>(shell_env_mcb + 1));
    write_mcb(m, shell_env_mcb, 'M', DOS_SHELL_PSP, SHELL_ENV_SIZE);
    dos_write_mcb_name(m, shell_env_mcb, "COMMAND");
    mcb = static_cast<uint16_t>(shell_env_mcb + SHELL_ENV_SIZE + 1);
    // The last block takes everything up to DOS_MEMORY_TOP.
    write_mcb(m, mcb, 'Z', 0, static_cast<uint16_t>(DOS_MEMORY_TOP - mcb - 1));
    // This reads the environment segment from the shell's PSP, so it must come after
    // dos_write_psp.
    dos_store_environment(m);
}

void arena_merge_free(Machine& m) { coalesce(m); }

// The walk succeeds only when it reaches a 'Z' block ending at or below DOS_MEMORY_TOP. It fails
// on any other kind byte, or when an 'M' block reaches the top; 32-bit arithmetic keeps the next
// address from wrapping.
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

// First fit after merging. On failure, largest is the biggest free block. A request for zero
// paragraphs never fits, so it always fails this way.
uint16_t arena_allocate(Machine& m, uint16_t paragraphs, uint16_t owner, uint16_t& segment,
                        uint16_t& largest) {
    coalesce(m);
    std::vector<ArenaBlock> blocks;
    if (!arena_walk(m, blocks)) return DOS_E_ARENA_TRASHED;
    largest = 0;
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
    // Any block's data segment is accepted, free or not. Merging waits for the next coalesce.
    if (find_block(blocks, segment) < 0) return DOS_E_INVALID_BLOCK;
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
    if (paragraphs > room) {
        largest = static_cast<uint16_t>(room);
        return DOS_E_NO_MEMORY;
    }
    ArenaBlock joined{b.mcb, b.owner, static_cast<uint16_t>(room), last};
    // The joined run is cut to the new size and keeps the block's owner. Coalescing then merges
    // the cut-off rest with any free block after it.
    split(m, joined, paragraphs, b.owner);
    coalesce(m);
    return 0;
}

void dos_store_environment(Machine& m) {
    uint16_t env = m.read16(DOS_SHELL_PSP, 0x2C);
    std::string s = dos_environment_strings(m.dos, nullptr);
    // Strings longer than the shell's 512-byte block are cut off.
    dos_write_conventional(m, env, s, static_cast<size_t>(SHELL_ENV_SIZE) * 16);
}

size_t dos_environment_capacity() { return static_cast<size_t>(SHELL_ENV_SIZE) * 16; }

void Machine::init_dos() {
    dos = Dos{};
    // The arena is built after env is set, because dos_build_arena stores the environment.
    dos.env = {{"PATH", "C:\\;C:\\DOS"}, {"COMSPEC", "C:\\COMMAND.COM"}, {"PROMPT", "$P$G"}};
    dos_build_arena(*this);
    dos_start_program(*this);
}

bool Machine::get_env(const std::string& name, std::string& value) const {
    // The first entry whose name matches exactly, case included, wins.
    for (const auto& [n, v] : dos.env) {
        if (n == name) {
            value = v;
            return true;
        }
    }
    return false;
}

uint16_t Machine::psp() const { return dos.program_psp; }

namespace dosfn {

void allocate(Machine& m, Regs& r) {
    uint16_t segment = 0, largest = 0;
    // The block is owned by the current program's PSP. On failure BX gets the largest free block,
    // as DOS reports it.
    if (uint16_t e = arena_allocate(m, r.bx, m.dos.program_psp, segment, largest)) {
        r.bx = largest;
        return fail(r, e);
    }
    r.ax = segment;
    ok(r);
}

void free_block(Machine& m, Regs& r) {
    // ES is the data segment of the block.
    if (uint16_t e = arena_free(m, r.es)) return fail(r, e);
    ok(r);
}

void resize_block(Machine& m, Regs& r) {
    uint16_t largest = 0;
    if (uint16_t e = arena_resize(m, r.es, r.bx, largest)) {
        r.bx = largest;
        return fail(r, e);
    }
    ok(r);
}

}  // namespace dosfn
}  // namespace sim
