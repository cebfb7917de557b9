// The machine directory: the state file, the drive folder and the lock.
//
// State file layout (little-endian):
//   magic "OGXSTATE", u32 format version
//   board configuration (6 bytes), interrupt flag (1 byte)
//   u32 size of the register files, the register files as they stand
//   DOS: u32 length + current directory, u32 count + (u32 length + name, u32 length + value)...,
//        u16 program PSP, u8 program running
//   memory: u32 size, u32 page count, (u32 page index, 4096 bytes)...   all-zero pages left out
//   video memory: the same
//   u32 CRC-32C of everything before it
// It is replaced atomically: written to state.tmp, synced, renamed over state.
#include "sim/store/store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <memory>
#include <type_traits>

#include "sim/store/checksum.h"
#include "sim/machine/cpu.h"
#include "sim/dos/dos.h"
#include "sim/dos/drive.h"

namespace fs = std::filesystem;

namespace sim {
namespace {

static_assert(std::is_trivially_copyable_v<Vga>, "the register files are stored as raw bytes");

constexpr char MAGIC[8] = {'O', 'G', 'X', 'S', 'T', 'A', 'T', 'E'};
constexpr uint32_t FORMAT_VERSION = 2;
constexpr size_t PAGE = 4096;
constexpr size_t MAX_STRING = 1 << 16;

std::string reset_hint(const fs::path& dir) {
    return "; reset the machine with: ogxsim init --force --machine " + dir.string();
}

// A machine directory holds plain files and one plain folder; a symbolic link in it (to a file
// elsewhere, say) is never opened, written through or replaced: the run is refused instead.
void refuse_link(const fs::path& entry) {
    struct stat st{};
    if (::lstat(entry.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        throw StoreError(entry.string() + " is a symbolic link, which a machine directory never holds; "
                         "remove it (nothing was read or written through it)");
}

// Builds the state file's bytes. Given the bytes last stored, it first only compares: the output is
// built (from the common prefix on) at the first difference, so a run that changed nothing costs
// no copy of the state.
class Writer {
public:
    Writer() = default;
    Writer(const char* reference, size_t length) : ref_(reference), ref_len_(length), comparing_(true) {}

    void bytes(const void* p, size_t n) {
        const char* c = static_cast<const char*>(p);
        if (comparing_) {
            if (pos_ + n <= ref_len_ && std::memcmp(ref_ + pos_, c, n) == 0) {
                pos_ += n;
                return;
            }
            comparing_ = false;
            out.reserve(256 * 1024);
            out.assign(ref_, pos_);
        }
        out.append(c, n);
    }
    void u8(uint8_t v) { bytes(&v, 1); }
    void u16(uint16_t v) {
        const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
        bytes(b, 2);
    }
    void u32(uint32_t v) {
        const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                              static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
        bytes(b, 4);
    }
    void str(const std::string& s) {
        u32(static_cast<uint32_t>(s.size()));
        bytes(s.data(), s.size());
    }
    // True when everything written so far equals the whole reference.
    bool unchanged() const { return comparing_ && pos_ == ref_len_; }
    // The bytes written (only meaningful when they differ from the reference).
    std::string take() {
        if (comparing_) out.assign(ref_, pos_);
        return std::move(out);
    }

private:
    std::string out;
    const char* ref_ = nullptr;
    size_t ref_len_ = 0;
    size_t pos_ = 0;
    bool comparing_ = false;
};

class Reader {
public:
    Reader(const char* data, size_t size) : p_(data), left_(size) {}
    bool bytes(void* out, size_t n) {
        if (n > left_) return false;
        std::memcpy(out, p_, n);
        p_ += n;
        left_ -= n;
        return true;
    }
    const char* take(size_t n) {
        if (n > left_) return nullptr;
        const char* at = p_;
        p_ += n;
        left_ -= n;
        return at;
    }
    bool u8(uint8_t& v) { return bytes(&v, 1); }
    bool u16(uint16_t& v) {
        uint8_t b[2];
        if (!bytes(b, 2)) return false;
        v = static_cast<uint16_t>(b[0] | (b[1] << 8));
        return true;
    }
    bool u32(uint32_t& v) {
        uint16_t lo, hi;
        if (!u16(lo) || !u16(hi)) return false;
        v = lo | (static_cast<uint32_t>(hi) << 16);
        return true;
    }
    bool str(std::string& s) {
        uint32_t n;
        if (!u32(n) || n > MAX_STRING) return false;
        const char* at = take(n);
        if (!at) return false;
        s.assign(at, n);
        return true;
    }
    size_t left() const { return left_; }

private:
    const char* p_;
    size_t left_;
};

bool page_is_zero(const uint8_t* p) {
    // Eight independent lanes so that the loop runs at memory speed.
    uint64_t lane[8] = {};
    for (size_t i = 0; i < PAGE; i += 64) {
        for (size_t k = 0; k < 8; ++k) {
            uint64_t w;
            std::memcpy(&w, p + i + 8 * k, 8);
            lane[k] |= w;
        }
    }
    uint64_t acc = 0;
    for (uint64_t v : lane) acc |= v;
    return acc == 0;
}

void write_pages(Writer& w, const ZeroBuffer& mem) {
    // Pages the machine never touched are zero; looking at them would only fault them in.
    std::vector<unsigned char> resident;
    resident_pages(mem, resident);
    const size_t system_page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    std::vector<uint32_t> used;
    for (size_t page = 0; page * PAGE < mem.size(); ++page) {
        bool maybe_used = false;
        for (size_t at = page * PAGE; at < (page + 1) * PAGE && !maybe_used; at += system_page)
            maybe_used = resident[at / system_page] != 0;
        if (maybe_used && !page_is_zero(mem.data() + page * PAGE)) used.push_back(static_cast<uint32_t>(page));
    }
    w.u32(static_cast<uint32_t>(mem.size()));
    w.u32(static_cast<uint32_t>(used.size()));
    for (uint32_t page : used) {
        w.u32(page);
        w.bytes(mem.data() + static_cast<size_t>(page) * PAGE, PAGE);
    }
}

// The stored pages of one memory, checked but not yet copied.
struct Pages {
    size_t size = 0;
    std::vector<std::pair<uint32_t, const char*>> pages;   // ascending page index, 4 KB of data
};

bool read_pages(Reader& r, Pages& out, size_t expected_size) {
    uint32_t size, count;
    if (!r.u32(size) || size != expected_size || size % PAGE != 0 || !r.u32(count)) return false;
    if (count > size / PAGE) return false;
    out.size = size;
    out.pages.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t page;
        if (!r.u32(page) || static_cast<size_t>(page) * PAGE >= size) return false;
        if (i > 0 && page <= out.pages.back().first) return false;
        const char* at = r.take(PAGE);
        if (!at) return false;
        out.pages.emplace_back(page, at);
    }
    return true;
}

// Whether no page of the buffer was ever written (so that it is all zeros).
bool untouched(const ZeroBuffer& mem) {
    std::vector<unsigned char> resident;
    resident_pages(mem, resident);
    return std::find(resident.begin(), resident.end(), 1) == resident.end();
}

// Gives the memory the stored pages, on zero storage: only those pages are touched. The buffer of
// a machine just made is used as it is; another is replaced with fresh storage.
void install_pages(const Pages& in, ZeroBuffer& mem) {
    if (mem.size() != in.size || !untouched(mem)) {
        ZeroBuffer fresh(in.size);
        mem.swap(fresh);
    }
    for (const auto& [page, at] : in.pages) std::memcpy(mem.data() + static_cast<size_t>(page) * PAGE, at, PAGE);
}

// Writes the state file's bytes without their closing checksum.
void serialise_body(const Machine& m, Writer& w) {
    w.bytes(MAGIC, sizeof MAGIC);
    w.u32(FORMAT_VERSION);
    w.u8(static_cast<uint8_t>(m.board.bus));
    w.u8(m.board.memory_mb);
    w.u8(m.board.dac_type);
    w.u8(m.board.colour_display);
    w.u8(m.board.board_name_in_rom);
    w.u8(static_cast<uint8_t>(m.board.second_adapter));
    w.u8(m.interrupts_enabled);
    w.u32(sizeof(Vga));
    w.bytes(&m.vga, sizeof(Vga));
    w.str(m.dos.cwd);
    w.u32(static_cast<uint32_t>(m.dos.env.size()));
    for (const auto& [name, value] : m.dos.env) {
        w.str(name);
        w.str(value);
    }
    w.u16(m.dos.program_psp);
    w.u8(m.dos.program_running);
    write_pages(w, m.memory);
    write_pages(w, m.vram);
}

void append_checksum(std::string& bytes) {
    uint32_t crc = crc32c(bytes.data(), bytes.size());
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(crc >> (8 * i)));
}

// A checksum only proves that the bytes are the ones written; a file edited and summed again can
// still hold what no run could have left. Returns the first such field, or an empty text.
std::string impossible_field(const Vga& v, const Dos& dos) {
    const DisplayMode& d = v.mode;
    static constexpr uint8_t PACKED_BYTES[] = {1, 2, 2, 4};   // Packed8, Packed15, Packed16, Packed32
    if (d.kind > ModeKind::Packed32) return "display mode kind";
    if (d.kind >= ModeKind::Packed8 &&
        d.bytes_per_pixel != PACKED_BYTES[static_cast<int>(d.kind) - static_cast<int>(ModeKind::Packed8)])
        return "bytes per pixel of the display mode";
    if (d.kind < ModeKind::Packed8 && d.bytes_per_pixel > 4) return "bytes per pixel of the display mode";
    if (d.bank_shift > 16) return "bank size of the display mode";
    if (d.char_height > 32) return "character height of the display mode";
    if (d.kind == ModeKind::Text && (d.columns == 0 || d.rows == 0)) return "text size of the display mode";
    if (d.double_scan > 1) return "double scan of the display mode";
    if (v.dac_component > 2) return "DAC component";
    if (v.clock.falling_data < -1 || v.clock.falling_data > 1) return "clock synthesizer state";
    if (v.second.active > 1) return "second adapter state";
    if (!drive::valid_directory(dos.cwd)) return "current directory";
    size_t environment = 1;
    for (const auto& [name, value] : dos.env) {
        if (name.empty() || name.find_first_of(std::string("=\0", 2)) != std::string::npos ||
            value.find('\0') != std::string::npos)
            return "environment";
        environment += name.size() + value.size() + 2;
    }
    if (environment > dos_environment_capacity()) return "environment size";
    if (dos.program_psp >= 0xA000) return "program segment";
    return "";
}

// Fills the machine from the bytes: everything is checked before anything is changed.
// Returns an empty text, or the reason the bytes are refused.
std::string deserialise(const char* data, size_t size, Machine& m) {
    if (size < sizeof MAGIC + 8) return "is truncated";
    if (std::memcmp(data, MAGIC, sizeof MAGIC) != 0) return "is not a machine state file";
    Reader r(data + sizeof MAGIC, size - sizeof MAGIC);
    uint32_t version;
    r.u32(version);
    if (version != FORMAT_VERSION)
        return "has format version " + std::to_string(version) + ", this build reads version " +
               std::to_string(FORMAT_VERSION);
    // The fixed fields alone: a shorter file lost its end (a checksum cannot tell that apart).
    constexpr size_t SMALLEST = sizeof MAGIC + 4 + 7 + 4 + sizeof(Vga) + 4 + 4 + 2 + 1 + 2 * 8 + 4;
    if (size < SMALLEST) return "is truncated";
    uint32_t stored_crc = 0;
    for (int i = 0; i < 4; ++i)
        stored_crc |= static_cast<uint32_t>(static_cast<uint8_t>(data[size - 4 + i])) << (8 * i);
    uint32_t crc = crc32c(data, size - 4);
    if (crc != stored_crc) return "is damaged (checksum mismatch)";
    Reader body(data + sizeof MAGIC + 4, size - sizeof MAGIC - 8);

    uint8_t b[7];
    if (!body.bytes(b, sizeof b)) return "is truncated";
    if (b[0] > 1 || (b[1] != 1 && b[1] != 2 && b[1] != 4) || b[2] > 5 || b[5] > 2)
        return "holds an unknown board configuration";
    BoardConfig board;
    board.bus = static_cast<Bus>(b[0]);
    board.memory_mb = b[1];
    board.dac_type = b[2];
    board.colour_display = b[3] != 0;
    board.board_name_in_rom = b[4] != 0;
    board.second_adapter = static_cast<SecondAdapter>(b[5]);
    uint32_t vga_size;
    if (!body.u32(vga_size)) return "is truncated";
    if (vga_size != sizeof(Vga)) return "was written by a build with other register files";
    const char* vga = body.take(sizeof(Vga));
    if (!vga) return "is truncated";
    Dos dos;
    uint32_t env_count;
    if (!body.str(dos.cwd) || !body.u32(env_count)) return "is truncated";
    if (env_count > 1024) return "is damaged (environment)";
    for (uint32_t i = 0; i < env_count; ++i) {
        std::string name, value;
        if (!body.str(name) || !body.str(value)) return "is truncated";
        dos.env.emplace_back(std::move(name), std::move(value));
    }
    uint8_t running;
    if (!body.u16(dos.program_psp) || !body.u8(running)) return "is truncated";
    dos.program_running = running != 0;
    auto fields = std::make_unique<Vga>();
    std::memcpy(static_cast<void*>(fields.get()), vga, sizeof(Vga));
    if (std::string problem = impossible_field(*fields, dos); !problem.empty())
        return "holds an impossible value (" + problem + ")";
    Pages memory, vram;
    if (!read_pages(body, memory, ADDRESS_SPACE)) return "is damaged (memory)";
    if (!read_pages(body, vram, static_cast<size_t>(board.memory_mb) << 20))
        return "is damaged (video memory)";
    if (body.left() != 0) return "is damaged (trailing bytes)";
    install_pages(memory, m.memory);
    install_pages(vram, m.vram);
    m.board = board;
    // Byte for byte, padding included, so that an unchanged machine stores the same bytes again.
    std::memcpy(static_cast<void*>(&m.vga), vga, sizeof(Vga));
    m.interrupts_enabled = b[6] != 0;
    m.dos = std::move(dos);
    m.keys.clear();
    return "";
}

bool write_all(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t k = ::write(fd, p, n);
        if (k < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += k;
        n -= static_cast<size_t>(k);
    }
    return true;
}

}  // namespace

fs::path default_machine_dir() {
    if (const char* d = std::getenv("OGXMODE_MACHINE"); d && *d) return fs::path(d);
    fs::path base;
    if (const char* x = std::getenv("XDG_STATE_HOME"); x && *x) {
        base = x;
    } else {
        const char* home = std::getenv("HOME");
        base = fs::path(home && *home ? home : ".") / ".local" / "state";
    }
    return base / "ogxmode" / "machine";
}

namespace {

// The length of the text in a lock file: a process id, blanks, a newline.
constexpr size_t LOCK_TEXT = 21;

// The process id written in a lock file; -1 when there is none to read.
long lock_holder(int fd) {
    char text[32] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    if (n <= 0) return -1;
    char* end = nullptr;
    const long pid = std::strtol(text, &end, 10);
    return pid > 0 && end != text ? pid : -1;
}

}  // namespace

std::string MachineDir::describe_process(long pid) {
    if (pid <= 0) return "another process";
    std::string name;
    if (FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/comm").c_str(), "r")) {
        char buf[64] = {};
        if (std::fgets(buf, sizeof buf, f)) name = buf;
        std::fclose(f);
        while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
    }
    return "process " + std::to_string(pid) + (name.empty() ? "" : " (" + name + ")");
}

MachineDir::MachineDir(fs::path dir, Access access) : dir_(std::move(dir)), access_(access) {
    const fs::path lock = dir_ / "lock";
    // The lock and the state are opened without following a link (a link is refused there), and
    // a save removes whatever is in the place of state.tmp first; the drive folder is looked at
    // here. Looking opens no lock to refuse, so it looks at that too.
    refuse_link(drive_c());
    if (access_ == Access::Look) refuse_link(lock);
    if (access_ == Access::Look) {
        // Looking changes nothing: no directory, no lock file; a held lock is only noted.
        const int fd = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
        if (fd >= 0) {
            struct stat st{};
            if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_SH | LOCK_NB) != 0 &&
                errno == EWOULDBLOCK)
                busy_pid_ = lock_holder(fd);
            ::close(fd);
        }
        return;
    }
    std::error_code ec;
    fs::create_directories(dir_, ec);
    if (ec) throw StoreError("cannot create the machine directory " + dir_.string() + ": " + ec.message());
    lock_fd_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW, 0644);
    if (lock_fd_ < 0 && errno == ELOOP) refuse_link(lock);
    if (lock_fd_ < 0)
        throw StoreError("cannot open the lock of the machine directory " + dir_.string() + ": " +
                         std::strerror(errno));
    struct stat st{};
    if (::fstat(lock_fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(lock_fd_);
        lock_fd_ = -1;
        throw StoreError("the lock of the machine directory " + dir_.string() + " is not a regular file" +
                         reset_hint(dir_));
    }
    // A run in progress is said at once: waiting would never end where the waiting run is the
    // holder's own child (a command from its shell).
    while (::flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        const int e = errno;
        const long holder = e == EWOULDBLOCK ? lock_holder(lock_fd_) : 0;
        ::close(lock_fd_);
        lock_fd_ = -1;
        if (e == EWOULDBLOCK)
            throw MachineBusy("the machine " + dir_.string() + " is in use by " + describe_process(holder) +
                              "; try again when it has ended");
        throw StoreError("cannot lock the machine directory " + dir_.string() + ": " + std::strerror(e));
    }
    // The pid in a field of fixed width, written over the last holder's: truncating the file
    // instead would free its block and make the file system write it back at close, a disk
    // round trip on every run.
    // A process id left there is a run that ended without letting go of the machine (a kill):
    // what it left half done on drive C: is cleared at load.
    unclean_end_ = lock_holder(lock_fd_) > 0;
    char pid[LOCK_TEXT + 1];
    std::snprintf(pid, sizeof pid, "%-*ld\n", static_cast<int>(LOCK_TEXT - 1), static_cast<long>(::getpid()));
    if (st.st_size > static_cast<off_t>(LOCK_TEXT)) (void)!::ftruncate(lock_fd_, 0);
    (void)!::pwrite(lock_fd_, pid, LOCK_TEXT, 0);
}

