// Bytes the terminal view writes (xterm-256color, into a file): for one changed cell, for a whole
// screen of changed cells, and for a screen without changes; and the time a show() takes.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "term/text_screen.h"
#include "term/view.h"

namespace {

struct Terminal {
    FILE* out = tmpfile();
    FILE* in = fopen("/dev/null", "r");
    std::unique_ptr<term::TerminalView> view;

    Terminal() {
        term::prepare_locale();
        setenv("LINES", "25", 1);
        setenv("COLUMNS", "80", 1);
        view = std::make_unique<term::TerminalView>(out, in, "xterm-256color");
    }
    ~Terminal() {
        view.reset();
        fclose(out);
        fclose(in);
    }
    long size() {
        fflush(out);
        struct stat st;
        fstat(fileno(out), &st);
        return st.st_size;
    }
};

// A screen like the program's: text of varied characters in a few attributes.
term::TextScreen menu_screen(int variant) {
    term::TextScreen s;
    s.cells.resize(80 * 25);
    for (size_t i = 0; i < s.cells.size(); ++i)
        s.cells[i] = static_cast<uint16_t>((0x41 + (i * 7 + static_cast<size_t>(variant)) % 58) |
                                           (i / 80 % 3 == 0 ? 0x1E : i / 80 % 3 == 1 ? 0x70 : 0x1F) << 8);
    return s;
}

void one_changed_cell(benchmark::State& state) {
    Terminal t;
    term::TextScreen s = menu_screen(0);
    t.view->show(s);
    long before = t.size();
    uint16_t toggle = 0;
    for (auto _ : state) {
        toggle ^= 1;
        s.cells[12 * 80 + 40] = static_cast<uint16_t>(0x1F30 + toggle);   // the status clock's digit
        t.view->show(s);
    }
    state.counters["bytes_per_show"] =
        static_cast<double>(t.size() - before) / static_cast<double>(state.iterations());
}

void full_screen(benchmark::State& state) {
    Terminal t;
    int variant = 0;
    t.view->show(menu_screen(variant));
    long before = t.size();
    for (auto _ : state) t.view->show(menu_screen(++variant));
    state.counters["bytes_per_show"] =
        static_cast<double>(t.size() - before) / static_cast<double>(state.iterations());
}

void unchanged(benchmark::State& state) {
    Terminal t;
    const term::TextScreen s = menu_screen(0);
    t.view->show(s);
    long before = t.size();
    for (auto _ : state) t.view->show(s);
    state.counters["bytes_per_show"] =
        static_cast<double>(t.size() - before) / static_cast<double>(state.iterations());
}

BENCHMARK(one_changed_cell);
BENCHMARK(full_screen);
BENCHMARK(unchanged);

}  // namespace

BENCHMARK_MAIN();
