// The machine directory: the persisted machine, its drive C: folder, and the lock that keeps a
// second run off a machine in use.
#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "sim/machine/machine.h"

namespace sim {

// A damaged, foreign or unreadable machine directory; the message says how to reset it.
struct StoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Another process holds the machine (a run in progress); the message names it.
struct MachineBusy : StoreError {
    using StoreError::StoreError;
};

// $OGXMODE_MACHINE, else ogxmode/machine under $XDG_STATE_HOME (default ~/.local/state).
std::filesystem::path default_machine_dir();

class MachineDir {
public:
    // Use: creates the directory and takes its lock; MachineBusy at once when another process
    // holds it. Look: only reads (the state as last saved), creates and locks nothing; busy_pid()
    // tells whether a run is in progress.
    enum class Access { Use, Look };
    explicit MachineDir(std::filesystem::path dir, Access access = Access::Use);
    ~MachineDir();
    MachineDir(const MachineDir&) = delete;
    MachineDir& operator=(const MachineDir&) = delete;

    const std::filesystem::path& path() const { return dir_; }
    std::filesystem::path drive_c() const { return dir_ / "drive_c"; }
    bool exists() const;                       // a machine has been stored here
    // A fresh machine of that configuration, with its drive populated; stored at once.
    void create(const BoardConfig& config, Machine& machine);
    void load(Machine& machine);               // StoreError on damaged or foreign state
    // Atomic replace; writes nothing when the state equals the one last loaded or saved here.
    void save(const Machine& machine);
    // Look: the process that holds the machine (-1 when it cannot be told), 0 when none does.
    long busy_pid() const { return busy_pid_; }
    // "process 1234 (ogxmode)", or "another process".
    static std::string describe_process(long pid);

private:
    std::filesystem::path dir_;
    Access access_ = Access::Use;
    long busy_pid_ = 0;
    int lock_fd_ = -1;
    bool unclean_end_ = false;   // the last run on the machine ended without letting go (a kill)
    // The state as last loaded or saved, its checksum aside, for telling whether a save would
    // change anything.
    std::unique_ptr<char[]> stored_;
    size_t stored_len_ = 0;
};

// Writes the drive's standard files (OGXMODE.EXE, COMMAND.COM, AUTOEXEC.BAT, CONFIG.SYS,
// OGXDIAG.EXE) into the folder.
void populate_drive(const std::filesystem::path& drive_c);

}  // namespace sim