MachineDir::~MachineDir() {
    if (lock_fd_ < 0) return;
    // Let go: no process id in the lock tells the next run that this one ended in order.
    char blank[LOCK_TEXT + 1];
    std::snprintf(blank, sizeof blank, "%-*s\n", static_cast<int>(LOCK_TEXT - 1), "");
    (void)!::pwrite(lock_fd_, blank, LOCK_TEXT, 0);
    ::close(lock_fd_);
}

bool MachineDir::exists() const {
    struct stat st{};
    return ::lstat((dir_ / "state").c_str(), &st) == 0;
}

void MachineDir::create(const BoardConfig& config, Machine& machine) {
    machine.drive_c = drive_c();
    refuse_link(machine.drive_c);
    std::error_code ec;
    fs::create_directories(machine.drive_c, ec);
    if (ec) throw StoreError("cannot create the drive folder " + machine.drive_c.string() + ": " + ec.message());
    try {
        populate_drive(machine.drive_c);
    } catch (const std::exception& e) {
        throw StoreError(std::string("cannot write the drive's files: ") + e.what());
    }
    machine.reset(config);
    save(machine);
}

void MachineDir::load(Machine& machine) {
    fs::path file = dir_ / "state";
    // Non-blocking: a FIFO in the file's place is refused below, not waited on.
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
    if (fd < 0) {
        if (errno == ELOOP) refuse_link(file);
        if (errno == ENOENT)
            throw StoreError("no machine state in " + dir_.string() + reset_hint(dir_));
        throw StoreError("cannot read " + file.string() + ": " + std::strerror(errno) + reset_hint(dir_));
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > (64 << 20)) {
        ::close(fd);
        throw StoreError("cannot read " + file.string() + ": not a regular file of at most 64 MB" + reset_hint(dir_));
    }
    // Read, not mapped: another process may shorten the file while this run holds it (the lock
    // keeps only runs away), and a map of it would fault where the file ended.
    // Left uninitialised: the read fills it.
    const size_t size = static_cast<size_t>(st.st_size);
    std::unique_ptr<char[]> bytes(new char[size ? size : 1]);
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, bytes.get() + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    const int read_errno = errno;
    ::close(fd);
    if (got == 0)
        throw StoreError("cannot read " + file.string() + ": " +
                         (size == 0 ? std::string("the file is empty") : std::strerror(read_errno)) +
                         reset_hint(dir_));
    std::string problem = deserialise(bytes.get(), got, machine);
    if (!problem.empty()) throw StoreError("machine state " + file.string() + " " + problem + reset_hint(dir_));
    stored_ = std::move(bytes);
    stored_len_ = got - 4;   // the checksum aside: the reference a save compares against
    machine.drive_c = drive_c();
    if (access_ == Access::Use && unclean_end_) drive::remove_stale_copies(machine.drive_c);
    // The ROM is this build's: its native entries are written afresh, and a machine stored before
    // DOS and the BIOS had entries gets its vectors pointed at them.
    install_rom_services(machine, false, true);
    dos_start_program(machine);
}

