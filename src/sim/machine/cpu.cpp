// The emulated processor: libx86emu, with every memory and port access handed to the Machine.
//
// Each run of emulated code (a native caller's INT into a handler in memory, a program) has a frame
// with its own emulator object, so that a native service called from emulated code may itself run
// emulated code (DOS output reaching a video hook in memory, a program started by EXEC). Callbacks
// never let an exception pass through the library: they keep it, stop the emulator, and the run
// throws it once the library has returned.
#include "sim/machine/cpu.h"

#include <signal.h>
#include <time.h>

#include <x86emu.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "sim/machine/machine.h"
#include "sim/machine/shared_library.h"

namespace sim {
namespace {

constexpr uint32_t CONVENTIONAL_END = VIDEO_START;
constexpr uint32_t SERVICE_AREA = 0xFE000;   // the ROM's native entries and return address lie above
constexpr uint32_t RETURN_LINEAR = (static_cast<uint32_t>(ROM_SEGMENT) << 4) + ROM_RETURN_OFFSET;
constexpr int MAX_DEPTH = 16;
constexpr int HANDLER_RESERVE = 4;           // frames kept for handlers below the deepest program
constexpr uint64_t SLICE = 1000000;          // instructions between looks at Ctrl-C

// A native caller's handler runs on a stack at the top of DOS's own block.
constexpr uint16_t NATIVE_STACK_SEGMENT = 0x0101;
constexpr uint16_t NATIVE_STACK_POINTER = 0x1200;

constexpr uint32_t FLAG_CARRY = 0x0001;
constexpr uint32_t FLAG_ZERO = 0x0040;
constexpr uint32_t FLAG_TRAP = 0x0100;
constexpr uint32_t FLAG_INTERRUPT = 0x0200;
constexpr uint32_t SERVICE_RESULT_FLAGS = FLAG_CARRY | FLAG_ZERO;   // what a native service reports in

// Ctrl-C: while instructions are being emulated it stops the emulated code; otherwise (a key wait
// inside a service, native code) the handler that was there before takes it.
// At a DOS prompt the first Ctrl-C is a key for DOS (it waits in g_ctrl_c_key until the keyboard
// takes it); one more before that happens takes the usual way.
volatile sig_atomic_t g_emulating = 0;
volatile sig_atomic_t g_interrupted = 0;
volatile sig_atomic_t g_ctrl_c_as_key = 0;
volatile sig_atomic_t g_ctrl_c_key = 0;
struct sigaction g_previous_sigint;

void on_sigint(int sig) {
    if (g_ctrl_c_as_key && !g_ctrl_c_key) {
        g_ctrl_c_key = 1;
        return;
    }
    if (g_emulating) {
        g_interrupted = 1;
        return;
    }
    sigaction(SIGINT, &g_previous_sigint, nullptr);
    raise(sig);
}

void install_sigint_once() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = on_sigint;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_NODEFER;
    sigaction(SIGINT, &action, &g_previous_sigint);
}

std::string hex4(uint32_t v) {
    char s[8];
    std::snprintf(s, sizeof s, "%04X", v & 0xFFFF);
    return s;
}

std::string linear_text(uint32_t a) {
    char s[16];
    std::snprintf(s, sizeof s, "%05Xh", a & 0xFFFFF);
    return s;
}

// libx86emu is opened when emulated code first runs: most runs never run any, and need not load it.
struct X86emuFunctions {
    decltype(&::x86emu_new) x86emu_new = nullptr;
    decltype(&::x86emu_done) x86emu_done = nullptr;
    decltype(&::x86emu_run) x86emu_run = nullptr;
    decltype(&::x86emu_stop) x86emu_stop = nullptr;
    decltype(&::x86emu_set_seg_register) x86emu_set_seg_register = nullptr;
    decltype(&::x86emu_set_memio_handler) x86emu_set_memio_handler = nullptr;
    decltype(&::x86emu_set_intr_handler) x86emu_set_intr_handler = nullptr;
};

X86emuFunctions g_x86emu;

// Opens the library once; throws when it cannot be used (it is not installed, say).
void load_x86emu() {
    static std::string failure;
    static bool tried = false;
    if (!tried) {
        tried = true;
        SharedLibrary library;
        X86emuFunctions f;
        std::string error;
        const bool ok = library.open(OGX_X86EMU_SONAME, error) && library.bind(f.x86emu_new, "x86emu_new", error) &&
                        library.bind(f.x86emu_done, "x86emu_done", error) &&
                        library.bind(f.x86emu_run, "x86emu_run", error) &&
                        library.bind(f.x86emu_stop, "x86emu_stop", error) &&
                        library.bind(f.x86emu_set_seg_register, "x86emu_set_seg_register", error) &&
                        library.bind(f.x86emu_set_memio_handler, "x86emu_set_memio_handler", error) &&
                        library.bind(f.x86emu_set_intr_handler, "x86emu_set_intr_handler", error);
        if (ok)
            g_x86emu = f;
        else
            failure = "the simulated PC's processor (libx86emu) cannot start: " + error;
    }
    if (!failure.empty()) throw std::runtime_error(failure);
}

}  // namespace

