// Files on drive C:: opening them as DOS handles do, reading and writing within the drive's size,
// and whole-file writes that fill a hidden file first and give it the name only when every byte
// is in, so a failed write never tears the file it replaces.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sim/dos/dos.h"
#include "sim/dos/drive.h"
#include "sim/dos/drive_walk.h"

namespace fs = std::filesystem;

namespace sim {

// Device handles keep fd -1, so only a real descriptor is closed; copying is deleted, so each
// descriptor has one owner.
DosFile::~DosFile() {
    if (fd >= 0) ::close(fd);
}

namespace drive {
namespace {

// The hidden file a whole-file write fills before it takes the file's name: prefix, pid, counter.
constexpr char COPY_PREFIX[] = ".ogx-copy-";

// Opens a regular file of the directory without following links or blocking on a FIFO.
int open_regular(int dir_fd, const std::string& name, int flags, mode_t mode = 0) {
    // O_NONBLOCK keeps opening a FIFO from waiting for a writer. fstat checks the object actually
    // opened, not a name that could change in between; anything but a regular file is closed and
    // reported as EACCES, which errno_code makes access denied.
    int fd = ::openat(dir_fd, name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0) return -1;
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EACCES;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

}  // namespace

// `access` indexes `modes` below, so values above 2 are refused first. Devices succeed without a
// descriptor, and a read-only file is refused for any write access before it is opened.
uint16_t open_file(const fs::path& drive_c, const std::string& cwd, const std::string& dos_path,
                   uint8_t access, DosFile& file) {
    if (access > 2) return DOS_E_INVALID_ACCESS;
    Resolved r;
    Fd dir;
    if (uint16_t e = walk(drive_c, cwd, dos_path, r, dir)) return e;
    file.access = access;
    if (r.device_nul || r.device_con) {
        file.null_device = r.device_nul;
        file.console = r.device_con;
        return 0;
    }
    if (!r.exists) return DOS_E_FILE_NOT_FOUND;
    if (r.is_dir || r.special || r.root) return DOS_E_ACCESS_DENIED;
    if (access != 0 && r.read_only) return DOS_E_ACCESS_DENIED;
    static const int modes[] = {O_RDONLY, O_WRONLY, O_RDWR};
    int fd = open_regular(dir.fd, r.name, modes[access]);
    if (fd < 0) return errno_code();
    file.fd = fd;
    return 0;
}

uint16_t create_file(const fs::path& drive_c, const std::string& cwd, const std::string& dos_path,
                     uint16_t attributes, DosFile& file) {
    if (attributes & 0x18) return DOS_E_ACCESS_DENIED;   // volume label, directory
    Resolved r;
    Fd dir;
    if (uint16_t e = walk(drive_c, cwd, dos_path, r, dir)) return e;
    // A created handle is always read/write.
    file.access = 2;
    if (r.device_nul || r.device_con) {
        file.null_device = r.device_nul;
        file.console = r.device_con;
        return 0;
    }
    if (r.root) return DOS_E_PATH_NOT_FOUND;
    int fd;
    if (r.exists) {
        if (r.is_dir || r.special || r.read_only) return DOS_E_ACCESS_DENIED;
        // An existing file is truncated to zero; the attributes are not applied to it.
        fd = open_regular(dir.fd, r.name, O_RDWR | O_TRUNC);
    } else {
        // O_EXCL makes an entry appearing between the walk and the open fail (EEXIST, so access
        // denied) rather than opening it. The read-only attribute clears the write bits
        // afterwards, so this handle can still write.
        fd = open_regular(dir.fd, r.name, O_RDWR | O_CREAT | O_EXCL, 0666);
        if (fd >= 0 && (attributes & 0x01)) {
            struct stat st{};
            if (::fstat(fd, &st) == 0) ::fchmod(fd, st.st_mode & ~(S_IWUSR | S_IWGRP | S_IWOTH));
        }
    }
    if (fd < 0) return errno_code();
    file.fd = fd;
    return 0;
}

uint16_t delete_file(const fs::path& drive_c, const std::string& cwd, const std::string& dos_path) {
    Resolved r;
    Fd dir;
    if (uint16_t e = walk(drive_c, cwd, dos_path, r, dir)) return e;
    if (r.device_nul || r.device_con || r.root) return DOS_E_ACCESS_DENIED;
    if (!r.exists) return DOS_E_FILE_NOT_FOUND;
    if (r.is_dir || r.special || r.read_only) return DOS_E_ACCESS_DENIED;
    if (::unlinkat(dir.fd, r.name.c_str(), 0) != 0) return errno_code();
    return 0;
}

// Devices, CON included, read 0 bytes, which DOS takes as end of file; a short read reports only
// the bytes read.
uint16_t file_read(DosFile& file, void* buffer, uint16_t count, uint16_t& done) {
    done = 0;
    if (file.null_device || file.console) return 0;
    if (file.access == 1) return DOS_E_ACCESS_DENIED;
    ssize_t n = ::read(file.fd, buffer, count);
    if (n < 0) return DOS_E_ACCESS_DENIED;
    done = static_cast<uint16_t>(n);
    return 0;
}

// NUL and CON take every byte without writing anything.
uint16_t file_write(DosFile& file, const void* buffer, uint16_t count, uint16_t& done) {
    done = 0;
    if (file.access == 0) return DOS_E_ACCESS_DENIED;
    if (file.null_device || file.console) {
        done = count;
        return 0;
    }
    const off_t at = ::lseek(file.fd, 0, SEEK_CUR);
    if (at < 0) return DOS_E_ACCESS_DENIED;
    // No file outgrows the drive: past its end nothing is written (DOS's full disk: fewer bytes,
    // no error), and a zero-byte write there does not extend the file.
    const uint64_t room = static_cast<uint64_t>(at) >= DRIVE_BYTES ? 0 : DRIVE_BYTES - static_cast<uint64_t>(at);
    // A zero-byte write sets the file's length to the current position, cutting the file or
    // extending it with zeros, as DOS does; at most to DRIVE_BYTES.
    if (count == 0) {
        if (static_cast<uint64_t>(at) > DRIVE_BYTES) return 0;
        if (::ftruncate(file.fd, at) != 0) return errno == EFBIG ? uint16_t{0} : uint16_t{DOS_E_ACCESS_DENIED};
        return 0;
    }
    if (count > room) count = static_cast<uint16_t>(room);
    if (count == 0) return 0;
    const char* p = static_cast<const char*>(buffer);
    // Repeats partial writes and retries EINTR until every byte is in or the disk fills.
    while (done < count) {
        ssize_t n = ::write(file.fd, p + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            // A full disk (or a host file size limit) takes fewer bytes; DOS reports the count,
            // not an error.
            const bool full = errno == ENOSPC || errno == EFBIG;
            // A full disk after some bytes returns success with the smaller count; before any
            // byte, success with 0.
            if (full && done > 0) break;
            return full ? 0 : DOS_E_ACCESS_DENIED;
        }
        if (n == 0) break;
        done = static_cast<uint16_t>(done + n);
    }
    return 0;
}

// whence: 0 from the start, 1 from the current position, 2 from the end; devices always report
// position 0.
uint16_t file_seek(DosFile& file, uint8_t whence, int32_t offset, uint32_t& position) {
    if (whence > 2) return DOS_E_FUNCTION;
    if (file.null_device || file.console) {
        position = 0;
        return 0;
    }
    off_t base = 0;
    if (whence == 1) base = ::lseek(file.fd, 0, SEEK_CUR);
    if (whence == 2) base = ::lseek(file.fd, 0, SEEK_END);
    if (base < 0) return DOS_E_INVALID_HANDLE;
    // From the start the offset is unsigned; from the position or the end it is signed.
    int64_t target = whence == 0 ? static_cast<int64_t>(static_cast<uint32_t>(offset))
                                 : static_cast<int64_t>(base) + offset;
    // The result must fit DOS's 32-bit position: from position 10, offset -20 gives -10 and a seek
    // error, while offset -1 from the start reads as 0xFFFFFFFF and is allowed.
    if (target < 0 || target > 0xFFFFFFFFll) return DOS_E_SEEK;
    if (::lseek(file.fd, static_cast<off_t>(target), SEEK_SET) < 0) return DOS_E_SEEK;
    position = static_cast<uint32_t>(target);
    return 0;
}

// Opens for reading through open_file, so the same path rules apply; `take` returning false ends
// early with success.
uint16_t read_chunks(const fs::path& drive_c, const std::string& cwd, const std::string& dos_path,
                     const ChunkSink& take) {
    DosFile f;
    if (uint16_t e = open_file(drive_c, cwd, dos_path, 0, f)) return e;
    if (f.fd < 0) return 0;   // a device reads as empty
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(f.fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return DOS_E_ACCESS_DENIED;
        }
        if (n == 0 || !take(buf, static_cast<size_t>(n))) break;
    }
    return 0;
}

// On a read error `out` keeps the bytes read before it.
uint16_t read_all(const fs::path& drive_c, const std::string& cwd, const std::string& dos_path,
                  std::string& out) {
    out.clear();
    return read_chunks(drive_c, cwd, dos_path, [&](const char* p, size_t n) {
        out.append(p, n);
        return true;
    });
}

// The whole string is one chunk; a failing `put` is recorded inside write_from, so its result need
// not be checked here.
uint16_t write_all(const fs::path& drive_c, const std::string& cwd, const std::string& dos_path,
                   const std::string& data) {
    return write_from(drive_c, cwd, dos_path, [&](const ChunkSink& put) {
        put(data.data(), data.size());
        return uint16_t{0};
    });
}

uint16_t write_from(const fs::path& drive_c, const std::string& cwd, const std::string& dos_path,
                    const ChunkSource& produce) {
    Resolved r;
    Fd dir;
    if (uint16_t e = walk(drive_c, cwd, dos_path, r, dir)) return e;
    // NUL runs the producer against a sink that drops everything and returns its result.
    if (r.device_nul) return produce([](const char*, size_t) { return true; });
    if (r.device_con || r.root) return DOS_E_ACCESS_DENIED;
    if (r.exists && (r.is_dir || r.special || r.read_only)) return DOS_E_ACCESS_DENIED;
    mode_t mode = 0;
    // An existing file's permission bits are kept for the replacement; a new file gets 0666 minus
    // the umask.
    if (r.exists) {
        struct stat st{};
        if (::fstatat(dir.fd, r.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno_code();
        mode = st.st_mode & 07777;
    }
    // The bytes go into a hidden file of the same directory first, which then takes the name.
    static std::atomic<unsigned> counter{0};
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        char name[64];
        // Names are "<prefix><pid>-<counter>"; the static counter is shared by all calls, and an
        // existing name is retried up to 100 times.
        std::snprintf(name, sizeof name, "%s%d-%u", COPY_PREFIX, static_cast<int>(::getpid()), counter++);
        temp = name;
        fd = ::openat(dir.fd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        // Any failure other than an existing name ends the write at once.
        if (fd < 0 && errno != EEXIST) return errno_code();
    }
    if (fd < 0) return DOS_E_ACCESS_DENIED;
    uint16_t error = 0;
    uint64_t written = 0;
    auto put = [&](const char* p, size_t length) {
        // No file outgrows the drive DOS knows.
        if (written + length > DRIVE_BYTES) error = DOS_E_DISK_FULL;
        size_t done = 0;
        while (done < length && !error) {
            ssize_t n = ::write(fd, p + done, length - done);
            if (n < 0 && errno == EINTR) continue;
            // No progress, ENOSPC or EFBIG count as a full disk; other errors as access denied.
            if (n <= 0) error = (n < 0 && errno != ENOSPC && errno != EFBIG) ? DOS_E_ACCESS_DENIED : DOS_E_DISK_FULL;
            else done += static_cast<size_t>(n);
        }
        written += done;
        // False tells the producer to stop.
        return !error;
    };
    // A sink error takes precedence over the producer's code.
    if (uint16_t e = produce(put); e && !error) error = e;
    if (!error && r.exists && ::fchmod(fd, mode) != 0) error = DOS_E_ACCESS_DENIED;
    if (::close(fd) != 0 && !error) error = DOS_E_ACCESS_DENIED;
    // Only here does the name change: renameat swaps the finished copy in within one directory,
    // and until then the old file stays untouched.
    if (!error && ::renameat(dir.fd, temp.c_str(), dir.fd, r.name.c_str()) != 0) error = errno_code();
    // On any error the hidden copy is removed and the target keeps its old content.
    if (error) ::unlinkat(dir.fd, temp.c_str(), 0);
    return error;
}

namespace {

// Removes the unfinished copies of processes that are gone, in the directory and those below it.
void remove_stale_copies_in(int dir_fd, int depth) {
    int d = ::dup(dir_fd);
    if (d < 0) return;
    DIR* stream = ::fdopendir(d);
    if (!stream) {
        ::close(d);
        return;
    }
    ::rewinddir(stream);
    std::vector<std::string> stale, below;
    while (dirent* e = ::readdir(stream)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        // A copy is stale when its pid does not parse to a positive number, is this process's own
        // pid, or names no process (ESRCH); EPERM means the process lives and the copy stays.
        if (name.rfind(COPY_PREFIX, 0) == 0) {
            const long pid = std::strtol(name.c_str() + sizeof COPY_PREFIX - 1, nullptr, 10);
            if (pid <= 0 || pid == ::getpid() || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH))
                stale.push_back(name);
        } else if (e->d_type == DT_DIR || e->d_type == DT_UNKNOWN) {
            below.push_back(name);
        }
    }
    ::closedir(stream);
    // Removed only after the listing is closed, and only if it is still a regular file when stated
    // without following links.
    for (const std::string& name : stale) {
        struct stat st{};
        if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            ::unlinkat(dir_fd, name.c_str(), 0);
    }
    // Directories more than 32 levels below the root are not scanned.
    if (depth >= 32) return;
    for (const std::string& name : below) {
        Fd sub(::openat(dir_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (sub.fd >= 0) remove_stale_copies_in(sub.fd, depth + 1);
    }
}

}  // namespace

// A root that cannot be opened, or is a symlink, is silently skipped.
void remove_stale_copies(const fs::path& drive_c) {
    Fd root(::open(drive_c.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (root.fd >= 0) remove_stale_copies_in(root.fd, 0);
}

}  // namespace drive
}  // namespace sim
