// Loading the program file: the MZ header, the load image, the resident part.
#include "platform/host/program_loader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "records/resident_data.h"
#include "sim/store/mz_header.h"

namespace host {
namespace {

// The video hook as this build assembled it.
constexpr uint8_t OWN_HOOK_CODE[] = {
#include "hook_code.inc"
};
static_assert(sizeof OWN_HOOK_CODE == RESIDENT_HOOK_SIZE, "hook size");

}  // namespace

namespace {

// A program file of that header and size holds a whole resident part.
bool check_resident_part(const sim::MzHeader& header, size_t file_size, std::string& error) {
    // The program file is meant to be whole: a cut-short file is refused, not loaded as far as it goes.
    if (header.truncated) {
        error = sim::truncation_text(header, file_size);
        return false;
    }
    if (header.image_bytes() < RESIDENT_FILE_PART) {
        error = "load image too small (" + std::to_string(header.image_bytes()) +
                " bytes) to hold the configuration";
        return false;
    }
    return true;
}

// Opens the program file for reading: non-blocking, and only a regular file (a FIFO or a device in
// its place would otherwise hold the run for ever); a link is not followed, as it could lead out of
// the drive. -1 with a message naming the file.
int open_program_file(const std::filesystem::path& file, struct stat& st, std::string& error) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
    if (fd < 0) {
        error = file.string() + (errno == ELOOP ? ": a symbolic link, which is not followed"
                                                : ": cannot open the program file");
        return -1;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = file.string() + ": not a regular file";
        return -1;
    }
    return fd;
}

}  // namespace

bool extract_resident_part(const std::vector<uint8_t>& file, uint8_t* out, std::string& error) {
    sim::MzHeader header;
    if (!sim::read_mz_header(file.data(), file.size(), header, error)) return false;
    if (!check_resident_part(header, file.size(), error)) return false;
    std::memcpy(out, file.data() + header.header_bytes, RESIDENT_FILE_PART);
    return true;
}

bool read_program_file(const std::filesystem::path& file, std::vector<uint8_t>& data, std::string& error) {
    struct stat st{};
    const int fd = open_program_file(file, st, error);
    if (fd < 0) return false;
    data.assign(static_cast<size_t>(st.st_size), 0);
    size_t got = 0;
    while (got < data.size()) {
        const ssize_t n = ::read(fd, data.data() + got, data.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    if (got != data.size()) {
        error = file.string() + ": read error";
        return false;
    }
    return true;
}

namespace {

// Reads n bytes at the offset; false when the file ends before them or cannot be read.
bool read_at(int fd, uint8_t* out, size_t n, off_t offset) {
    size_t got = 0;
    while (got < n) {
        const ssize_t k = ::pread(fd, out + got, n - got, offset + static_cast<off_t>(got));
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        got += static_cast<size_t>(k);
    }
    return true;
}

// The resident part of the program file, read with the same checks as extract_resident_part but
// without reading the rest of the file: its header's fixed fields, then the part itself.
bool read_resident_part(const std::filesystem::path& file, uint8_t* out, std::string& error) {
    struct stat st{};
    const int fd = open_program_file(file, st, error);
    if (fd < 0) return false;
    const size_t size = static_cast<size_t>(st.st_size);
    uint8_t fields[sim::MZ_HEADER_FIELDS];
    const size_t field_bytes = std::min(size, sizeof fields);
    bool good = read_at(fd, fields, field_bytes, 0);
    sim::MzHeader header;
    // The header check looks at the fixed fields only; the size it is given is the file's.
    if (good && (!sim::read_mz_header(fields, size, header, error) ||
                 !check_resident_part(header, size, error))) {
        ::close(fd);
        error = file.string() + ": " + error;
        return false;
    }
    good = good && read_at(fd, out, RESIDENT_FILE_PART, header.header_bytes);
    ::close(fd);
    if (!good) error = file.string() + ": read error";
    return good;
}

}  // namespace

bool load_program(const std::filesystem::path& file, std::string& error, std::string* notice) {
    static_assert(offsetof(ResidentData, config) == RESIDENT_HEAD_SIZE, "resident head layout");
    static_assert(RESIDENT_CONFIG_PART == RESIDENT_HEAD_SIZE + sizeof(ConfigBlock), "configuration part");
    static_assert(RESIDENT_FILE_PART == sizeof(ResidentData), "resident part size");
    uint8_t part[RESIDENT_FILE_PART];
    if (!read_resident_part(file, part, error)) return false;
    if (std::memcmp(part + offsetof(ResidentData, hook_code), OWN_HOOK_CODE, sizeof OWN_HOOK_CODE) == 0) {
        std::memcpy(&resident, part, RESIDENT_FILE_PART);
    } else {
        std::memcpy(&resident, part, RESIDENT_CONFIG_PART);
        std::memcpy(resident.hook_code, OWN_HOOK_CODE, sizeof OWN_HOOK_CODE);
        if (notice)
            *notice = file.string() + " is not this build's program file (its video hook differs): only its "
                      "configuration is used. `ogxsim init --force` gives a machine the current file.";
    }
    return true;
}

bool configured_monitor(const std::filesystem::path& drive_c, uint8_t& monitor, std::string& error) {
    const std::filesystem::path file = program_file(drive_c);
    uint8_t part[RESIDENT_FILE_PART];
    if (!read_resident_part(file, part, error)) return false;
    monitor = part[RESIDENT_HEAD_SIZE + offsetof(ConfigBlock, monitor_index)];
    return true;
}

std::filesystem::path program_file(const std::filesystem::path& drive_c) {
    std::filesystem::path exact = drive_c / "OGXMODE.EXE";
    std::error_code ec;
    if (std::filesystem::exists(exact, ec)) return exact;
    for (const auto& entry : std::filesystem::directory_iterator(drive_c, ec)) {
        std::string name = entry.path().filename().string();
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (name == "OGXMODE.EXE") return entry.path();
    }
    return exact;
}

std::string program_file_stamp(const std::filesystem::path& drive_c) {
    struct stat st{};
    if (::lstat(program_file(drive_c).c_str(), &st) != 0) return "";
    return std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" + std::to_string(st.st_ctim.tv_sec) +
           "." + std::to_string(st.st_ctim.tv_nsec);
}

}  // namespace host
