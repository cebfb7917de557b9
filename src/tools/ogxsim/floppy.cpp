// ogxsim floppy: a 1.44 MB FAT12 floppy image holding the program file, written with mtools and
// read back before it takes its name.
#include "tools/ogxsim/commands.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/host/program_loader.h"
#include "sim/store/store.h"
#include "tools/ogxsim/program_config.h"

// Passed to posix_spawnp so that each tool inherits this process's environment, including the
// MTOOLSRC and MTOOLS_SKIP_CHECK values that cmd_floppy sets.
extern char** environ;

namespace tools {
namespace {

namespace fs = std::filesystem;

// Runs a program with the arguments, its standard output into `out` when asked; its exit code,
// or -1 when it cannot be started.
int run_tool(const std::vector<std::string>& args, std::string* out = nullptr) {
    // The pointers point into the strings of args, which outlive the spawn; the list ends with the
    // null pointer that posix_spawnp requires.
    std::vector<char*> argv;
    for (const std::string& s : args) argv.push_back(const_cast<char*>(s.c_str()));
    argv.push_back(nullptr);
    int pipe_fd[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (out) {
        if (::pipe(pipe_fd) != 0) return -1;
        // In the child, the write end of the pipe becomes standard output and the read end is
        // closed, so only the parent holds the read end.
        posix_spawn_file_actions_adddup2(&actions, pipe_fd[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipe_fd[0]);
    } else {
        // Without capture the tool's standard output goes to /dev/null; standard error is left
        // alone, so the tool's messages still reach the user.
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = 0;
    // Searches PATH for argv[0] and returns an error number, with 0 meaning the child started.
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (out) {
        ::close(pipe_fd[1]);
        if (!failed) {
            char buffer[4096];
            ssize_t n = 0;
            // Reads until end of file, retrying after EINTR; any other read error ends the loop.
            // Reading everything before waitpid keeps the child from blocking on a full pipe.
            while ((n = ::read(pipe_fd[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
                if (n > 0) out->append(buffer, static_cast<size_t>(n));
        }
        ::close(pipe_fd[0]);
    }
    if (failed) return -1;
    int status = 0;
    // Waits for the child and retries when a signal interrupts the wait.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal gives -1, the same as one that could not be started.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// Reads the program file first, then builds a temporary image beside the target, formats it,
// copies the program onto it, reads the copy back and compares it, syncs it, and only then renames
// it to IMAGE.
int cmd_floppy(const Parsed& a) {
    if (a.words.empty()) throw UsageError("too few arguments: the IMAGE to write");
    const fs::path image = a.words[0];
    fs::path program;
    if (a.has("--program")) {
        program = a.value("--program");
    } else {
        // Look access is used only to test whether the machine exists; when it does not, the
        // message points at --program as the alternative.
        sim::MachineDir look(a.machine, sim::MachineDir::Access::Look);
        if (!look.exists())
            no_machine(a.machine, "--program FILE names another program file");
        program = host::program_file(a.machine / "drive_c");
    }
    std::error_code ec;
    // The error_code overload does not throw, so a path whose status cannot be read counts as not
    // existing.
    if (fs::exists(image, ec) && !a.has("--force")) {
        fprintf(stderr, "ogxsim floppy: %s exists; --force replaces it\n", image.c_str());
        return EXIT_USAGE;
    }
    ProgramFile file;
    std::string error;
    // The bytes read here are the reference for the read-back comparison further down.
    if (!read_program_file(program, file, error)) {
        fprintf(stderr, "ogxsim floppy: %s; no image written\n", error.c_str());
        return EXIT_FAILED;
    }
    // These settings apply to this process and to the tools it spawns through environ.
    setenv("MTOOLSRC", "/dev/null", 1);        // no user's drive letters or settings
    setenv("MTOOLS_SKIP_CHECK", "1", 1);
    const fs::path dir = image.has_parent_path() ? image.parent_path() : fs::path(".");
    // The temporary file is a hidden name in the image's own directory, so the final rename stays
    // within one filesystem; mkstemp replaces the six X characters in place.
    std::string temp = (dir / ("." + image.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        fprintf(stderr, "ogxsim floppy: cannot create a file in %s: %s\n", dir.c_str(), std::strerror(errno));
        return EXIT_FAILED;
    }
    // Unlinks the temporary file on every return until keep is set, so no failure leaves a partial
    // image behind.
    struct Cleanup {
        std::string path;
        bool keep = false;
        ~Cleanup() {
            if (!keep) ::unlink(path.c_str());
        }
    } cleanup{temp};
    // The size is 2880 sectors of 512 bytes. When this fails, ok stays false, every tool step is
    // skipped and the error is reported at the end.
    bool ok = ::ftruncate(fd, 1474560) == 0;
    ::close(fd);
    const std::string at = "-i" + temp;
    // -f 1440 selects the 1.44 MB format and -v sets the volume label; "::" is the root of the
    // image named by -i.
    if (ok && run_tool({"mformat", at, "-f", "1440", "-v", "OGXMODE", "::"}) != 0) {
        fprintf(stderr, "ogxsim floppy: mformat failed (is mtools installed? Debian's package is mtools)\n");
        return EXIT_FAILED;
    }
    // -o overwrites an existing OGXMODE.EXE without asking.
    if (ok && run_tool({"mcopy", at, "-o", program.string(), "::OGXMODE.EXE"}) != 0) {
        fprintf(stderr, "ogxsim floppy: mcopy could not put %s on the image\n", program.c_str());
        return EXIT_FAILED;
    }
    std::string back;
    // The target "-" sends the file to standard output, which is captured and must match the
    // program bytes exactly.
    if (ok && (run_tool({"mcopy", at, "::OGXMODE.EXE", "-"}, &back) != 0 ||
               std::vector<uint8_t>(back.begin(), back.end()) != file.bytes)) {
        fprintf(stderr, "ogxsim floppy: the copy read back from the image differs from %s; no image written\n",
                program.c_str());
        return EXIT_FAILED;
    }
    // The data is flushed to disk before the rename so that the name never points at an image
    // whose contents are not yet written.
    const int sync_fd = ok ? ::open(temp.c_str(), O_RDONLY | O_CLOEXEC) : -1;
    ok = ok && sync_fd >= 0 && ::fsync(sync_fd) == 0;
    if (sync_fd >= 0) ::close(sync_fd);
    // mkstemp creates the file with mode 0600, so it is widened to 0644 before the rename, which
    // replaces any existing image (allowed only with --force).
    ok = ok && ::chmod(temp.c_str(), 0644) == 0 && ::rename(temp.c_str(), image.c_str()) == 0;
    if (!ok) {
        fprintf(stderr, "ogxsim floppy: cannot write %s: %s\n", image.c_str(), std::strerror(errno));
        return EXIT_FAILED;
    }
    // Marks success so that the destructor leaves the renamed path alone.
    cleanup.keep = true;
    printf("%s: 1.44 MB FAT12 floppy image, volume OGXMODE, holding OGXMODE.EXE (%zu bytes, from %s)\n",
           image.c_str(), file.bytes.size(), program.c_str());
    return 0;
}

}  // namespace tools
