// The machine directory: state file, drive folder, lock.
#include "sim/store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>

namespace fs = std::filesystem;

namespace sim {

// A non-empty OGXMODE_MACHINE is used as it stands. Otherwise the base is XDG_STATE_HOME, else
// HOME/.local/state, else ./.local/state, and ogxmode/machine is appended to it.
fs::path default_machine_dir() {
    if (const char* d = std::getenv("OGXMODE_MACHINE"); d && *d) return fs::path(d);
    fs::path base;
    if (const char* x = std::getenv("XDG_STATE_HOME"); x && *x) {
        base = x;
    } else {
        const char* home = std::getenv("HOME");
        base = fs::path(home ? home : ".") / ".local" / "state";
    }
    return base / "ogxmode" / "machine";
}

// create_directories throws on failure. LOCK_EX blocks until any other holder lets go, and the
// lock lasts until the destructor closes the descriptor. If the lock file cannot be opened,
// construction goes on without a lock.
MachineDir::MachineDir(fs::path dir) : dir_(std::move(dir)) {
    fs::create_directories(dir_);
    lock_fd_ = ::open((dir_ / "lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lock_fd_ >= 0) ::flock(lock_fd_, LOCK_EX);
}

MachineDir::~MachineDir() {
    if (lock_fd_ >= 0) ::close(lock_fd_);
}

// This tests the state file, because the constructor has already created the directory itself.
bool MachineDir::exists() const { return fs::exists(dir_ / "state"); }

// The drive folder is filled before reset() builds the fresh machine, and the result is then
// saved.
void MachineDir::create(const BoardConfig& config, Machine& machine) {
    machine.drive_c = drive_c();
    fs::create_directories(machine.drive_c);
    populate_drive(machine.drive_c);
    machine.reset(config);
    save(machine);
}

void MachineDir::load(Machine& machine) { machine.drive_c = drive_c(); }

void MachineDir::save(const Machine&) {}

}  // namespace sim
