/*
 * Gives each fuzz target a private scratch folder, a freshly built simulated PC and a way to run
 * the program on it as the host does. The scratch folder is made on the first call to scratch(),
 * and folders left by earlier processes that no longer exist are removed then. fresh_machine
 * rebuilds the drive folder and the machine and binds it to the platform operations with a fixed
 * clock. run_program then loads the program file from that machine's drive C:, starts it and turns
 * the exception that ends the run into a RunEnd. A program file that does not load, or a
 * program_main that returns, aborts the process.
 */
#include "fuzz/fuzz_support.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/host/platform_host.h"
#include "platform/host/program_loader.h"
#include "shell/interactive.h"
#include "shell/options.h"
#include "sim/machine/cpu.h"
#include "sim/dos/dos.h"
#include "sim/store/store.h"
#include "ui/screen.h"
#include "ui/window.h"

namespace fs = std::filesystem;

namespace fuzz {
namespace {

// Scratch folders are named ogx-fuzz-<pid>-XXXXXX. A target that ends by a crash, a timeout or
// a kill never runs its exit handlers: its folder goes when the next target starts.
void remove_orphans(const fs::path& tmp) {
    std::error_code ec;
    // With the error code, an unreadable or missing base folder gives an empty loop rather than an
    // exception.
    for (const auto& e : fs::directory_iterator(tmp, ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("ogx-fuzz-", 0) != 0) continue;
        char* end = nullptr;
        // The number starts after the 9 characters of "ogx-fuzz-"; for "ogx-fuzz-4312-a8Kq2z", pid
        // is 4312 and end stops at the following '-'.
        const long pid = std::strtol(name.c_str() + 9, &end, 10);
        if (pid <= 0 || *end != '-' || pid == ::getpid()) continue;
        // Signal 0 only tests for the process; a folder is removed only on ESRCH, so one whose
        // process exists under another user (EPERM) is kept.
        if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
            std::error_code ignored;
            fs::remove_all(e.path(), ignored);
        }
    }
}

fs::path make_scratch() {
    const char* tmp = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp.
    const fs::path base = tmp && *tmp ? tmp : "/tmp";
    remove_orphans(base);
    std::string pattern = (base / ("ogx-fuzz-" + std::to_string(::getpid()) + "-XXXXXX")).string();
    // mkdtemp rewrites the XXXXXX in place, so it needs a writable, NUL-terminated buffer rather
    // than the string's data.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!mkdtemp(name.data())) {
        perror("mkdtemp");
        std::abort();
    }
    return fs::path(name.data());
}

void remove_scratch() {
    std::error_code ec;
    fs::remove_all(scratch(), ec);
}

}  // namespace

const fs::path& scratch() {
    // Built on the first call only; later calls return the same folder.
    static const fs::path dir = [] {
        fs::path d = make_scratch();
        std::atexit(remove_scratch);
        return d;
    }();
    return dir;
}

void fresh_machine(sim::Machine& machine, const fs::path& drive_c) {
    std::error_code ec;
    // The error code lets a missing folder pass; create_directories throws if the folder cannot be
    // made.
    fs::remove_all(drive_c, ec);
    fs::create_directories(drive_c);
    sim::populate_drive(drive_c);
    machine.drive_c = drive_c;
    machine.reset(sim::BoardConfig{});
    machine.keys.clear();
    machine.host = nullptr;
    host::bind(&machine);
    // Every clock read gives the same second, so runs with the same input see the same time.
    host::set_clock([] { return static_cast<std::time_t>(1700000000); });
}

RunEnd run_program(sim::Machine& machine, const std::vector<std::string>& words) {
    reset_program_state();   // what a run that stopped at a key wait left behind: windows, lists, marks
    std::string error;
    if (!host::load_program(host::program_file(machine.drive_c), error)) {
        fprintf(stderr, "the program file does not load: %s\n", error.c_str());
        std::abort();
    }
    sim::dos_start_program(machine);
    std::vector<std::string> argv_words{"C:\\OGXMODE.EXE"};
    argv_words.insert(argv_words.end(), words.begin(), words.end());
    std::vector<char*> argv;
    // The pointers point into argv_words, which must stay alive and unchanged until program_main
    // is done with them.
    for (std::string& w : argv_words) argv.push_back(w.data());
    // argv[argc] is a null pointer, as C requires.
    argv.push_back(nullptr);
    try {
        // A run ends only through one of the exceptions below; any other exception passes to the
        // caller.
        program_main(static_cast<int>(argv_words.size()), argv.data());
    } catch (const sim::ProgramTerminated&) {
        return RunEnd::Terminated;
    } catch (const sim::KeySourceEnded&) {
        return RunEnd::KeysEnded;
    } catch (const sim::CpuFault&) {
        return RunEnd::CpuFault;
    }
    // A normal return is not one of the expected ends.
    fprintf(stderr, "program_main returned\n");
    std::abort();
}

// Runs of spaces and tabs count as one gap and yield no empty words: "  a\tb  " gives {"a", "b"},
// and an empty line gives no words.
std::vector<std::string> split_words(const std::string& line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

std::string read_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void write_file(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace fuzz
