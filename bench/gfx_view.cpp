// The graphics view on an 80 x 25 terminal (xterm-256color, into a file), symbols in the 256-colour
// palette: bytes a whole frame costs, bytes an adjustment step costs (the horizontal or vertical
// sync moved by one, or a total changed by one, as the centering keys do), the time a frame takes
// when every frame changes (frames per second the view can keep up with), and a wait with
// nothing changed.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "sim/machine/machine.h"
#include "sim/display/monitor.h"
#include "sim/display/picture_text.h"
#include "sim/display/render.h"
#include "sim/store/store.h"
#include "term/monitor_feed.h"
#include "term/view.h"

namespace {

// CPU seconds of the whole process (libchafa's threads included).
double process_cpu() {
    struct rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Bench {
    sim::Machine machine;
    FILE* out = tmpfile();
    FILE* in = fopen("/dev/null", "r");
    std::unique_ptr<term::TerminalView> view;
    term::MonitorFeed feed{25};
    term::MonitorFeed::Clock::time_point now = term::MonitorFeed::Clock::now();

    explicit Bench(uint16_t mode, bool vesa) {
        term::prepare_locale();
        setenv("LINES", "25", 1);
        setenv("COLUMNS", "80", 1);
        view = std::make_unique<term::TerminalView>(out, in, "xterm-256color");
        term::PictureCaps caps;
        caps.colours = term::SymbolColours::Palette256;
        view->set_picture_caps(caps);
        machine.reset(sim::BoardConfig{});
        sim::bios::set_mode(machine, mode, true, vesa);
        draw_pattern();
    }
    ~Bench() {
        view.reset();
        fclose(out);
        fclose(in);
    }
    // A centering pattern: a frame around the picture, a grid, a cross, colour bars.
    void draw_pattern() {
        const int w = machine.vga.mode.width, h = machine.vga.mode.height;
        for (int x = 0; x < w; ++x)
            for (int y = 0; y < h; ++y) {
                uint32_t c = 0;
                if (x == 0 || y == 0 || x == w - 1 || y == h - 1 || x % 64 == 0 || y % 64 == 0) c = 15;
                else if (x == w / 2 || y == h / 2) c = 14;
                else if (y > h / 3 && y < h / 3 + 40) c = static_cast<uint32_t>(1 + x * 14 / w);
                if (c) sim::bios::put_pixel(machine, x, y, c, false);
            }
    }
    long size() {
        fflush(out);
        struct stat st;
        fstat(fileno(out), &st);
        return st.st_size;
    }
    // The next frame, a frame interval later.
    void frame() {
        now += std::chrono::milliseconds(40);
        feed.show(machine, *view, now);
    }
    void move_h_sync(int n) {
        uint8_t* c = machine.vga.crtc;
        c[0x04] = static_cast<uint8_t>(c[0x04] + n);
        c[0x05] = static_cast<uint8_t>((c[0x05] & 0xE0) | ((c[0x05] + n) & 0x1F));
    }
    void move_v_sync(int n) {
        uint8_t* c = machine.vga.crtc;
        c[0x10] = static_cast<uint8_t>(c[0x10] + n);
        c[0x11] = static_cast<uint8_t>((c[0x11] & 0xF0) | ((c[0x11] + n) & 0x0F));
    }
};

void whole_frame(benchmark::State& state) {
    Bench b(0x12, false);
    b.frame();
    long bytes = 0;
    for (auto _ : state) {
        b.view->leave();   // the next frame is drawn whole
        long before = b.size();
        b.frame();
        bytes += b.size() - before;
    }
    state.counters["bytes_per_frame"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
}

// One adjustment step a frame, alternating back and forth: 0 Left/Right, 1 Up/Down, 2 Insert/Delete,
// 3 Page Up/Page Down.
void adjustment_step(benchmark::State& state) {
    Bench b(static_cast<uint16_t>(state.range(1)), state.range(1) > 0xFF);
    b.frame();
    long before = b.size();
    int sign = 1;
    const double cpu = process_cpu();
    for (auto _ : state) {
        switch (state.range(0)) {
            case 0: b.move_h_sync(sign); break;
            case 1: b.move_v_sync(sign); break;
            case 2: b.machine.vga.crtc[0x00] = static_cast<uint8_t>(b.machine.vga.crtc[0x00] + sign); break;
            default: b.machine.vga.crtc[0x06] = static_cast<uint8_t>(b.machine.vga.crtc[0x06] + sign); break;
        }
        sign = -sign;
        b.frame();
    }
    state.counters["bytes_per_step"] =
        static_cast<double>(b.size() - before) / static_cast<double>(state.iterations());
    // Frames a second one core of CPU time allows (the wall-clock rate depends on the machine's load).
    state.counters["frames_per_cpu_second"] =
        static_cast<double>(state.iterations()) / (process_cpu() - cpu);
}

// Keys repeating at 30 a second for two seconds, each moving the horizontal sync, the view fed as a
// key wait feeds it (a frame held back by the rate is drawn when its time comes, or at the next
// key): the frames drawn a second.
void key_repeat(benchmark::State& state) {
    using Clock = term::MonitorFeed::Clock;
    Bench b(static_cast<uint16_t>(state.range(0)), state.range(0) > 0xFF);
    double rate = 0;
    for (auto _ : state) {
        const unsigned first = b.feed.frames();
        const Clock::time_point start = Clock::now(), end = start + std::chrono::seconds(2);
        Clock::time_point next_key = start;
        int sign = 1;
        while (Clock::now() < end) {
            Clock::time_point now = Clock::now();
            if (now >= next_key) {
                b.move_h_sync(sign);
                sign = -sign;
                next_key += std::chrono::microseconds(33333);
            }
            const int due = b.feed.show(b.machine, *b.view, now);
            Clock::time_point wake = next_key;
            if (due >= 0) wake = std::min(wake, now + std::chrono::milliseconds(due));
            std::this_thread::sleep_until(wake);
        }
        rate = (b.feed.frames() - first) / std::chrono::duration<double>(Clock::now() - start).count();
    }
    state.counters["frames_per_second"] = rate;
}

void unchanged_wait(benchmark::State& state) {
    Bench b(0x12, false);
    b.frame();
    long before = b.size();
    for (auto _ : state) b.frame();
    state.counters["bytes_per_wait"] =
        static_cast<double>(b.size() - before) / static_cast<double>(state.iterations());
}

// Reading the lettering off a frame, which the view does whenever what the frame holds changes.
void text_of_frame(benchmark::State& state) {
    Bench b(static_cast<uint16_t>(state.range(0)), state.range(0) > 0xFF);
    const sim::Picture frame = sim::screen_frame(b.machine);
    for (auto _ : state) benchmark::DoNotOptimize(sim::picture_text(frame));
}

}  // namespace

BENCHMARK(text_of_frame)->ArgName("mode")->Arg(0x12)->Arg(0x107)->Unit(benchmark::kMillisecond);
BENCHMARK(whole_frame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(adjustment_step)
    ->ArgNames({"key", "mode"})
    ->Args({0, 0x12})
    ->Args({1, 0x12})
    ->Args({2, 0x12})
    ->Args({3, 0x12})
    ->Args({0, 0x105})
    ->Args({0, 0x107})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();   // libchafa works on threads of its own
BENCHMARK(key_repeat)->ArgName("mode")->Arg(0x12)->Arg(0x107)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(unchanged_wait)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
