// DOS state of the simulated PC, and the DOS services shared by the DOS model, the command
// interpreter and the machine store.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace sim {

class Machine;

// DOS error codes (carry set, AX = code).
enum : uint16_t {
    DOS_E_FUNCTION = 0x01,
    DOS_E_FILE_NOT_FOUND = 0x02,
    DOS_E_PATH_NOT_FOUND = 0x03,
    DOS_E_TOO_MANY_FILES = 0x04,
    DOS_E_ACCESS_DENIED = 0x05,
    DOS_E_INVALID_HANDLE = 0x06,
    DOS_E_ARENA_TRASHED = 0x07,
    DOS_E_NO_MEMORY = 0x08,
    DOS_E_INVALID_BLOCK = 0x09,
    DOS_E_INVALID_FORMAT = 0x0B,
    DOS_E_INVALID_ACCESS = 0x0C,
    DOS_E_INVALID_DRIVE = 0x0F,
    DOS_E_SEEK = 0x19,
    DOS_E_DISK_FULL = 0x27,
};

constexpr uint8_t DOS_VERSION_MAJOR = 6;
constexpr uint8_t DOS_VERSION_MINOR = 22;
constexpr uint8_t DOS_DRIVE_C = 2;           // the only drive
constexpr uint16_t DOS_MAX_HANDLES = 20;
// Handles 0-4: standard input, output, error, AUX and PRN, open in every program.
constexpr uint16_t DOS_STANDARD_HANDLES = 5;

// Conventional memory layout of the simulated DOS.
constexpr uint16_t DOS_LOL_SEGMENT = 0x0080;     // list of lists; first MCB segment at LOL-2
constexpr uint16_t DOS_LOL_OFFSET = 0x0026;
constexpr uint16_t DOS_FIRST_MCB = 0x0100;
constexpr uint16_t DOS_MEMORY_TOP = 0xA000;      // 640 KB
constexpr uint16_t DOS_OWNER_SYSTEM = 0x0008;
constexpr uint16_t DOS_SHELL_PSP = 0x0222;       // COMMAND.COM
// Where a program prefix keeps the INT 22h-24h vectors that DOS restores at the program's end.
constexpr uint16_t DOS_PSP_SAVED_VECTORS = 0x0A;

struct DosFile;   // an open file of the running program (sim/dos/drive.h)
struct Regs;

// Who issues an INT 21h call.
enum class DosCaller : uint8_t {
    // The host build of the program, a test: buffers at Regs::data; it paces its own key polls
    // and reads a Ctrl-C as a key.
    Native,
    // Code on the CPU: buffers in the simulated memory; its key polls are paced, and a Ctrl-C
    // typed ahead of a console call issues INT 23h.
    Emulated,
};

// INT 21h: the one dispatcher of the DOS functions (sim/dos/int21.cpp).
void dos_int21(Machine& m, Regs& r, DosCaller caller);

struct Dos {
    // Persisted with the machine.
    std::string cwd;    // below C:\, components joined by '\' as the folder spells them; "" = root
    std::vector<std::pair<std::string, std::string>> env;   // NAME, value, in order
    uint16_t program_psp = 0;      // PSP of the running (or last) program
    bool program_running = false;  // its blocks are freed when the next program starts

    // Only for the run.
    std::array<std::shared_ptr<DosFile>, DOS_MAX_HANDLES> files{};
    uint16_t last_return = 0;                     // 4Dh: AL exit code, AH 00h normal, 03h resident
    uint16_t dta_segment = 0, dta_offset = 0x80;  // 1Ah/2Fh
};

// Starts a new program run: frees the blocks of a previous program that did not stay resident,
// closes its files, gives the program an environment block and a program block (with its PSP),
// and copies the load image of C:\OGXMODE.EXE behind the PSP as DOS would.
void dos_start_program(Machine& m);

// Ends the program that the last start left in memory without running it (the host program's
// block when no host program runs): closes its files and frees its blocks unless it stayed
// resident. The running program is COMMAND.COM again.
void dos_release_program(Machine& m);

// Pieces of a program start, shared with EXEC (sim/dos/memory.cpp).
// NAME=value strings of the environment, an empty string, and with a program path the word 1 and
// the path.
std::string dos_environment_strings(const Dos& d, const char* program);
// A program prefix for a block of `size` paragraphs (empty command tail).
void dos_write_psp(Machine& m, uint16_t psp, uint16_t size, uint16_t parent, uint16_t env);
// The owner name in a memory control block (8 characters at most).
void dos_write_mcb_name(Machine& m, uint16_t mcb, const char* name);
// Frees every block of the owner.
void dos_free_owned(Machine& m, uint16_t owner);

// A fresh arena: DOS's own block, COMMAND.COM with its environment, then free memory.
void dos_build_arena(Machine& m);
// Copies bytes into conventional memory, at most `limit` and never beyond its top.
void dos_write_conventional(Machine& m, uint16_t segment, const std::string& bytes, size_t limit);

// Writes the environment into COMMAND.COM's environment block (the master environment).
void dos_store_environment(Machine& m);
// Bytes the master environment can hold.
size_t dos_environment_capacity();

// Memory control block chain.
struct ArenaBlock { uint16_t mcb; uint16_t owner; uint16_t size; bool last; };
// Walks the chain from the first block; false when it is damaged.
bool arena_walk(const Machine& m, std::vector<ArenaBlock>& out);
// 48h/49h/4Ah; return 0 or a DOS error code.
uint16_t arena_allocate(Machine& m, uint16_t paragraphs, uint16_t owner, uint16_t& segment,
                        uint16_t& largest);
uint16_t arena_free(Machine& m, uint16_t segment);
uint16_t arena_resize(Machine& m, uint16_t segment, uint16_t paragraphs, uint16_t& largest);
// Merges runs of free blocks into one.
void arena_merge_free(Machine& m);

// Console input (DOS 07h semantics): waits for a byte; throws KeySourceEnded at the end of input.
uint8_t console_read_byte(Machine& m);
// DOS 0Bh: whether a byte is waiting (pumps the host link without waiting).
bool console_byte_ready(Machine& m);
// The same look for code on the CPU that polls in a loop: after a run of empty polls it waits
// for a key or the next second as a key wait does, and throws KeySourceEnded when scripted
// input has ended (sim/dos/console.cpp).
bool console_poll(Machine& m);

}  // namespace sim
