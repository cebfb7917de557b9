// Drive C: on a host folder. Every path is walked component by component from the folder with
// directory descriptors (openat, O_NOFOLLOW), matching each typed name case-insensitively against
// the folder's real entries. Symbolic links and anything but plain files and directories are
// refused, so nothing outside the folder is ever reached. Here: DOS names, path walking and the
// directories; the files themselves are in sim/dos/drive_files.cpp.
#include "sim/dos/drive.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "sim/dos/dos.h"
#include "sim/dos/drive_walk.h"

namespace fs = std::filesystem;

namespace sim::drive {
namespace {

// ASCII-only upper case: bytes outside 'a'-'z', including every byte of 0x80 and above, pass
// through unchanged, so names are only matched case-insensitively within ASCII.
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Compares lengths first, then byte by byte after upper(); `b` must be NUL-terminated. Both the
// device table and the directory entry matching use it.
bool same_name(const std::string& a, const char* b) {
    size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

// Rejects control bytes, DEL, space and DOS's reserved punctuation; '\\' and '/' are among them,
// so a checked component can never hold a separator. Bytes of 0x80 and above pass.
bool valid_name_char(unsigned char c) {
    if (c < 0x20 || c == 0x7F || c == ' ') return false;
    return std::strchr("\"*+,/:;<=>?[]|\\", c) == nullptr;
}

// A DOS file or directory name: DOS characters only, at most one dot and not at the start.
// As DOS makes it: upper case, the name cut to 8 characters and the extension to 3
// ("longfilename.text" is "LONGFILE.TEX"); a single trailing dot is dropped ("FOO." is "FOO").
bool normalise_name(std::string& name) {
    // The dot is dropped only when it is the name's only dot: "FOO." becomes "FOO", while "A.B."
    // keeps it and then fails the two-dot check below.
    if (!name.empty() && name.back() == '.' && name.find('.') == name.size() - 1) name.pop_back();
    // The 255 limit applies before truncation. A leading dot refuses ".", ".." and hidden host
    // names, so split_path must resolve "." and ".." before it calls this.
    if (name.empty() || name.size() > 255 || name[0] == '.') return false;
    int dots = 0;
    for (char& c : name) {
        if (!valid_name_char(static_cast<unsigned char>(c))) return false;
        if (c == '.') ++dots;
        // Upper-cases while checking, so the split below and the stored name are already upper
        // case.
        c = upper(c);
    }
    if (dots > 1) return false;
    const size_t dot = name.find('.');
    std::string base = name.substr(0, dot);
    std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
    // Truncation example: "longfilename.text" has base "LONGFILENAME" (12) cut to "LONGFILE" and
    // extension "TEXT" cut to "TEX".
    if (base.size() > 8) base.resize(8);
    if (extension.size() > 3) extension.resize(3);
    name = extension.empty() ? base : base + "." + extension;
    return true;
}

// The reserved device names, with or without an extension.
int device_of(const std::string& name) {
    // Only the part before the first dot counts, so "NUL.TXT" and "con.dat" are devices too.
    // Returns 1 for a sink, 2 for CON and 0 for an ordinary name.
    std::string base = name.substr(0, name.find('.'));
    if (same_name(base, "NUL")) return 1;
    if (same_name(base, "CON")) return 2;
    static const char* const others[] = {"PRN", "AUX", "CLOCK$", "COM1", "COM2", "COM3",
                                         "COM4", "LPT1", "LPT2", "LPT3"};
    for (const char* o : others)
        if (same_name(base, o)) return 1;   // a sink, as NUL
    return 0;
}

// Finds the entry of the directory whose name matches case-insensitively (an exact match wins).
bool find_entry(int dir_fd, const std::string& name, std::string& real) {
    // An entry of exactly that name wins whatever else the folder holds: found without a listing.
    struct stat exact{};
    // Fast path: stats the typed name itself without following links. Typed names arrive upper
    // case, so this only hits when the folder spells the entry exactly so; dot names are excluded
    // to match the listing rule below.
    if (!name.empty() && name[0] != '.' && ::fstatat(dir_fd, name.c_str(), &exact, AT_SYMLINK_NOFOLLOW) == 0) {
        real = name;
        return true;
    }
    // fdopendir takes over the descriptor and closedir closes it, so a duplicate is used and the
    // caller's dir_fd stays open.
    int d = ::dup(dir_fd);
    if (d < 0) return false;
    DIR* dir = ::fdopendir(d);
    if (!dir) {
        ::close(d);
        return false;
    }
    ::rewinddir(dir);
    bool found = false;
    while (dirent* e = ::readdir(dir)) {
        // Hidden host entries, "." and ".." are never matched, the same rule as the fast path.
        if (e->d_name[0] == '.') continue;
        if (name == e->d_name) {
            real = e->d_name;
            found = true;
            break;
        }
        // Case-insensitive matches keep the first one readdir yields; readdir's order is not
        // defined, so with several entries differing only in case, which one wins is not fixed
        // unless one matches exactly.
        if (!found && same_name(name, e->d_name)) {
            real = e->d_name;
            found = true;   // keep looking for an exact match
        }
    }
    ::closedir(dir);
    return found;
}

// Splits a DOS path into the components of its absolute form below C:\, with '.' and '..'
// resolved. Returns 0 or a DOS error code.
uint16_t split_path(const std::string& cwd, const std::string& path, std::vector<std::string>& out,
                    bool& root) {
    // Forward slashes count as backslashes: "GAMES/DOOM" splits like "GAMES\DOOM".
    std::string s = path;
    for (char& c : s)
        if (c == '/') c = '\\';
    // Only drive C (either case) is accepted. "C:" alone leaves an empty rest and fails as path
    // not found.
    if (s.size() >= 2 && s[1] == ':') {
        if (upper(s[0]) != 'C') return DOS_E_INVALID_DRIVE;
        s.erase(0, 2);
    }
    if (s.empty()) return DOS_E_PATH_NOT_FOUND;
    out.clear();
    if (s[0] == '\\') {
        // A second leading backslash would be a network name ("\\server"), which is refused.
        if (s.size() > 1 && s[1] == '\\') return DOS_E_PATH_NOT_FOUND;   // no network names
        s.erase(0, 1);
    } else if (!cwd.empty()) {
        // The current directory seeds the components as stored, without re-normalising: cwd
        // "Games\Doom" gives {"Games", "Doom"}.
        size_t at = 0;
        while (at <= cwd.size()) {
            size_t end = cwd.find('\\', at);
            if (end == std::string::npos) end = cwd.size();
            out.push_back(cwd.substr(at, end - at));
            at = end + 1;
        }
    }
    // Only one trailing backslash is dropped; "C:\" becomes empty here and resolves to the root.
    if (!s.empty() && s.back() == '\\') s.pop_back();   // "DIR\" names the directory
    size_t at = 0;
    // An empty component, as in "A\\B", fails normalise_name and makes the path not found.
    while (!s.empty() && at <= s.size()) {
        size_t end = s.find('\\', at);
        if (end == std::string::npos) end = s.size();
        std::string part = s.substr(at, end - at);
        at = end + 1;
        if (part == ".") continue;
        // ".." above the root is an error, not clamped to the root: "\..\X" fails.
        if (part == "..") {
            if (out.empty()) return DOS_E_PATH_NOT_FOUND;
            out.pop_back();
            continue;
        }
        if (!normalise_name(part)) return DOS_E_PATH_NOT_FOUND;
        out.push_back(part);
    }
    // The root is meant when nothing remains, e.g. "C:\" or "DIR\.." from the root.
    root = out.empty();
    return 0;
}

}  // namespace

// Resolves the path and keeps the descriptor of the directory that holds its last component.
uint16_t walk(const fs::path& drive_c, const std::string& cwd, const std::string& path,
              Resolved& out, Fd& parent_fd) {
    // Every directory on the way is opened with O_DIRECTORY and O_NOFOLLOW relative to the one
    // before, so a file or symlink in the middle ends the walk with path not found.
    out = Resolved{};
    std::vector<std::string> parts;
    bool root = false;
    if (uint16_t e = split_path(cwd, path, parts, root)) return e;
    // The drive folder itself is opened without following links, so a folder given as a symlink
    // cannot be used.
    Fd dir(::open(drive_c.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dir.fd < 0) return DOS_E_PATH_NOT_FOUND;
    if (root) {
        out.root = out.exists = out.is_dir = true;
        parent_fd = std::move(dir);
        return 0;
    }
    std::string parent;
    // All components but the last must be existing directories; `parent` collects their names as
    // the folder spells them.
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        std::string real;
        if (!find_entry(dir.fd, parts[i], real)) return DOS_E_PATH_NOT_FOUND;
        Fd next(::openat(dir.fd, real.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.fd < 0) return DOS_E_PATH_NOT_FOUND;   // not a directory, or a link
        dir = std::move(next);
        if (!parent.empty()) parent += '\\';
        parent += real;
    }
    out.parent = parent;
    const std::string& last = parts.back();
    // The device check applies only to the last component and only after its directories resolved,
    // so "X\NUL" needs X to exist; NUL and CON exist in every directory without an entry.
    if (int device = device_of(last)) {
        out.name = last;
        out.exists = true;
        out.device_nul = device == 1;
        out.device_con = device == 2;
        parent_fd = std::move(dir);
        return 0;
    }
    std::string real;
    // When no entry matches, `exists` stays false but parent_fd still holds the directory, so
    // callers can create the entry there.
    if (find_entry(dir.fd, last, real)) {
        struct stat st{};
        if (::fstatat(dir.fd, real.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            out.exists = true;
            out.name = real;
            out.is_dir = S_ISDIR(st.st_mode);
            // The stat does not follow links, so a symlink counts as special, like FIFOs, sockets
            // and devices.
            out.special = !S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode);
            // Read-only means no write bit for anyone; whether this process may actually write is
            // not checked here.
            out.read_only = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
        }
    }
    // A missing entry keeps the normalised, upper-case typed name, which is the name a create will
    // use.
    if (!out.exists) out.name = last;
    parent_fd = std::move(dir);
    return 0;
}

// Reads errno of the failing call, so it must be called before anything else can change errno;
// every unlisted error becomes access denied.
uint16_t errno_code() {
    switch (errno) {
        case ENOENT: return DOS_E_FILE_NOT_FOUND;
        case ENOTDIR: return DOS_E_PATH_NOT_FOUND;
        case EMFILE:
        case ENFILE: return DOS_E_TOO_MANY_FILES;
        default: return DOS_E_ACCESS_DENIED;
    }
}

// Accepts both separators and skips empty, "." and ".." parts, so only the names are checked, not
// the path's structure; any drive letter is stripped without checking it.
bool valid_names(const std::string& dos_path) {
    std::string s = dos_path;
    if (s.size() >= 2 && s[1] == ':') s.erase(0, 2);
    size_t at = 0;
    while (at <= s.size()) {
        size_t end = s.find_first_of("\\/", at);
        if (end == std::string::npos) end = s.size();
        std::string part = s.substr(at, end - at);
        at = end + 1;
        if (part.empty() || part == "." || part == "..") continue;
        if (!normalise_name(part)) return false;
    }
    return true;
}

// Touches no folder: components are only upper-cased. Example: cwd "Games" and "..\x.txt" give
// "C:\X.TXT"; cwd "Games" and "a" give "C:\GAMES\A".
uint16_t canonical_name(const std::string& cwd, const std::string& dos_path, std::string& out) {
    std::vector<std::string> parts;
    bool root = false;
    if (uint16_t e = split_path(cwd, dos_path, parts, root)) return e;
    out = "C:\\";
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out += '\\';
        for (char c : parts[i]) out += upper(c);
    }
    return 0;
}

// Each component must already be in normal form apart from case: "games" passes, "longfilename"
// fails because truncation changes its length, and an empty part, "." or ".." fails.
bool valid_directory(const std::string& dir) {
    if (dir.empty()) return true;
    size_t at = 0;
    while (at <= dir.size()) {
        size_t end = dir.find('\\', at);
        if (end == std::string::npos) end = dir.size();
        std::string part = dir.substr(at, end - at);
        at = end + 1;
        std::string normal = part;
        if (!normalise_name(normal) || normal.size() != part.size() || !same_name(part, normal.c_str()))
            return false;
    }
    return true;
}

// Without a drive or leading backslash; change_directory stores exactly this as the new cwd.
std::string Resolved::dos_path() const {
    if (root) return "";
    return parent.empty() ? name : parent + "\\" + name;
}

// Resolves only; the directory descriptor walk keeps is discarded with the local Fd.
uint16_t resolve(const fs::path& drive_c, const std::string& cwd, const std::string& dos_path,
                 Resolved& out) {
    Fd parent;
    return walk(drive_c, cwd, dos_path, out, parent);
}

// Joins the components with no DOS checks or link checks, so it relies on `dir` already being a
// checked directory such as the current one.
fs::path host_path(const fs::path& drive_c, const std::string& dir) {
    fs::path p = drive_c;
    size_t at = 0;
    while (!dir.empty() && at <= dir.size()) {
        size_t end = dir.find('\\', at);
        if (end == std::string::npos) end = dir.size();
        p /= dir.substr(at, end - at);
        at = end + 1;
    }
    return p;
}

// On any error, and when the path is not an existing directory, cwd stays as it was; on success it
// takes the folder's spelling of the path.
uint16_t change_directory(const fs::path& drive_c, std::string& cwd, const std::string& dos_path) {
    Resolved r;
    if (uint16_t e = resolve(drive_c, cwd, dos_path, r)) return e;
    if (!r.exists || !r.is_dir) return DOS_E_PATH_NOT_FOUND;
    cwd = r.dos_path();
    return 0;
}

// DOS attribute bits: 0x10 directory, 0x20 archive, 0x01 read-only; a read-only file gives 0x21,
// and NUL or CON give 0.
uint16_t file_attributes(const fs::path& drive_c, const std::string& cwd,
                         const std::string& dos_path, uint16_t& attributes) {
    Resolved r;
    if (uint16_t e = resolve(drive_c, cwd, dos_path, r)) return e;
    if (!r.exists || r.special) return DOS_E_FILE_NOT_FOUND;
    if (r.device_nul || r.device_con) {
        attributes = 0;
        return 0;
    }
    attributes = r.is_dir ? 0x10 : 0x20;
    if (r.read_only) attributes |= 0x01;
    return 0;
}

uint16_t list_directory(const fs::path& drive_c, const std::string& cwd, const std::string& dos_dir,
                        Listing& out) {
    out = Listing{};
    Resolved r;
    Fd parent;
    if (uint16_t e = walk(drive_c, cwd, dos_dir, r, parent)) return e;
    if (!r.exists || !r.is_dir) return DOS_E_PATH_NOT_FOUND;
    Fd dir;
    // For the root, walk's descriptor is the folder itself; otherwise the directory is opened
    // relative to its parent, again without following links.
    if (r.root) {
        dir = std::move(parent);
    } else {
        dir = Fd(::openat(parent.fd, r.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (dir.fd < 0) return DOS_E_PATH_NOT_FOUND;
    }
    struct stat self{};
    if (::fstat(dir.fd, &self) == 0) out.mtime = self.st_mtime;
    out.path = r.dos_path();
    // Duplicated and rewound for the same reasons as in find_entry.
    int d = ::dup(dir.fd);
    if (d < 0) return DOS_E_TOO_MANY_FILES;
    DIR* stream = ::fdopendir(d);
    if (!stream) {
        ::close(d);
        return DOS_E_ACCESS_DENIED;
    }
    ::rewinddir(stream);
    while (dirent* e = ::readdir(stream)) {
        std::string name = e->d_name;
        // Dot names are hidden. A name ending in a dot would be trimmed by normalise_name ("FOO."
        // to "FOO"), which find_entry would never match back to this entry.
        if (name[0] == '.' || name.back() == '.') continue;
        std::string checked = name;
        // Names that are not DOS names, or that are device names, are left out; kept names stay as
        // the folder spells them.
        if (!normalise_name(checked) || device_of(name)) continue;   // no DOS path reaches it
        struct stat st{};
        // Stats without following links and keeps only plain files and directories, the same ones
        // walk would open.
        if (::fstatat(dir.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) continue;
        DirEntry entry;
        entry.name = name;
        entry.is_dir = S_ISDIR(st.st_mode);
        entry.read_only = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
        entry.size = entry.is_dir ? 0 : static_cast<uint64_t>(st.st_size);
        entry.mtime = st.st_mtime;
        out.entries.push_back(std::move(entry));
    }
    ::closedir(stream);
    auto key = [](const std::string& s) {
        std::string k = s;
        for (char& c : k) c = upper(c);
        return k;
    };
    // The upper-case key orders case-insensitively; ties fall back to the raw bytes, so "B" sorts
    // before "b" and the order is fixed.
    std::sort(out.entries.begin(), out.entries.end(), [&](const DirEntry& a, const DirEntry& b) {
        std::string ka = key(a.name), kb = key(b.name);
        return ka != kb ? ka < kb : a.name < b.name;
    });
    return 0;
}

// Refuses the root and any existing entry, devices included. The 0777 mode is reduced by the
// process umask, and an entry that appears before mkdirat also maps to access denied.
uint16_t make_directory(const fs::path& drive_c, const std::string& cwd, const std::string& dos_path) {
    Resolved r;
    Fd dir;
    if (uint16_t e = walk(drive_c, cwd, dos_path, r, dir)) return e;
    if (r.exists || r.root) return DOS_E_ACCESS_DENIED;
    if (::mkdirat(dir.fd, r.name.c_str(), 0777) != 0) return errno == EEXIST ? uint16_t{DOS_E_ACCESS_DENIED} : errno_code();
    return 0;
}

// A directory with anything in it makes unlinkat fail, which maps to access denied.
uint16_t remove_directory(const fs::path& drive_c, const std::string& cwd, const std::string& dos_path) {
    Resolved r;
    Fd dir;
    if (uint16_t e = walk(drive_c, cwd, dos_path, r, dir)) return e;
    if (r.root || r.device_nul || r.device_con) return DOS_E_ACCESS_DENIED;
    if (!r.exists || !r.is_dir) return DOS_E_PATH_NOT_FOUND;
    if (::unlinkat(dir.fd, r.name.c_str(), AT_REMOVEDIR) != 0)
        return errno == ENOENT ? DOS_E_PATH_NOT_FOUND : DOS_E_ACCESS_DENIED;
    return 0;
}

// Only a plain file can be renamed; the target may be in another directory of the drive but not
// the root or a device.
uint16_t rename_file(const fs::path& drive_c, const std::string& cwd, const std::string& from,
                     const std::string& to) {
    Resolved a, b;
    Fd dir_a, dir_b;
    if (uint16_t e = walk(drive_c, cwd, from, a, dir_a)) return e;
    if (!a.exists) return DOS_E_FILE_NOT_FOUND;
    if (a.is_dir || a.special || a.root || a.device_nul || a.device_con) return DOS_E_ACCESS_DENIED;
    if (uint16_t e = walk(drive_c, cwd, to, b, dir_b)) return e;
    if (b.root || b.device_nul || b.device_con) return DOS_E_ACCESS_DENIED;
    // b.name is the existing entry found case-insensitively, so renaming "foo.txt" to "FOO.TXT"
    // finds the same entry and succeeds with nothing changed, keeping the old spelling.
    bool same_entry = b.exists && a.parent == b.parent && a.name == b.name;
    if (b.exists && !same_entry) return DOS_E_ACCESS_DENIED;
    if (same_entry) return 0;   // a name that differs only in case names the same file
    // RENAME_NOREPLACE makes the kernel refuse an entry of the new name that appeared after the
    // check above; EINVAL or ENOSYS means it cannot, and a plain rename follows.
    if (::renameat2(dir_a.fd, a.name.c_str(), dir_b.fd, b.name.c_str(), RENAME_NOREPLACE) != 0) {
        if (errno == EEXIST) return DOS_E_ACCESS_DENIED;
        if (errno != EINVAL && errno != ENOSYS) return errno_code();
        // A folder that cannot refuse to replace: the check above has to do.
        if (::renameat(dir_a.fd, a.name.c_str(), dir_b.fd, b.name.c_str()) != 0) return errno_code();
    }
    return 0;
}

// Space available to an unprivileged process (f_bavail × f_frsize), 0 when statvfs fails, capped
// at DRIVE_BYTES = 2147450880.
uint64_t free_bytes(const fs::path& drive_c) {
    struct statvfs st{};
    if (::statvfs(drive_c.c_str(), &st) != 0) return 0;
    uint64_t bytes = static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
    return std::min<uint64_t>(bytes, DRIVE_BYTES);
}

}  // namespace sim::drive
