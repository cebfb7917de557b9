// The simulated PC: a real-mode address space, the Orvanta GX board (VGA registers, extended CRTC
// registers behind their lock, clock synthesizer, graphics engine, video memory), an optional
// second adapter, the video BIOS, the keyboard, DOS with drive C: on a host folder, and the
// interrupt vector chain. One Machine lives in a machine directory between runs (sim/store/store.h).
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sim/machine/regs.h"
#include "sim/board/vga.h"
#include "sim/machine/zero_memory.h"
#include "sim/dos/dos.h"

namespace sim {

class Cpu;

enum class Bus : uint8_t { Vlb = 0, Pci = 1 };
enum class SecondAdapter : uint8_t { None = 0, Mono = 1, Colour = 2 };

// How the machine was built (ogxsim init); fixed for its life.
struct BoardConfig {
    Bus bus = Bus::Pci;
    uint8_t memory_mb = 2;          // 1, 2 or 4
    uint8_t dac_type = 2;           // 0-5
    bool colour_display = true;
    bool board_name_in_rom = true;
    SecondAdapter second_adapter = SecondAdapter::None;
};

// Services the machine needs from whoever runs it (the host front end, a test).
struct HostLink {
    virtual ~HostLink() = default;
    // Moves keys that are available now into the machine's key queue. With wait set, blocks until
    // a key arrives or the next second begins. Returns false when the key source has ended.
    virtual bool pump_keys(bool wait) = 0;
    // Console output that the program wrote (true) or that a child command wrote (false).
    virtual void console_output(const char* text, size_t length, bool from_program) = 0;
    // The program created (or truncated) a file on drive C: (DOS 3Ch); its host path.
    virtual void file_created(const std::filesystem::path& /*host_path*/) {}
};

// Where the BIOS's own INT 10h handler lives; the vector points here on a fresh machine.
constexpr uint16_t BIOS_INT10_SEGMENT = 0xF000;
constexpr uint16_t BIOS_INT10_OFFSET = 0xF065;

constexpr uint32_t ADDRESS_SPACE = 0x100000;   // 1 MB
// The address map: conventional memory up to the video window, the window up to the video ROM,
// nothing between the video ROM and the system ROM.
constexpr uint32_t VIDEO_START = 0xA0000;
constexpr uint32_t VIDEO_END = 0xC0000;
constexpr uint32_t VIDEO_ROM_END = 0xC8000;
constexpr uint32_t SYSTEM_ROM_START = 0xF0000;

// Thrown by a key wait when the key source has ended and no key is left (scripted input).
struct KeySourceEnded {};
// Thrown when the program ends (DOS 4Ch, 31h, or the platform's program end).
struct ProgramTerminated {
    uint8_t code = 0;
    bool resident = false;          // 31h: keep resident
    uint16_t resident_paragraphs = 0;
};

class Machine {
public:
    BoardConfig board;
    ZeroBuffer memory = ZeroBuffer(ADDRESS_SPACE);   // conventional, BDA, ROMs
    ZeroBuffer vram;                                 // board memory
    Vga vga;                 // register files of the board and the second adapter (sim/board/vga.h)
    Dos dos;                 // DOS state: drive, files, environment, arena (sim/dos/dos.h)
    std::deque<uint8_t> keys;            // PC console bytes (00h + scan code for extended keys)
    HostLink* host = nullptr;            // not owned; may be null in tests
    std::filesystem::path drive_c;       // host folder of drive C:
    bool interrupts_enabled = true;

    // Builds the default machine for the configuration (ROM, BDA, vectors, text mode 03h);
    // calls init_dos() for the DOS part.
    void reset(const BoardConfig& config);
    // DOS part of a fresh machine: environment, memory arena, program prefix (sim/dos/memory.cpp).
    void init_dos();

    // Ports (sim/board/ports.cpp).
    uint8_t port_in(uint16_t port);
    void port_out(uint16_t port, uint8_t value);
    uint16_t port_in_word(uint16_t port);
    void port_out_word(uint16_t port, uint16_t value);

    // INT 10h through the vector chain (sim/machine/interrupts.cpp); the BIOS handler itself.
    void int10(Regs& r);
    // The board's video BIOS (sim/bios/). Tables it reads or writes at ES:BP, ES:DX or
    // ES:DI are in the simulated memory, or at Regs::data when that is set (the caller's own data).
    void bios_video(Regs& r);
    // Runs the INT 10h handler at that far address with the registers, as INT would: the BIOS's
    // own entry is a direct call; any other address runs on the CPU until the handler returns
    // (CpuFault when it misbehaves).
    void call_video_handler(uint16_t segment, uint16_t offset, Regs& r);
    // INT 16h AH=00h; false when the key source has ended with no key left.
    bool int16_read(uint16_t& key);
    // INT 16h AH=01h: the next key without taking it; false when none is waiting.
    bool int16_peek(uint16_t& key);
    // INT 21h from a native caller (sim/dos/int21.cpp): buffers at Regs::data.
    void int21(Regs& r);