void MachineDir::save(const Machine& machine) {
    if (access_ != Access::Use) throw std::logic_error("a machine opened to look at is not saved");
    // The bytes last loaded or saved, checksum aside.
    Writer w(stored_.get(), stored_len_);
    serialise_body(machine, w);
    // A run that left the machine as it found it (a report, a repeated command) writes nothing:
    // no disk traffic, and the file on disk stays the one that was read.
    if (stored_len_ != 0 && w.unchanged()) return;
    std::string body = w.take();
    std::string bytes = body;
    append_checksum(bytes);
    fs::path tmp = dir_ / "state.tmp";
    fs::path file = dir_ / "state";
    // A fresh file of our own: whatever is left in its place (a killed save, a FIFO) goes first.
    ::unlink(tmp.c_str());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) throw StoreError("cannot write " + tmp.string() + ": " + std::strerror(errno));
    bool good = write_all(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    int e = errno;
    good = (::close(fd) == 0) && good;
    if (!good || ::rename(tmp.c_str(), file.c_str()) != 0) {
        if (good) e = errno;
        ::unlink(tmp.c_str());
        throw StoreError("cannot write " + file.string() + ": " + std::strerror(e) +
                         " (the stored machine is unchanged)");
    }
    stored_.reset(new char[body.size()]);
    std::memcpy(stored_.get(), body.data(), body.size());
    stored_len_ = body.size();
}

}  // namespace sim
