// Command lines for the interpreter behind C:\COMMAND.COM: internal commands, programs, pipes,
// redirections and paths of every shape. The drive folder sits in a folder of its own next to a
// file that must never change, and holds a link that leads out of it: whatever the lines say,
// nothing outside the drive folder is created, changed or removed, a nested shell starts in the
// drive folder, and every name in the drive folder is a DOS name (8.3, upper case), as DOS would
// have made it whatever case and length the line gave it.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <system_error>

#include "fuzz/fuzz_support.h"
#include "sim/machine/cpu.h"
#include "sim/dos/drive.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t MAX_LINES = 8;
const char OUTSIDE_TEXT[] = "outside the drive\r\n";

fs::path jail() { return fuzz::scratch() / "jail"; }
fs::path drive_folder() { return jail() / "drive_c"; }

[[noreturn]] void fail(const std::string& what) {
    fprintf(stderr, "%s\n", what.c_str());
    std::abort();
}

bool inside_drive(const fs::path& p) {
    std::error_code ec;
    const fs::path real = fs::weakly_canonical(p, ec);
    const fs::path drive = fs::weakly_canonical(drive_folder(), ec);
    auto it = real.begin();
    for (auto d = drive.begin(); d != drive.end(); ++d, ++it)
        if (it == real.end() || *it != *d) return false;
    return true;
}

// Everything in the jail outside the drive folder, without following links.
std::map<std::string, std::string> outside_entries() {
    std::map<std::string, std::string> entries;
    for (fs::recursive_directory_iterator it(jail()), end; it != end; ++it) {
        if (it->path() == drive_folder()) {
            it.disable_recursion_pending();
            continue;
        }
        const std::string name = fs::relative(it->path(), jail()).string();
        entries[name] = it->is_symlink() ? "link" : it->is_regular_file() ? fuzz::read_file(it->path()) : "dir";
    }
    return entries;
}

bool dos_name(const std::string& name) {
    const size_t dot = name.find('.');
    const std::string base = name.substr(0, dot);
    const std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3 || ext.find('.') != std::string::npos) return false;
    for (char c : name)
        if (c >= 'a' && c <= 'z') return false;
    return true;
}

void check_names() {
    for (fs::recursive_directory_iterator it(drive_folder()), end; it != end; ++it) {
        if (it->is_symlink()) it.disable_recursion_pending();
        const std::string name = it->path().filename().string();
        if (!dos_name(name)) fail("a command line left a name DOS cannot have on drive C:: " + name);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static sim::Machine machine;
    static fuzz::QuietLink link;
    static const std::map<std::string, std::string> expected = [] {
        fs::create_directories(jail());
        fuzz::write_file(jail() / "OUTSIDE.TXT", OUTSIDE_TEXT);
        return outside_entries();
    }();

    fuzz::fresh_machine(machine, drive_folder());
    fs::create_directories(drive_folder() / "SUB" / "DEEP");
    fuzz::write_file(drive_folder() / "SUB" / "NOTE.TXT", "a note\r\n");
    fs::create_directory_symlink(jail(), drive_folder() / "ESCAPE");
    fs::create_symlink(jail() / "OUTSIDE.TXT", drive_folder() / "OUT.TXT");
    machine.host = &link;

    const std::string input(reinterpret_cast<const char*>(data), size);
    size_t at = 0;
    for (size_t n = 0; n < MAX_LINES && at <= input.size(); ++n) {
        size_t end = input.find('\n', at);
        if (end == std::string::npos) end = input.size();
        const std::string line = input.substr(at, end - at);
        at = end + 1;
        machine.keys.assign(8, ' ');   // a few keys for MORE and the diagnostics program
        try {
            machine.run_command(line);
        } catch (const sim::KeySourceEnded&) {
        } catch (const sim::ProgramTerminated&) {
        } catch (const sim::CpuFault&) {   // code on the simulated CPU broke the command off
        }
        if (!inside_drive(sim::drive::host_path(drive_folder(), machine.dos.cwd)))
            fail("the current directory left the drive: " + machine.dos.cwd);
    }
    machine.host = nullptr;
    check_names();
    if (outside_entries() != expected) fail("a command line changed something outside the drive folder");
    return 0;
}
