// The configuration block of an OGXMODE.EXE on the host.
#include "tools/ogxsim/program_config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "config/config.h"
#include "platform/host/platform_host.h"
#include "platform/host/program_loader.h"
#include "sim/store/mz_header.h"
#include "hw/crtc.h"
#include "records/resident_data.h"
#include "sim/machine/machine.h"
#include "timing/apply.h"
#include "timing/tables.h"

namespace tools {
namespace fs = std::filesystem;

// Returns a copy of the bytes at block_at. Changes reach the file image only through set_block.
ConfigBlock ProgramFile::block() const {
    ConfigBlock b;
    std::memcpy(&b, bytes.data() + block_at, sizeof b);
    return b;
}

void ProgramFile::set_block(const ConfigBlock& b) { std::memcpy(bytes.data() + block_at, &b, sizeof b); }

// On any failure, file is left as it was and error says why. The block offset is the MZ header
// size, read in 16-byte paragraphs from offset 8, plus RESIDENT_HEAD_SIZE: a header of 0x20
// paragraphs puts it at 512 + RESIDENT_HEAD_SIZE.
bool read_program_file(const fs::path& path, ProgramFile& file, std::string& error) {
    std::vector<uint8_t> data;
    if (!host::read_program_file(path, data, error)) return false;
    uint8_t part[host::RESIDENT_FILE_PART];
    if (!host::extract_resident_part(data, part, error)) {
        error = path.string() + ": not an OGXMODE.EXE: " + error;
        return false;
    }
    // The load image must open with the same timing register list that the resident data holds,
    // which places the block where block_at will point.
    if (std::memcmp(part, resident.timing_register_list, sizeof resident.timing_register_list) != 0) {
        error = path.string() + ": not an OGXMODE.EXE: its load image does not begin with the resident part "
                                "(no timing register list where the configuration block is headed)";
        return false;
    }
    file.path = path;
    file.block_at = static_cast<size_t>(sim::word_at(data.data() + 0x08)) * 16 + RESIDENT_HEAD_SIZE;   // after the header
    file.bytes = std::move(data);
    return true;
}

// A block equal to a freshly made one is New and skips the other checks. Otherwise the checksum
// byte must make the covered bytes sum to zero modulo 256: a sum of 37h calls for C9h.
BlockCheck check_block(const ConfigBlock& block) {
    BlockCheck check;
    ConfigBlock fresh;
    config_new_block(fresh);
    if (std::memcmp(&fresh, &block, sizeof block) == 0) {
        check.state = BlockState::New;
        return check;
    }
    uint8_t sum = 0;
    for (uint16_t i = 0; i < CONFIG_CHECKSUM_SPAN; ++i) sum = static_cast<uint8_t>(sum + block.bytes()[i]);
    const uint8_t want = static_cast<uint8_t>(0 - sum);
    char line[128];
    if (block.checksum != want) {
        snprintf(line, sizeof line, "checksum %02Xh, the contents call for %02Xh", block.checksum, want);
        check.faults.push_back(line);
    }
    // REPORT_ALL_MONITOR itself is accepted; only larger numbers are faults.
    if (block.monitor_index > REPORT_ALL_MONITOR) {
        snprintf(line, sizeof line, "monitor number %u names no monitor", block.monitor_index);
        check.faults.push_back(line);
    }
    // The state becomes Damaged only when a fault was found; otherwise it keeps the BlockCheck
    // default.
    if (!check.faults.empty()) check.state = BlockState::Damaged;
    return check;
}

// ---- The program's routines on a scratch board ------------------------------------------------

namespace {

// One static machine serves every caller and is reset to the board's memory and DAC on each call.
// A later call therefore discards the state that an earlier caller's reference still points at.
sim::Machine& scratch_machine(const Board& board) {
    static sim::Machine machine;
    sim::BoardConfig config;
    config.memory_mb = board.memory_mb;
    config.dac_type = board.dac_type;
    machine.reset(config);
    machine.host = nullptr;
    return machine;
}

}  // namespace

// Binds the scratch machine so that the program's routines act on it, then loads the given block
// as the program's configuration; the destructor unbinds. Every session shares the one scratch
// machine and binding, so sessions do not nest. entry_timing resets and unbinds that machine, so
// it belongs outside a session.
CoreSession::CoreSession(const Board& board, const ConfigBlock& block) {
    host::bind(&scratch_machine(board));
    config_block() = block;
    memory_mb_ = board.memory_mb;
}

CoreSession::~CoreSession() { host::bind(nullptr); }

bool CoreSession::repair() { return repair_configuration(); }

void CoreSession::choose_monitor(uint8_t monitor) {
    config_block().monitor_index = monitor;
    // The monitor's timing class is applied after the index is stored, so the mode timings follow
    // the new monitor.
    apply_timing_class(monitor_record(monitor).timing_class);
}

void CoreSession::set_colour(bool colour) {
    uint8_t& flags = config_block().config_flags;
    flags = static_cast<uint8_t>(colour ? flags | CONFIG_COLOUR : flags & ~CONFIG_COLOUR);
}

void CoreSession::choose_timing(uint8_t mode, uint8_t choice) {
    select_entry(mode);
    // set_entry_choice acts on the entry that select_entry picked, so the selection comes first. A
    // choice equal to the current refresh index is left alone.
    if (choice != working_set.refresh_index) set_entry_choice(choice);
}

void CoreSession::set_polarity(uint8_t mode, uint8_t polarity) {
    select_entry(mode);
    apply_polarity(polarity);
}

void CoreSession::clear_custom(uint8_t mode) {
    // Only the custom-registers flag is cleared, so entry_timing stops writing that entry's stored
    // registers.
    timing_entry(mode).flags &= static_cast<uint8_t>(~ENTRY_CUSTOM_REGISTERS);
}

ConfigBlock CoreSession::finish() {
    ConfigBlock& block = config_block();
    // The low three bits of the memory size replace the CONFIG_MEMORY_MASK bits at bits 4-6, so 2
    // MB gives 20h. The checksum is updated afterwards so that it covers the final flags.
    block.config_flags =
        static_cast<uint8_t>((block.config_flags & ~CONFIG_MEMORY_MASK) | ((memory_mb_ & 0x07) << 4));
    verify_and_update_checksum();
    return block;
}

// Works on a freshly reset scratch machine. The refresh code is set before the set-mode call so
// the BIOS sets that timing, and custom registers are written only once the mode was set. Returns
// false, leaving out untouched, for modes past MODE_COUNT, modes without a set-mode call, and
// modes the board will not set.
bool entry_timing(const Board& board, uint8_t mode, const TimingEntry& entry, ModeTiming& out) {
    if (mode >= MODE_COUNT || display_modes[mode].set_ax == 0) return false;
    sim::Machine& machine = scratch_machine(board);
    host::bind(&machine);
    set_refresh_code(entry.refresh_code);
    sim::Regs r;
    r.ax = display_modes[mode].set_ax;
    r.bx = display_modes[mode].set_bx;
    machine.int10(r);
    const bool set = machine.vga.mode.mode_index == mode;
    if (set && entry.custom_registers()) write_timing_registers(entry);
    host::bind(nullptr);
    if (!set) return false;
    out.raster = sim::crt_raster(machine.vga);
    const sim::DisplayMode& d = machine.vga.mode;
    out.double_scan = d.double_scan != 0;
    out.width = d.width;
    out.height = d.height;
    switch (d.kind) {
        case sim::ModeKind::Planar: out.bits_per_pixel = 4; break;
        case sim::ModeKind::Packed15: out.bits_per_pixel = 15; break;
        case sim::ModeKind::Packed16: out.bits_per_pixel = 16; break;
        case sim::ModeKind::Packed32: out.bits_per_pixel = 32; break;
        default: out.bits_per_pixel = 8; break;
    }
    return true;
}

// Reads the leading number as kHz, then the number after the first 'z' that follows it as Hz:
// "37.9KHz 60Hz" gives 37.9 and 60. Without a 'z', hz is 0.
void choice_figures(const char* label, double& khz, double& hz) {
    char* end = nullptr;
    khz = std::strtod(label, &end);
    const char* rest = std::strchr(end, 'z');   // past "KHz" (or "Khz")
    hz = rest ? std::strtod(rest + 1, nullptr) : 0;
}

// ---- Names --------------------------------------------------------------------------------------

namespace {

std::string upper(const std::string& s) {
    std::string u;
    for (char c : s) u += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

bool all_digits(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

}  // namespace

// Width, height and colour text are joined by 'x', such as 640x480x256 for width 640, height 480
// and colours "256".
std::string mode_text(uint8_t mode) {
    const DisplayMode& d = display_modes[mode];
    return std::to_string(d.width) + "x" + std::to_string(d.height) + "x" + d.colours;
}

// One or two digits are a list position and give -1 when past the list, with no hexadecimal
// reading, so "69" can fail where "69h" is looked up. Otherwise the name is matched ignoring case.
// Last, the text is read as up to four hex digits with an optional 0x prefix or h suffix.
int mode_from_text(const std::string& text) {
    if (all_digits(text) && text.size() <= 2) {
        const int index = std::atoi(text.c_str());
        return index < SELECTABLE_MODE_COUNT ? index : -1;
    }
    const std::string u = upper(text);
    for (uint8_t m = 0; m < SELECTABLE_MODE_COUNT; ++m)
        if (u == upper(mode_text(m))) return m;
    std::string hex = u;
    if (hex.size() > 2 && hex.compare(0, 2, "0X") == 0) hex = hex.substr(2);
    else if (hex.size() > 1 && hex.back() == 'H') hex.pop_back();
    if (hex.empty() || hex.size() > 4 || hex.find_first_not_of("0123456789ABCDEF") != std::string::npos) return -1;
    return mode_for_bios_number(static_cast<uint16_t>(std::strtoul(hex.c_str(), nullptr, 16)));
}

std::string monitor_name(uint8_t monitor) {
    // REPORT_ALL_MONITOR is checked before the range test, so it gets its report name.
    if (monitor == REPORT_ALL_MONITOR) return monitor_report_name[REPORT_ALL_MONITOR];
    if (monitor >= MONITOR_COUNT) return "unknown";
    // Skips the label's first two characters; trailing spaces are trimmed next.
    std::string name(monitor_database[monitor].label + 2);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

// All-digit text must have at most two digits and be below MONITOR_COUNT. Otherwise an exact name
// wins at once; failing that, the only name holding the text as a space-separated word wins, then
// the only name containing it anywhere. Every word match is also a substring match, so two names
// holding the word give the "more than one" error.
int monitor_from_text(const std::string& text, std::string& error) {
    if (all_digits(text)) {
        const int n = std::atoi(text.c_str());
        if (text.size() <= 2 && n < MONITOR_COUNT) return n;
        error = "monitor numbers go from 0 to " + std::to_string(MONITOR_COUNT - 1) + ", not " + text;
        return -1;
    }
    // The whole name, else one word of a single name ("5FG"), else a part of a single name.
    const std::string u = upper(text);
    int found = -1, matches = 0, word_found = -1, word_matches = 0;
    for (uint8_t m = 0; m < MONITOR_COUNT; ++m) {
        const std::string name = upper(monitor_name(m));
        if (name == u) return m;
        if (u.empty()) continue;
        if (name.find(u) != std::string::npos) {
            found = m;
            ++matches;
        }
        if ((" " + name + " ").find(" " + u + " ") != std::string::npos) {
            word_found = m;
            ++word_matches;
        }
    }
    if (word_matches == 1) return word_found;
    if (matches == 1) return found;
    error = matches ? "'" + text + "' names more than one monitor" : "no monitor is called '" + text + "'";
    error += " (ogxsim config --monitors lists them)";
    return -1;
}

// ---- Replacing the file -------------------------------------------------------------------------

namespace {

// Loops over partial writes and retries after EINTR. An error or a zero-byte write gives false.
bool write_whole(int fd, const uint8_t* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Writes the bytes to a new file in the target's directory and renames it over the target.
bool atomic_write(const fs::path& path, const std::vector<uint8_t>& bytes, mode_t mode, std::string& error) {
    // The temporary file goes in the target's directory so that the rename stays on one file
    // system and replaces the target in one step.
    const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
    std::string temp = (dir / ("." + path.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        error = "cannot create a temporary file in " + dir.string() + ": " + std::strerror(errno);
        return false;
    }
    // The permissions are set and the data synced before the rename, so the renamed file is
    // complete and keeps the mode. errno is saved before close so that a close error does not
    // replace it.
    bool ok = ::fchmod(fd, mode) == 0 && write_whole(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    const int saved_errno = errno;
    ok = ::close(fd) == 0 && ok;
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) ok = false;
    // On failure the temporary file is removed and the target is unchanged.
    if (!ok) {
        error = "cannot write " + path.string() + ": " + std::strerror(saved_errno ? saved_errno : errno);
        ::unlink(temp.c_str());
        return false;
    }
    // Syncing the directory makes the rename itself durable. A failure to open or sync the
    // directory is ignored.
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

}  // namespace

// Matches the case of the extension's last letter: app.exe gives app.bak and OGXMODE.EXE gives
// OGXMODE.BAK. A path with no extension gives .BAK.
fs::path backup_path(const fs::path& path) {
    const std::string ext = path.extension().string();
    const bool lower = !ext.empty() && std::islower(static_cast<unsigned char>(ext.back()));
    fs::path b = path;
    b.replace_extension(lower ? ".bak" : ".BAK");
    return b;
}

// Both files get the current permission bits, or 0644 when stat fails. The old contents go to the
// backup first, so when that write fails the target is never touched.
bool replace_file(const fs::path& path, const std::vector<uint8_t>& bytes, const fs::path& backup,
                  std::string& error) {
    std::vector<uint8_t> old;
    struct stat st{};
    if (!host::read_program_file(path, old, error)) return false;
    const mode_t mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    if (!atomic_write(backup, old, mode, error)) return false;
    return atomic_write(path, bytes, mode, error);
}

}  // namespace tools