    // The native service behind the ROM entry of the interrupt (sim/machine/rom_entries.cpp): the video BIOS,
    // equipment, memory size, keyboard, clock, and DOS (INT 20h, 21h, 29h). DOS services called
    // with Regs::data unset read and write their buffers in the simulated memory (DS:DX ...).
    void native_service(uint8_t vector, Regs& r);

    // The processor (sim/machine/cpu.h), made on first use.
    Cpu& cpu();
    // Instructions emulated code may run without calling DOS or the BIOS before it counts as a
    // runaway loop (not stored).
    uint64_t cpu_budget = 50000000;
    // Seconds of the process's CPU time after which emulated code is stopped, service calls or
    // not (0: no bound; not stored). A run without a terminal has no Ctrl-C to end it otherwise.
    double cpu_time_limit = 0;

    // Loads the program file (a .COM or an MZ .EXE on drive C:) as DOS's EXEC does, as a child of
    // the running program (of COMMAND.COM when none runs), and runs it on the CPU until it ends
    // (sim/dos/exec.cpp). The tail is the command tail as PSP:81h holds it (" WORDS", at most 126
    // characters); `environment` a block to copy, 0 for the master environment. Returns the
    // program's exit code (0-255), or minus a DOS error code when it cannot be loaded: 2 file not
    // found, 3 path not found, 5 access denied, 8 not enough memory, 11 invalid format.
    // C:\COMMAND.COM is the command interpreter: with /C it runs the command line through
    // run_command, without it the interactive prompt (interactive_shell).
    int exec_program(const std::string& dos_path, const std::string& tail, uint16_t environment = 0);

    // Real-mode memory.
    uint8_t read8(uint16_t segment, uint16_t offset) const;
    void write8(uint16_t segment, uint16_t offset, uint8_t value);
    uint16_t read16(uint16_t segment, uint16_t offset) const;
    void write16(uint16_t segment, uint16_t offset, uint16_t value);
    // Video memory as the CPU sees it at A000h-BFFFh (through the bank and the mode's mapping).
    uint8_t video_read(uint32_t linear);
    void video_write(uint32_t linear, uint8_t value);
    // The bytes at segment:offset .. +length as one run of video memory that the CPU reads and
    // writes plainly there (text and CGA modes; linear or chained graphics within the bank), for
    // the BIOS to move and fill at once; null where a byte takes another way (planes, a second
    // adapter, the end of the window or of the memory, the end of the segment).
    uint8_t* video_span(uint16_t segment, uint16_t offset, size_t length);

    // The command interpreter behind C:\COMMAND.COM (sim/interpreter*.cpp): runs one command line
    // (internal commands, redirections, pipes into MORE, programs on drive C:); returns its status.
    int run_command(const std::string& line);
    // COMMAND.COM at its prompt (sim/programs/command_prompt.cpp): reads command lines from the keys with
    // the DOS line editing keys and runs them until EXIT; returns 0. The end of scripted input
    // while it waits for a key throws KeySourceEnded, as every key wait does.
    int interactive_shell();
    // While set, what programs write to the console (console_write with from_program) goes here
    // instead: the interpreter's redirection of a program's output.
    std::function<void(const char* text, size_t length)> redirect_program_output;
    // Environment of the program (PATH, COMSPEC, PROMPT ...).
    bool get_env(const std::string& name, std::string& value) const;
    // Segment of the running program's PSP.
    uint16_t psp() const;

    // Console output of the simulated PC: teletype onto the screen, and to the host link.
    void console_write(const char* text, size_t length, bool from_program);
    // The teletype part alone: onto the screen through INT 10h, tabs expanded, nothing to the host.
    void screen_write(const char* text, size_t length);

    // Derived facts for ogxsim show and the tests (sim/board/timing_report.cpp).
    // h_total in pixels (8 pixels a character clock in every mode), v_total in lines.
    struct Timing { double pixel_clock_mhz, h_khz, v_hz; int h_total, v_total; };
    Timing live_timing() const;
    // The memory clock last latched by the clock synthesizer, MHz; false when none was programmed.
    bool memory_clock_mhz(double& mhz) const;

    // The display that the BIOS data area describes is the second adapter (its CRTC port).
    bool second_adapter_active() const;

    // Bells sounded by the BIOS teletype since the machine was built (not stored).
    unsigned bell_count = 0;
    // Polls for a key by emulated code that found none, in a row (not stored; sim/dos/console.cpp).
    unsigned empty_polls = 0;

private:
    // The processor belongs to this machine object: a copy or a moved-to machine makes its own.
    struct CpuSlot {
        std::unique_ptr<Cpu> cpu;
        CpuSlot();
        CpuSlot(const CpuSlot&);
        CpuSlot& operator=(const CpuSlot&);
        ~CpuSlot();
    };
    CpuSlot cpu_slot_;
};

}  // namespace sim
