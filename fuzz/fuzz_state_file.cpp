// The machine state file as a run finds it in the machine directory. The input is the file without
// its closing checksum: the target appends the right one, so that the values inside are what is
// tested (a damaged file whose checksum was made to match). A state is either refused with a
// message, or it loads into a machine that works: its screen can be read and drawn, INT 10h
// services run on it, a nested shell starts inside drive C:, and it stores and loads again.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

#include "fuzz/fuzz_support.h"
#include "platform/host/platform_host.h"
#include "sim/store/checksum.h"
#include "sim/machine/cpu.h"
#include "sim/dos/drive.h"
#include "sim/display/render.h"
#include "sim/store/store.h"
#include "term/text_screen.h"

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const std::string& what) {
    fprintf(stderr, "%s\n", what.c_str());
    std::abort();
}

bool inside(const fs::path& p, const fs::path& folder) {
    std::error_code ec;
    const fs::path real = fs::weakly_canonical(p, ec);
    const fs::path base = fs::weakly_canonical(folder, ec);
    auto it = real.begin();
    for (auto d = base.begin(); d != base.end(); ++d, ++it)
        if (it == real.end() || *it != *d) return false;
    return true;
}

// False when code on the simulated CPU broke a call off (sim::CpuFault: the memory of a damaged
// state may hold anything at the interrupt vectors), as a run on it would end with a message.
bool exercise(sim::Machine& machine) {
    const fs::path shell_dir = sim::drive::host_path(machine.drive_c, machine.dos.cwd);
    if (!inside(shell_dir, machine.drive_c)) fail("the stored current directory leads out of drive C:: " + machine.dos.cwd);

    term::TextScreen screen = term::read_text_screen(machine);
    for (int r = 0; r < screen.rows && screen.text; ++r) term::row_utf8(screen, r);
    sim::screen_lines_utf8(machine);
    std::string error;
    sim::write_screen_png(machine, (fuzz::scratch() / "screen.png").string(), error);
    machine.live_timing();
    double mhz;
    machine.memory_clock_mhz(mhz);

    // Teletype, write character, read the mode: what ogxsim int10 and the program's first calls do.
    try {
        for (uint16_t ax : {0x0E41, 0x0F00, 0x0E0D, 0x0E0A, 0x0900 | 'B'}) {
            sim::Regs r{};
            r.ax = ax;
            r.bx = 0x0007;
            r.cx = 1;
            machine.int10(r);
        }
    } catch (const sim::CpuFault&) {
        return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fs::path dir = fuzz::scratch() / "machine";
    static fuzz::QuietLink link;
    static const bool drive_ready = [] {
        fs::create_directories(dir / "drive_c");
        sim::populate_drive(dir / "drive_c");
        return true;
    }();
    (void)drive_ready;

    std::string bytes(reinterpret_cast<const char*>(data), size);
    const uint32_t crc = sim::crc32c(bytes.data(), bytes.size());
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(crc >> (8 * i)));
    fuzz::write_file(dir / "state", bytes);

    sim::Machine machine;
    {
        sim::MachineDir store(dir);
        try {
            store.load(machine);
        } catch (const sim::StoreError& e) {
            if (std::string(e.what()).empty()) fail("a refused state came without a message");
            return 0;
        }
        machine.host = &link;
        host::bind(&machine);
        const bool ran = exercise(machine);
        machine.host = nullptr;
        host::bind(nullptr);
        if (!ran) return 0;   // a broken-off run stores nothing
        store.save(machine);
    }
    sim::Machine again;
    sim::MachineDir store(dir);
    try {
        store.load(again);
    } catch (const sim::StoreError& e) {
        fail(std::string("a state this build stored does not load again: ") + e.what());
    }
    return 0;
}