// CPU time this process has used, in seconds.
static double process_cpu_seconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Cpu::Impl {
    struct Frame {
        Impl* impl = nullptr;
        uint8_t* ram = nullptr;     // the machine's memory: the fast path of every access
        x86emu_t* emu = nullptr;
        std::exception_ptr error;   // thrown by a native service or a port
        std::string fault;          // what the emulated code did wrong
        bool returned = false;      // reached the return address
        uint64_t budget_end = 0;    // the instruction count at which the code counts as runaway
        void* caller_data = nullptr;
        ~Frame() {
            if (emu) g_x86emu.x86emu_done(emu);
        }
    };

    explicit Impl(Machine& m) : machine(m) {}

    Machine& machine;
    std::vector<std::unique_ptr<Frame>> frames;
    int depth = 0;

    // ---- Registers -------------------------------------------------------------------------------

    static void set_segment(x86emu_t* emu, int index, uint16_t value) {
        g_x86emu.x86emu_set_seg_register(emu, emu->x86.seg + index, value);
    }

    static Regs regs_of(const x86emu_t* emu) {
        Regs r;
        r.ax = emu->x86.R_AX;
        r.bx = emu->x86.R_BX;
        r.cx = emu->x86.R_CX;
        r.dx = emu->x86.R_DX;
        r.si = emu->x86.R_SI;
        r.di = emu->x86.R_DI;
        r.bp = emu->x86.R_BP;
        r.ds = emu->x86.R_DS;
        r.es = emu->x86.R_ES;
        r.flags = static_cast<uint16_t>(emu->x86.R_FLG);
        return r;
    }

    // The 16-bit registers; the upper halves of the 32-bit ones are kept.
    static void put_regs(x86emu_t* emu, const Regs& r) {
        emu->x86.R_AX = r.ax;
        emu->x86.R_BX = r.bx;
        emu->x86.R_CX = r.cx;
        emu->x86.R_DX = r.dx;
        emu->x86.R_SI = r.si;
        emu->x86.R_DI = r.di;
        emu->x86.R_BP = r.bp;
        if (emu->x86.R_DS != r.ds) set_segment(emu, R_DS_INDEX, r.ds);
        if (emu->x86.R_ES != r.es) set_segment(emu, R_ES_INDEX, r.es);
    }

    static std::string where(const x86emu_t* emu) {
        return hex4(emu->x86.saved_cs) + ":" + hex4(emu->x86.saved_eip);
    }

    static uint64_t counted(const x86emu_t* emu) { return emu->x86.R_TSC; }

    void renew_budget(Frame& f) { f.budget_end = counted(f.emu) + machine.cpu_budget; }

    // ---- Frames ----------------------------------------------------------------------------------

    Frame& enter() {
        if (depth >= MAX_DEPTH)
            throw CpuFault("interrupt handlers nested more than " + std::to_string(MAX_DEPTH) + " deep");
        load_x86emu();
        install_sigint_once();
        if (frames.size() <= static_cast<size_t>(depth)) {
            auto f = std::make_unique<Frame>();
            f->impl = this;
            f->emu = g_x86emu.x86emu_new(X86EMU_PERM_RWX, 0);   // ports are ours (memio): no permission map to fill
            g_x86emu.x86emu_set_memio_handler(f->emu, memio);
            g_x86emu.x86emu_set_intr_handler(f->emu, intr);
            f->emu->_private = f.get();
            frames.push_back(std::move(f));
        }
        Frame& f = *frames[static_cast<size_t>(depth)];
        ++depth;
        f.ram = machine.memory.data();   // the buffer may have been replaced since the last run
        f.error = nullptr;
        f.fault.clear();
        f.returned = false;
        f.caller_data = nullptr;
        x86emu_t* emu = f.emu;
        emu->x86.R_EAX = emu->x86.R_EBX = emu->x86.R_ECX = emu->x86.R_EDX = 0;
        emu->x86.R_ESI = emu->x86.R_EDI = emu->x86.R_EBP = emu->x86.R_ESP = 0;
        for (int s : {R_ES_INDEX, R_CS_INDEX, R_SS_INDEX, R_DS_INDEX, R_FS_INDEX, R_GS_INDEX}) set_segment(emu, s, 0);
        emu->x86.R_EFLG = 0x0002;
        emu->x86.intr_type = 0;
        return f;
    }

    struct Entered {
        Impl& impl;
        Frame& frame;
        explicit Entered(Impl& i) : impl(i), frame(i.enter()) {}
        ~Entered() { --impl.depth; }
    };

    // Runs the frame's code until it reaches the return address; throws what stopped it otherwise.
    // The code runs in slices, so that Ctrl-C and the budget are looked at between them.
    void execute(Frame& f) {
        x86emu_t* emu = f.emu;
        renew_budget(f);
        for (;;) {
            const uint64_t now = counted(emu);
            emu->max_instr = std::min(f.budget_end, now + SLICE);
            const sig_atomic_t was = g_emulating;
            g_emulating = 1;
            const unsigned why = g_x86emu.x86emu_run(emu, X86EMU_RUN_MAX_INSTR);
            g_emulating = was;
            if (f.error) {
                std::exception_ptr e = f.error;
                f.error = nullptr;
                std::rethrow_exception(e);
            }
            if (!f.fault.empty()) throw CpuFault(f.fault);
            if (f.returned) return;
            if (g_interrupted) {
                g_interrupted = 0;
                throw CpuFault("stopped by Ctrl-C at " + where(emu));
            }
            if (machine.cpu_time_limit > 0 && process_cpu_seconds() >= machine.cpu_time_limit) {
                char seconds[32];
                std::snprintf(seconds, sizeof seconds, "%g", machine.cpu_time_limit);
                throw CpuTimeUp(std::string("stopped after ") + seconds +
                               " seconds of CPU time, the bound of a run without a terminal, at " + where(emu));
            }
            if (why & X86EMU_RUN_MAX_INSTR) {
                if (counted(emu) < f.budget_end) continue;
                throw CpuFault("runaway code: " + std::to_string(machine.cpu_budget) +
                               " instructions without a call to DOS or the BIOS, stopped at " + where(emu));
            }
            if (machine.read8(emu->x86.saved_cs, static_cast<uint16_t>(emu->x86.saved_eip)) == 0xF4) {
                // HLT waits for an interrupt; the simulated PC raises none of its own, so with
                // interrupts enabled the code simply goes on, and with them disabled it never would.
                if (!(emu->x86.R_FLG & FLAG_INTERRUPT))
                    throw CpuFault("halted with interrupts disabled at " + where(emu));
                continue;
            }
            throw CpuFault("the CPU stopped at " + where(emu));
        }
    }

    // ---- Native services -------------------------------------------------------------------------

    // Calls the native service with the CPU's registers and the flags the caller pushed (or has);
    // returns those flags with the service's carry and zero in them.
    uint32_t call_service(Frame& f, int service, uint32_t caller_flags) {
        x86emu_t* emu = f.emu;
        Regs r = regs_of(emu);
        r.flags = static_cast<uint16_t>(caller_flags);
        if (service == 0x10) r.data = f.caller_data;
        const sig_atomic_t was = g_emulating;
        g_emulating = 0;
        try {
            machine.native_service(static_cast<uint8_t>(service), r);
        } catch (...) {
            f.error = std::current_exception();
        }
        g_emulating = was;
        if (f.error) {
            g_x86emu.x86emu_stop(emu);
            return caller_flags;
        }
        put_regs(emu, r);
        renew_budget(f);
        return (caller_flags & ~SERVICE_RESULT_FLAGS) | (r.flags & SERVICE_RESULT_FLAGS);
    }

    // ---- Callbacks -------------------------------------------------------------------------------

    // Conventional memory directly; everything else (ports, video memory, ROM) on the slow path.
    // Instruction fetches and data reads and writes below A0000h are nearly every call the
    // library makes, so this path is kept to a compare or two and a copy.
    static unsigned memio(x86emu_t* emu, u32 addr, u32* val, unsigned type) {
        const uint32_t a = addr & 0xFFFFF;
        if (type < X86EMU_MEMIO_I && a < CONVENTIONAL_END - 4) {
            uint8_t* ram = static_cast<Frame*>(emu->_private)->ram + a;
            const unsigned size = type & 0xFF;
            if (type < X86EMU_MEMIO_W || type >= X86EMU_MEMIO_X) {   // a read or a fetch
                if (size == X86EMU_MEMIO_16) {
                    uint16_t v;
                    std::memcpy(&v, ram, 2);
                    *val = v;
                } else if (size == X86EMU_MEMIO_32) {
                    std::memcpy(val, ram, 4);
                } else {
                    *val = *ram;
                }
            } else if (size == X86EMU_MEMIO_16) {
                const uint16_t v = static_cast<uint16_t>(*val);
                std::memcpy(ram, &v, 2);
            } else if (size == X86EMU_MEMIO_32) {
                std::memcpy(ram, val, 4);
            } else {
                *ram = static_cast<uint8_t>(*val);
            }
            return 0;
        }
        return memio_slow(emu, addr, val, type);
    }

    [[gnu::noinline]] static unsigned memio_slow(x86emu_t* emu, u32 addr, u32* val, unsigned type) {
        Frame& f = *static_cast<Frame*>(emu->_private);
        Machine& m = f.impl->machine;
        const unsigned size = type & 0xFF;
        const unsigned kind = type & ~0xFFu;
        const unsigned n = size == X86EMU_MEMIO_16 ? 2 : size == X86EMU_MEMIO_32 ? 4 : 1;
        if (kind == X86EMU_MEMIO_I || kind == X86EMU_MEMIO_O) return port_io(f, addr, val, n, kind == X86EMU_MEMIO_O);

        uint32_t a = addr & 0xFFFFF;
        if (kind == X86EMU_MEMIO_W) {
            if (a + n <= CONVENTIONAL_END) {
                std::memcpy(&m.memory[a], val, n);   // the host is little-endian, as the PC
                return 0;
            }
            for (unsigned i = 0; i < n; ++i) {
                const uint32_t b = (a + i) & 0xFFFFF;
                const uint8_t v = static_cast<uint8_t>(*val >> (8 * i));
                if (b < CONVENTIONAL_END) {
                    m.memory[b] = v;
                } else if (b < VIDEO_END) {
                    m.video_write(b, v);
                } else if (f.fault.empty()) {
                    const bool rom = b < VIDEO_ROM_END || b >= SYSTEM_ROM_START;
                    f.fault = std::string(rom ? "write into ROM" : "write into unmapped memory") + " at " +
                              linear_text(b) + " by the instruction at " + where(emu);
                    g_x86emu.x86emu_stop(emu);
                }
            }
            return 0;
        }

        if (kind == X86EMU_MEMIO_X && a >= VIDEO_ROM_END && a < SYSTEM_ROM_START) {
            if (f.fault.empty())
                f.fault = "jump into unmapped memory at " + hex4(emu->x86.R_CS) + ":" +
                          hex4(addr - emu->x86.R_CS_BASE) + " (" + linear_text(a) + ")";
            g_x86emu.x86emu_stop(emu);
            *val = 0;
            return 1;
        }
        if (a + n <= CONVENTIONAL_END) {
            uint32_t v = 0;
            std::memcpy(&v, &m.memory[a], n);
            *val = v;
            return 0;
        }
        uint32_t v = 0;
        for (unsigned i = 0; i < n; ++i) {
            const uint32_t b = (a + i) & 0xFFFFF;
            uint8_t byte;
            if (b < CONVENTIONAL_END) byte = m.memory[b];
            else if (b < VIDEO_END) byte = m.video_read(b);
            else if (b >= VIDEO_ROM_END && b < SYSTEM_ROM_START) byte = 0xFF;
            else byte = m.memory[b];
            v |= static_cast<uint32_t>(byte) << (8 * i);
        }
        *val = v;
        return 0;
    }

    static unsigned port_io(Frame& f, u32 port, u32* val, unsigned n, bool out) {
        Machine& m = f.impl->machine;
        const uint16_t p = static_cast<uint16_t>(port);
        try {
            if (out) {
                if (n == 1) m.port_out(p, static_cast<uint8_t>(*val));
                else if (n == 2) m.port_out_word(p, static_cast<uint16_t>(*val));
                else {
                    m.port_out_word(p, static_cast<uint16_t>(*val));
                    m.port_out_word(static_cast<uint16_t>(p + 2), static_cast<uint16_t>(*val >> 16));
                }
            } else {
                if (n == 1) *val = m.port_in(p);
                else if (n == 2) *val = m.port_in_word(p);
                else *val = m.port_in_word(p) | (static_cast<uint32_t>(m.port_in_word(static_cast<uint16_t>(p + 2))) << 16);
            }
        } catch (...) {
            f.error = std::current_exception();
            g_x86emu.x86emu_stop(f.emu);
        }
        return 0;
    }

    static std::string exception_text(x86emu_t* emu, u8 number) {
        switch (number) {
            case 0x00: return "divide error at " + where(emu);
            case 0x06: {
                Machine& m = static_cast<Frame*>(emu->_private)->impl->machine;
                char bytes[16];
                std::snprintf(bytes, sizeof bytes, "%02X %02X",
                              m.read8(emu->x86.saved_cs, static_cast<uint16_t>(emu->x86.saved_eip)),
                              m.read8(emu->x86.saved_cs, static_cast<uint16_t>(emu->x86.saved_eip + 1)));
                return "invalid opcode " + std::string(bytes) + " at " + where(emu);
            }
            case 0x0D: return "general protection fault (an access past the end of a segment) at " + where(emu);
            default: {
                char text[48];
                std::snprintf(text, sizeof text, "processor exception %02Xh at ", number);
                return text + where(emu);
            }
        }
    }

    static int intr(x86emu_t* emu, u8 number, unsigned type) {
        Frame& f = *static_cast<Frame*>(emu->_private);
        if ((type & 0xFF) == INTR_TYPE_FAULT || (type & INTR_MODE_RESTART)) {
            if (number == 0x06 && trap(f)) return 1;
            if (f.fault.empty()) f.fault = exception_text(emu, number);
            g_x86emu.x86emu_stop(emu);
            return 1;
        }
        // INT through a vector that leads to a native entry: the service is called at once, as the
        // entry itself would (it is a trap and an IRET).
        Machine& m = f.impl->machine;
        const uint16_t offset = m.read16(0, static_cast<uint16_t>(number * 4));
        const uint16_t segment = m.read16(0, static_cast<uint16_t>(number * 4 + 2));
        const int service = rom_service_at(segment, offset);
        if (service < 0) return 0;
        emu->x86.R_FLG = f.impl->call_service(f, service, emu->x86.R_FLG);
        return 1;
    }

    // The trap opcode at the return address or at a native entry in the ROM (any other invalid
    // opcode is a fault). An entry calls its service and returns as its IRET would.
    static bool trap(Frame& f) {
        x86emu_t* emu = f.emu;
        const uint32_t a = ((static_cast<uint32_t>(emu->x86.saved_cs) << 4) + (emu->x86.saved_eip & 0xFFFF)) & 0xFFFFF;
        if (a < SERVICE_AREA) return false;
        if (a == RETURN_LINEAR) {
            f.returned = true;
            g_x86emu.x86emu_stop(emu);
            return true;
        }
        const int service = rom_service_at(static_cast<uint16_t>(a >> 4), static_cast<uint16_t>(a & 0xF));
        if (service < 0) return false;
        Machine& m = f.impl->machine;
        const uint16_t ss = emu->x86.R_SS;
        const uint16_t stacked = m.read16(ss, static_cast<uint16_t>(emu->x86.R_SP + 4));
        const uint32_t flags = f.impl->call_service(f, service, stacked);
        if (f.error) return true;
        const uint16_t ip = m.read16(ss, emu->x86.R_SP);
        const uint16_t cs = m.read16(ss, static_cast<uint16_t>(emu->x86.R_SP + 2));
        emu->x86.R_SP = static_cast<uint16_t>(emu->x86.R_SP + 6);
        emu->x86.R_EIP = ip;
        set_segment(emu, R_CS_INDEX, cs);
        emu->x86.R_FLG = (flags & 0x0FD5) | 0x0002;
        return true;
    }
};

