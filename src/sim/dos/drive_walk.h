// The drive's own tools for its two files (sim/dos/drive.cpp walks paths and keeps directories,
// sim/dos/drive_files.cpp opens, streams and replaces files): not for use outside the drive.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace sim::drive {

struct Resolved;   // sim/dos/drive.h

// A host descriptor that closes itself.
struct Fd {
    int fd = -1;
    Fd() = default;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& o) noexcept : fd(o.fd) { o.fd = -1; }
    Fd& operator=(Fd&& o) noexcept {
        if (this != &o) {
            reset();
            fd = o.fd;
            o.fd = -1;
        }
        return *this;
    }
    ~Fd() { reset(); }
    void reset() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

// Resolves the path and keeps the descriptor of the directory that holds its last component.
uint16_t walk(const std::filesystem::path& drive_c, const std::string& cwd, const std::string& path,
              Resolved& out, Fd& parent_fd);

// The DOS error code for the errno of a failed host call.
uint16_t errno_code();

}  // namespace sim::drive
