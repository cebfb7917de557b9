// The cost of the simulated PC's CPU: a mode set through a video handler in memory (the program's
// own resident hook, a bare pass-through handler) against the native path, and emulated
// instructions per second.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/host/platform_host.h"
#include "hw/platform.h"
#include "resident/hook.h"
#include "sim/machine/cpu.h"
#include "sim/dos/dos.h"
#include "sim/machine/machine.h"
#include "sim/store/store.h"

namespace {

struct Pc {
    sim::Machine m;
    Pc() {
        m.reset(sim::BoardConfig{});
        host::bind(&m);
    }
    ~Pc() { host::bind(nullptr); }
    void put(uint16_t segment, const std::vector<uint8_t>& code) {
        for (size_t i = 0; i < code.size(); ++i) m.write8(segment, static_cast<uint16_t>(i), code[i]);
    }
    void vector(uint16_t segment, uint16_t offset) {
        m.write16(0, 0x40, offset);
        m.write16(0, 0x42, segment);
    }
};

void set_modes(benchmark::State& state) {
    const uint16_t mode = static_cast<uint16_t>(state.range(0));
    for (auto _ : state) {
        Regs r;
        r.ax = mode;
        video_bios(r);
        benchmark::DoNotOptimize(r.ax);
    }
}

// The vector leads to the BIOS's entry: a direct call.
void BM_ModeSetNative(benchmark::State& state) {
    Pc pc;
    set_modes(state);
}

// The program's resident hook attached: it looks the mode up, writes its refresh code and passes the
// call on to the BIOS, all on the CPU.
void BM_ModeSetThroughResidentHook(benchmark::State& state) {
    Pc pc;
    attach_hook();
    const uint64_t before = pc.m.cpu().instructions();
    set_modes(state);
    state.counters["instructions/call"] =
        static_cast<double>(pc.m.cpu().instructions() - before) / static_cast<double>(state.iterations());
}

// Another program's handler that only passes every call on (jmp far [cs:6]).
void BM_ModeSetThroughPassThrough(benchmark::State& state) {
    Pc pc;
    pc.put(0x2000, {0x2E, 0xFF, 0x2E, 0x06, 0x00, 0x90, 0x65, 0xF0, 0x00, 0xF0});
    pc.vector(0x2000, 0);
    set_modes(state);
}

BENCHMARK(BM_ModeSetNative)->Arg(0x03)->Arg(0x12)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ModeSetThroughResidentHook)->Arg(0x03)->Arg(0x12)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ModeSetThroughPassThrough)->Arg(0x03)->Arg(0x12)->Unit(benchmark::kMicrosecond);

// A register and memory loop on the CPU (about 1.3 million instructions a call).
void BM_EmulatedInstructions(benchmark::State& state) {
    Pc pc;
    // mov bx,10 / o: mov cx,0 / i: add ax,cx / mov [0100h],ax / loop i / dec bx / jnz o / iret
    pc.put(0x2000, {0xBB, 0x0A, 0x00, 0xB9, 0x00, 0x00, 0x01, 0xC8, 0xA3, 0x00, 0x01, 0xE2, 0xF9,
                    0x4B, 0x75, 0xF3, 0xCF});
    pc.vector(0x2000, 0);
    uint64_t instructions = 0;
    for (auto _ : state) {
        const uint64_t before = pc.m.cpu().instructions();
        Regs r;
        r.ds = 0x3000;
        video_bios(r);
        instructions += pc.m.cpu().instructions() - before;
    }
    state.counters["instructions/s"] = benchmark::Counter(static_cast<double>(instructions), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EmulatedInstructions)->Unit(benchmark::kMillisecond);

// The DOS build's TELL on the CPU, from its load to its exit, in the process: emulated instructions
// a second for a real program (the figure counts the native BIOS and DOS services it calls).
void BM_EmulatedTell(benchmark::State& state) {
    namespace fs = std::filesystem;
    const fs::path drive = fs::temp_directory_path() / ("ogx-bench-" + std::to_string(::getpid()));
    fs::create_directories(drive);
    sim::populate_drive(drive);
    struct Quiet : sim::HostLink {
        bool pump_keys(bool) override { return false; }
        void console_output(const char*, size_t, bool) override {}
    } quiet;
    {   // The first run asks to save the configuration (the board's memory size is merged in).
        Pc pc;
        pc.m.drive_c = drive;
        pc.m.host = &quiet;
        pc.m.keys.push_back('\r');
        sim::dos_release_program(pc.m);
        pc.m.exec_program("C:\\OGXMODE.EXE", " TELL");
    }
    uint64_t instructions = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Pc pc;
        pc.m.drive_c = drive;
        pc.m.host = &quiet;
        sim::dos_release_program(pc.m);
        const uint64_t before = pc.m.cpu().instructions();
        state.ResumeTiming();
        const int code = pc.m.exec_program("C:\\OGXMODE.EXE", " TELL");
        benchmark::DoNotOptimize(code);
        instructions += pc.m.cpu().instructions() - before;
    }
    state.counters["instructions/run"] =
        static_cast<double>(instructions) / static_cast<double>(state.iterations());
    state.counters["instructions/s"] = benchmark::Counter(static_cast<double>(instructions), benchmark::Counter::kIsRate);
    fs::remove_all(drive);
}
BENCHMARK(BM_EmulatedTell)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
