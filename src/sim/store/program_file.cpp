// The standard files of drive C: as a new machine holds them.
#include "sim/store/program_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "sim/store/store.h"

namespace fs = std::filesystem;

namespace sim {
namespace {

// OGXMODE.EXE as the DOS build made it.
const unsigned char PROGRAM_FILE[] = {
#include "ogxmode_exe.inc"
};

// OGXDIAG.EXE, assembled from sim/programs/ogxdiag.asm.
const unsigned char DIAGNOSTICS_FILE[] = {
#include "ogxdiag_exe.inc"
};

// Deterministic filler standing for program code: a small generator, so that the file looks like
// a program rather than a block of zeros and is the same in every machine.
void fill_code(std::string& s, size_t from, size_t to, uint32_t seed) {
    for (size_t i = from; i < to; ++i) {
        seed = seed * 1103515245u + 12345u;
        s[i] = static_cast<char>(seed >> 16);
    }
}

// Writes the file in the drive folder; an entry of that name that is not a plain file (a link
// out of the folder, say) is replaced, never written through.
void write_file(const fs::path& p, const std::string& bytes) {
    std::error_code ec;
    fs::file_status st = fs::symlink_status(p, ec);
    if (!ec && fs::is_directory(st)) throw std::runtime_error(p.string() + " is a directory");
    if (!ec && fs::exists(st) && !fs::is_regular_file(st)) fs::remove(p);
    int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot write " + p.string() + ": " + std::strerror(errno));
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            int e = errno;
            ::close(fd);
            throw std::runtime_error("cannot write " + p.string() + ": " + std::strerror(e));
        }
        done += static_cast<size_t>(n);
    }
    ::close(fd);
}

}  // namespace

std::string program_file_image() {
    return std::string(reinterpret_cast<const char*>(PROGRAM_FILE), sizeof PROGRAM_FILE);
}

uint16_t program_file_id() { return static_cast<uint16_t>(PROGRAM_FILE[0x12] | (PROGRAM_FILE[0x13] << 8)); }

std::string diagnostics_file_image() {
    return std::string(reinterpret_cast<const char*>(DIAGNOSTICS_FILE), sizeof DIAGNOSTICS_FILE);
}

std::string command_file_image() {
    // A .COM image: a jump over its data, then code.
    std::string image(12 * 1024, '\0');
    fill_code(image, 0, image.size(), 0xC0C0);
    image[0] = static_cast<char>(0xE9);
    return image;
}

void populate_drive(const fs::path& drive_c) {
    fs::path dos = drive_c / "DOS";
    if (fs::is_symlink(dos)) fs::remove(dos);
    fs::create_directories(dos);
    write_file(drive_c / "OGXMODE.EXE", program_file_image());
    write_file(drive_c / "COMMAND.COM", command_file_image());
    write_file(drive_c / "OGXDIAG.EXE", diagnostics_file_image());
    write_file(drive_c / "AUTOEXEC.BAT",
               "@ECHO OFF\r\n"
               "PROMPT $P$G\r\n"
               "PATH C:\\;C:\\DOS\r\n"
               "C:\\OGXMODE.EXE MONITOR\r\n");
    write_file(drive_c / "CONFIG.SYS",
               "FILES=20\r\n"
               "BUFFERS=15\r\n"
               "SHELL=C:\\COMMAND.COM C:\\ /P\r\n");
}

}  // namespace sim