Cpu::Cpu(Machine& machine) : impl_(std::make_unique<Impl>(machine)) {}
Cpu::~Cpu() = default;

void Cpu::interrupt(uint16_t segment, uint16_t offset, Regs& r) {
    Impl& I = *impl_;
    uint16_t ss = NATIVE_STACK_SEGMENT, sp = NATIVE_STACK_POINTER;
    if (I.depth > 0) {   // inside a service that emulated code called: below that code's stack
        const x86emu_t* outer = I.frames[static_cast<size_t>(I.depth - 1)]->emu;
        ss = outer->x86.R_SS;
        sp = outer->x86.R_SP;
    }
    Impl::Entered entered(I);
    Impl::Frame& f = entered.frame;
    x86emu_t* emu = f.emu;
    Impl::put_regs(emu, r);
    Impl::set_segment(emu, R_DS_INDEX, r.ds);
    Impl::set_segment(emu, R_ES_INDEX, r.es);
    Machine& m = I.machine;
    const uint16_t flags = static_cast<uint16_t>((r.flags & 0x0CD5) | 0x0202);
    sp = static_cast<uint16_t>(sp - 2);
    m.write16(ss, sp, flags);
    sp = static_cast<uint16_t>(sp - 2);
    m.write16(ss, sp, ROM_SEGMENT);
    sp = static_cast<uint16_t>(sp - 2);
    m.write16(ss, sp, ROM_RETURN_OFFSET);
    Impl::set_segment(emu, R_SS_INDEX, ss);
    emu->x86.R_ESP = sp;
    Impl::set_segment(emu, R_CS_INDEX, segment);
    emu->x86.R_EIP = offset;
    emu->x86.R_EFLG = flags & ~(FLAG_INTERRUPT | FLAG_TRAP);
    f.caller_data = r.data;
    I.execute(f);
    void* data = r.data;
    r = Impl::regs_of(emu);
    r.data = data;
}

