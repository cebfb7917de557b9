// Loading the program file: the MZ header, the load image, the resident part.
#include "platform/host/program_loader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

bool extract_resident_part(const std::vector<uint8_t>& file, uint8_t* out, std::string& error) {
    sim::MzHeader header;
    if (!sim::read_mz_header(file.data(), file.size(), header, error)) return false;
    // The program file is meant to be whole: a cut-short file is refused, not loaded as far as it goes.
    if (header.truncated) {
        error = sim::truncation_text(header, file.size());
        return false;
    }
    if (header.image_bytes() < RESIDENT_FILE_PART) {
        error = "load image too small (" + std::to_string(header.image_bytes()) +
                " bytes) to hold the configuration";
        return false;
    }
    std::memcpy(out, file.data() + header.header_bytes, RESIDENT_FILE_PART);
    return true;
}

bool read_program_file(const std::filesystem::path& file, std::vector<uint8_t>& data, std::string& error) {
    // A link is not followed: it could lead out of the drive.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
    if (fd < 0) {
        error = file.string() + (errno == ELOOP ? ": a symbolic link, which is not followed"
                                                : ": cannot open the program file");
        return false;
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = file.string() + ": not a regular file";
        return false;
    }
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

bool load_program(const std::filesystem::path& file, std::string& error, std::string* notice) {
    std::vector<uint8_t> data;
    if (!read_program_file(file, data, error)) return false;
    static_assert(offsetof(ResidentData, config) == RESIDENT_HEAD_SIZE, "resident head layout");
    static_assert(RESIDENT_CONFIG_PART == RESIDENT_HEAD_SIZE + sizeof(ConfigBlock), "configuration part");
    static_assert(RESIDENT_FILE_PART == sizeof(ResidentData), "resident part size");
    uint8_t part[RESIDENT_FILE_PART];
    if (!extract_resident_part(data, part, error)) {
        error = file.string() + ": " + error;
        return false;
    }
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
    std::vector<uint8_t> data;
    if (!read_program_file(file, data, error)) return false;
    uint8_t part[RESIDENT_FILE_PART];
    if (!extract_resident_part(data, part, error)) {
        error = file.string() + ": " + error;
        return false;
    }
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
