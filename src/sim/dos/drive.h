// Drive C: on a host folder. DOS paths resolve inside the folder only: case-insensitive against
// its real entries, '.' and '..' inside the drive, no symlinks, no other drives, DOS names only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace sim {

class Machine;

struct DosFile {
    int fd = -1;
    uint8_t access = 0;      // 0 read, 1 write, 2 read/write
    bool null_device = false;
    bool console = false;
    DosFile() = default;
    DosFile(const DosFile&) = delete;
    DosFile& operator=(const DosFile&) = delete;
    ~DosFile();
};

namespace drive {

// A DOS path resolved on the drive.
struct Resolved {
    std::string parent;      // directory below C:\ as the folder spells it ("" = root)
    std::string name;        // last component: the real entry's name if it exists, else as typed
    bool exists = false;
    bool is_dir = false;
    bool read_only = false;  // no write permission bit at all
    bool special = false;    // a link, FIFO, device ...: never opened
    bool device_nul = false; // NUL
    bool device_con = false; // CON
    bool root = false;       // the path is C:\ itself
    std::string dos_path() const;   // "DIR\NAME" below C:\ (no drive)
};

// Whether every name in the path is a DOS name (the drive, if any, aside).
bool valid_names(const std::string& dos_path);
// Whether the text can be a current directory below C:\: "" or 8.3 names joined by '\', nothing
// else ("..", "/etc", "C:" are not).
bool valid_directory(const std::string& dir);

// The full name DOS makes of the path ("C:\\DIR\\NAME.EXT", upper case, '.' and '..' resolved),
// whether or not it exists; 0 or a DOS error code.
uint16_t canonical_name(const std::string& cwd, const std::string& dos_path, std::string& out);

// Resolves the path against the current directory; 0 or a DOS error code.
uint16_t resolve(const std::filesystem::path& drive_c, const std::string& cwd,
                 const std::string& dos_path, Resolved& out);
// Host path of a directory below C:\ ("" = the folder itself).
std::filesystem::path host_path(const std::filesystem::path& drive_c, const std::string& dir);

// File operations on resolved paths; each returns 0 or a DOS error code.
uint16_t open_file(const std::filesystem::path& drive_c, const std::string& cwd,
                   const std::string& dos_path, uint8_t access, DosFile& file);
uint16_t create_file(const std::filesystem::path& drive_c, const std::string& cwd,
                     const std::string& dos_path, uint16_t attributes, DosFile& file);
uint16_t delete_file(const std::filesystem::path& drive_c, const std::string& cwd,
                     const std::string& dos_path);
uint16_t change_directory(const std::filesystem::path& drive_c, std::string& cwd,
                          const std::string& dos_path);
uint16_t file_attributes(const std::filesystem::path& drive_c, const std::string& cwd,
                         const std::string& dos_path, uint16_t& attributes);

uint16_t file_read(DosFile& file, void* buffer, uint16_t count, uint16_t& done);
uint16_t file_write(DosFile& file, const void* buffer, uint16_t count, uint16_t& done);
uint16_t file_seek(DosFile& file, uint8_t whence, int32_t offset, uint32_t& position);

// Whole-file helpers for the command interpreter.
uint16_t read_all(const std::filesystem::path& drive_c, const std::string& cwd,
                  const std::string& dos_path, std::string& out);
// The file's bytes in chunks of bounded size, each handed to `take` (which returns false to stop
// early); a device reads as empty. 0 or a DOS error code.
using ChunkSink = std::function<bool(const char* bytes, size_t length)>;
uint16_t read_chunks(const std::filesystem::path& drive_c, const std::string& cwd,
                     const std::string& dos_path, const ChunkSink& take);
// Replaces the file (or creates it) with the bytes as one step: a failed write leaves the old
// file as it was. NUL takes the bytes; CON, a directory, a read-only file are refused.
uint16_t write_all(const std::filesystem::path& drive_c, const std::string& cwd,
                   const std::string& dos_path, const std::string& data);
// The same for bytes that `produce` hands, chunk by chunk, to the sink it is given; `produce`
// returns 0 or a DOS error code (which then fails the write).
using ChunkSource = std::function<uint16_t(const ChunkSink& put)>;
uint16_t write_from(const std::filesystem::path& drive_c, const std::string& cwd,
                    const std::string& dos_path, const ChunkSource& produce);

// The largest file the drive holds: a FAT16 drive of 65535 clusters of 32 KB, as DOS 5 knows it.
constexpr uint64_t DRIVE_BYTES = 65535ull * 32768;

// A directory entry as DOS sees it: plain files and directories with DOS names only.
struct DirEntry {
    std::string name;        // as the folder spells it
    bool is_dir = false;
    bool read_only = false;
    uint64_t size = 0;
    int64_t mtime = 0;       // seconds since the epoch
};
struct Listing {
    std::string path;        // the directory below C:\ ("" = root)
    int64_t mtime = 0;       // of the directory itself
    std::vector<DirEntry> entries;   // sorted by name, case-insensitively
};
uint16_t list_directory(const std::filesystem::path& drive_c, const std::string& cwd,
                        const std::string& dos_dir, Listing& out);

uint16_t make_directory(const std::filesystem::path& drive_c, const std::string& cwd,
                        const std::string& dos_path);
// Removes an empty directory; anything in it (hidden host entries too) keeps it.
uint16_t remove_directory(const std::filesystem::path& drive_c, const std::string& cwd,
                          const std::string& dos_path);
// Renames (or moves on the drive) a file; an existing other file of the new name is kept and
// the rename refused.
uint16_t rename_file(const std::filesystem::path& drive_c, const std::string& cwd,
                     const std::string& from, const std::string& to);

// Removes the unfinished whole-file writes (hidden files) that processes now gone left anywhere
// on the drive.
void remove_stale_copies(const std::filesystem::path& drive_c);

// Free bytes of the drive, at most 2 GB as a DOS disk reports it.
uint64_t free_bytes(const std::filesystem::path& drive_c);

}  // namespace drive
}  // namespace sim
