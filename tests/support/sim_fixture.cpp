/*
 * Gives the tests their temporary folders, an in-process machine bound to the platform, folder
 * snapshots, an editor for the configuration block inside the machine's OGXMODE.EXE, and runs of
 * real binaries in a child process. SimTest::SetUp makes the folder first, because reset_machine
 * puts drive C inside it; TearDown unbinds the machine from the platform before the folder is
 * deleted. run_binary_with passes standard input, output and error through files in a second
 * temporary folder and reads the output back only after the child has ended.
 */
#include "tests/support/sim_fixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/host/platform_host.h"
#include "sim/store/store.h"

namespace fs = std::filesystem;

namespace testing_support {

fs::path make_temp_dir(const std::string& tag) {
    std::random_device rd;
    // The process id and a random number keep names apart between test processes and calls.
    fs::path base = fs::temp_directory_path() / ("ogx-" + tag + "-" + std::to_string(getpid()) +
                                                 "-" + std::to_string(rd()));
    fs::create_directories(base);
    return base;
}

void SimTest::SetUp() {
    dir = make_temp_dir("sim");
    reset_machine(sim::BoardConfig{});
}

void SimTest::reset_machine(const sim::BoardConfig& config) {
    // The folder is created before populate_drive fills it with the standard files.
    machine.drive_c = dir / "drive_c";
    fs::create_directories(machine.drive_c);
    sim::populate_drive(machine.drive_c);
    machine.reset(config);
    machine.host = nullptr;
    host::bind(&machine);
}

void SimTest::TearDown() {
    // Unbound before the folder goes, so the platform no longer points at the machine; the
    // error_code form keeps a failed removal from throwing.
    host::bind(nullptr);
    std::error_code ec;
    fs::remove_all(dir, ec);
}

void SimTest::type(const std::string& bytes) {
    // unsigned char keeps bytes from 80h upward from sign-extending into the queue.
    for (unsigned char c : bytes) machine.keys.push_back(c);
}

uint16_t SimTest::cell(int column, int row, uint16_t segment) const {
    return machine.read16(segment, static_cast<uint16_t>(row * 160 + column * 2));
}

std::string SimTest::row_text(int row, uint16_t segment) const {
    std::string s;
    for (int c = 0; c < 80; ++c) s.push_back(static_cast<char>(cell(c, row, segment) & 0xFF));
    return s;
}

static std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::map<std::string, std::string> directory_contents(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        // The name test skips a file called lock at any depth.
        if (!e.is_regular_file() || e.path().filename() == "lock") continue;
        files[fs::relative(e.path(), dir).string()] = slurp(e.path());
    }
    return files;
}

bool edit_config_block(const std::filesystem::path& machine_dir, void (*edit)(ConfigBlock&)) {
    std::fstream io(machine_dir / "drive_c" / "OGXMODE.EXE", std::ios::binary | std::ios::in | std::ios::out);
    uint8_t header[2] = {};
    // The EXE header's word at offset 8 is its size in 16-byte paragraphs; the block sits 32 bytes
    // past it, e.g. 20h paragraphs give offset 544.
    io.seekg(8);
    io.read(reinterpret_cast<char*>(header), 2);
    const std::streamoff at = (header[0] | (header[1] << 8)) * 16 + 32;
    ConfigBlock block{};
    io.seekg(at);
    io.read(reinterpret_cast<char*>(block.bytes()), CONFIG_BLOCK_SIZE);
    // The memory bits are replaced before the caller's edit, which can still change them.
    block.config_flags = static_cast<uint8_t>((block.config_flags & ~CONFIG_MEMORY_MASK) | 0x20);
    edit(block);
    uint8_t sum = 0;
    for (uint16_t i = 0; i < CONFIG_CHECKSUM_SPAN; ++i) sum = static_cast<uint8_t>(sum + block.bytes()[i]);
    // The checksum is the negated byte sum over CONFIG_CHECKSUM_SPAN, e.g. a sum of 37h gives C9h.
    block.checksum = static_cast<uint8_t>(0 - sum);
    io.seekp(at);
    io.write(reinterpret_cast<const char*>(block.bytes()), CONFIG_BLOCK_SIZE);
    // Any failed seek, read or write, or an unopened file, leaves the stream not good, so false
    // comes back.
    return io.good();
}

RunResult run_binary(const std::string& binary, const std::vector<std::string>& args,
                     const fs::path& machine_dir, const std::string& input) {
    return run_binary_with(binary, args, machine_dir, input, [] {});
}

RunResult run_binary_with(const std::string& binary, const std::vector<std::string>& args,
                          const fs::path& machine_dir, const std::string& input,
                          const std::function<void()>& in_child) {
    const char* bin_dir = std::getenv("OGX_BINARY_DIR");
    // OGX_BINARY_DIR at run time wins over the built-in folder.
    fs::path exe = fs::path(bin_dir ? bin_dir : OGX_BINARY_DIR) / binary;
    fs::path io = make_temp_dir("io");
    {
        std::ofstream in(io / "in", std::ios::binary);
        in << input;
    }
    RunResult result;
    pid_t pid = fork();
    if (pid == 0) {
        std::vector<std::string> words{exe.string()};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        setenv("OGXMODE_MACHINE", machine_dir.c_str(), 1);
        unsetenv("TERM_PROGRAM");
        if (!freopen((io / "in").c_str(), "rb", stdin) ||
            !freopen((io / "out").c_str(), "wb", stdout) ||
            !freopen((io / "err").c_str(), "wb", stderr))
            _exit(127);
        // Runs after the redirection, so it can replace the streams or set limits for the binary.
        in_child();
        execv(exe.c_str(), argv.data());
        // _exit skips the copied parent's exit handlers and buffers; 127 also marks a failed
        // redirection.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A signal gives 128 plus its number, e.g. 139 for signal 11.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = slurp(io / "out");
    result.err = slurp(io / "err");
    std::error_code ec;
    fs::remove_all(io, ec);
    return result;
}

}  // namespace testing_support