void Cpu::run_program(const ProgramStart& s) {
    Impl& I = *impl_;
    Impl::Entered entered(I);
    x86emu_t* emu = entered.frame.emu;
    emu->x86.R_EAX = s.ax;
    Impl::set_segment(emu, R_DS_INDEX, s.ds);
    Impl::set_segment(emu, R_ES_INDEX, s.es);
    Impl::set_segment(emu, R_SS_INDEX, s.ss);
    emu->x86.R_ESP = s.sp;
    Impl::set_segment(emu, R_CS_INDEX, s.cs);
    emu->x86.R_EIP = s.ip;
    emu->x86.R_EFLG = 0x0202;
    I.execute(entered.frame);
}

uint64_t Cpu::instructions() const {
    uint64_t n = 0;
    for (const auto& f : impl_->frames) n += Impl::counted(f->emu);
    return n;
}

bool Cpu::active() const { return impl_->depth > 0; }

CtrlCAsKey::CtrlCAsKey() : previous_(g_ctrl_c_as_key) {
    install_sigint_once();
    g_ctrl_c_as_key = 1;
}

CtrlCAsKey::~CtrlCAsKey() {
    g_ctrl_c_as_key = previous_;
    if (!previous_) g_ctrl_c_key = 0;
}

bool take_ctrl_c_key() {
    if (!g_ctrl_c_key) return false;
    g_ctrl_c_key = 0;
    return true;
}

bool Cpu::room_for_program() const { return impl_->depth + 1 + HANDLER_RESERVE <= MAX_DEPTH; }

}  // namespace sim
