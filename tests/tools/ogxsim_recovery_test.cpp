// A machine that code in its memory broke, links in its directory, process limits and programs
// that never end: each is refused or stopped with a message that says what helps, and nothing of
// the machine is torn or written through.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/support/sim_fixture.h"

namespace {

namespace fs = std::filesystem;
using testing_support::run_binary;
using testing_support::run_binary_with;
using testing_support::RunResult;

class OgxsimRecovery : public ::testing::Test {
protected:
    void SetUp() override {
        machine_ = testing_support::make_temp_dir("recovery");
        ASSERT_EQ(ogxsim({"init"}).exit_code, 0);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(machine_, ec);
    }
    RunResult ogxsim(const std::vector<std::string>& args) { return run_binary("ogxsim", args, machine_); }
    std::map<std::string, std::string> contents() const { return testing_support::directory_contents(machine_); }
    fs::path drive() const { return machine_ / "drive_c"; }
    void put_program(const std::string& name, const std::vector<uint8_t>& code) {
        std::ofstream(drive() / name, std::ios::binary).write(reinterpret_cast<const char*>(code.data()),
                                                              static_cast<std::streamsize>(code.size()));
    }
    // Every file of the directory whose name starts so, anywhere below it.
    std::vector<std::string> leftovers(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const auto& e : fs::recursive_directory_iterator(machine_))
            if (e.path().filename().string().rfind(prefix, 0) == 0) found.push_back(e.path().string());
        return found;
    }

    fs::path machine_;
};

// INT 10h pointed at C800:0000, where nothing is mapped (set vector 10h, exit): 18 bytes.
const std::vector<uint8_t> HOOK_INTO_NOTHING = {0xB8, 0x10, 0x25, 0xBA, 0x00, 0x00, 0xBB, 0x00, 0xC8,
                                                0x8E, 0xDB, 0xCD, 0x21, 0xB8, 0x00, 0x4C, 0xCD, 0x21};

TEST_F(OgxsimRecovery, RebootClearsWhatCodeInMemoryBrokeAndKeepsDriveC) {
    put_program("HOOK.COM", HOOK_INTO_NOTHING);
    ASSERT_EQ(ogxsim({"run", "HOOK.COM"}).exit_code, 0);
    RunResult broken = ogxsim({"int10", "0F00"});
    EXPECT_NE(broken.exit_code, 0);
    EXPECT_NE(broken.err.find("unmapped memory"), std::string::npos) << broken.err;
    EXPECT_NE(broken.err.find("ogxsim reboot"), std::string::npos) << broken.err;
    RunResult program = run_binary("ogxmode", {"TELL"}, machine_, "\r");
    EXPECT_NE(program.exit_code, 0);
    EXPECT_NE(program.err.find("ogxsim reboot"), std::string::npos) << program.err;

    std::map<std::string, std::string> drive_before;
    for (const auto& [name, bytes] : contents())
        if (name.rfind("drive_c", 0) == 0) drive_before[name] = bytes;
    RunResult reboot = ogxsim({"reboot"});
    EXPECT_EQ(reboot.exit_code, 0) << reboot.err;
    RunResult works = ogxsim({"int10", "0F00"});
    EXPECT_EQ(works.exit_code, 0) << works.err;
    EXPECT_NE(works.out.find("AX=5003"), std::string::npos) << works.out;   // 80 columns, mode 03h
    for (const auto& [name, bytes] : drive_before) EXPECT_EQ(contents()[name], bytes) << name;
    EXPECT_EQ(run_binary("ogxmode", {"TELL"}, machine_, "\r").exit_code, 0);
    EXPECT_NE(ogxsim({"reboot", "--machine", (machine_ / "none").string()}).exit_code, 0);

    // Where only a new machine helps, the message says so.
    fs::remove(drive() / "OGXMODE.EXE");
    RunResult missing = run_binary("ogxmode", {"TELL"}, machine_, "\r");
    EXPECT_EQ(missing.exit_code, 2);
    EXPECT_NE(missing.err.find("ogxsim init --force"), std::string::npos) << missing.err;
}

TEST_F(OgxsimRecovery, LinksOutOfTheMachineAreRefused) {
    const fs::path outside = testing_support::make_temp_dir("recovery-outside");
    fs::copy_file(drive() / "OGXMODE.EXE", outside / "OGXMODE.EXE");
    fs::remove(drive() / "OGXMODE.EXE");
    fs::create_symlink(outside / "OGXMODE.EXE", drive() / "OGXMODE.EXE");
    RunResult r = run_binary("ogxmode", {"TELL"}, machine_, "\r");
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find("symbolic link"), std::string::npos) << r.err;

    fs::remove_all(drive());
    fs::create_directory(outside / "folder");
    fs::create_directory_symlink(outside / "folder", drive());
    for (const std::vector<std::string>& args : {std::vector<std::string>{"init", "--force"},
                                                 std::vector<std::string>{"reboot"}}) {
        r = ogxsim(args);
        EXPECT_EQ(r.exit_code, 2) << args[0];
        EXPECT_NE(r.err.find("symbolic link"), std::string::npos) << r.err;
    }
    r = run_binary("ogxmode", {"TELL"}, machine_, "\r");
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_TRUE(fs::is_empty(outside / "folder"));
    fs::remove_all(outside);
}

// A program that loops on a BIOS service never counts as runaway; without a terminal the run is
// bounded by CPU time instead, and stores nothing.
TEST_F(OgxsimRecovery, RunsWithoutATerminalEndOnTheirOwn) {
    put_program("LOOP.COM", {0xB4, 0x0F, 0xCD, 0x10, 0xEB, 0xFA});   // mov ah,0Fh / int 10h / jmp
    const auto before = contents();
    RunResult r = ogxsim({"run", "--cpu-limit", "0.5", "LOOP.COM"});
    EXPECT_EQ(r.exit_code, 4);
    EXPECT_NE(r.err.find("0.5 seconds of CPU time"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("not saved"), std::string::npos) << r.err;
    EXPECT_EQ(contents(), before);
    r = run_binary_with("ogxsim", {"run", "LOOP.COM"}, machine_, "", [] { setenv("OGXMODE_CPU_LIMIT", "0.3", 1); });
    EXPECT_EQ(r.exit_code, 4);
    EXPECT_NE(r.err.find("0.3 seconds"), std::string::npos) << r.err;
    for (const char* bad : {"soon", "-1", ""}) {
        r = ogxsim({"run", "--cpu-limit", bad, "LOOP.COM"});
        EXPECT_EQ(r.exit_code, 2) << bad;
        EXPECT_NE(r.err.find("--cpu-limit"), std::string::npos) << r.err;
    }
    EXPECT_EQ(contents(), before);
}

// Under a file size limit a save fails with its reason and leaves no temporary file; the state
// stays the one stored.
TEST_F(OgxsimRecovery, AFileSizeLimitIsAWriteErrorNotASignal) {
    std::ofstream(drive() / "BIG.DAT", std::ios::binary) << std::string(600 * 1024, 'b');
    const auto before = contents();
    auto limited = [](rlim_t bytes) {
        return [bytes] {
            const rlimit limit{bytes, bytes};
            setrlimit(RLIMIT_FSIZE, &limit);
        };
    };
    RunResult r = run_binary_with("ogxsim", {"pattern", "640x480x256"}, machine_, "", limited(64 * 1024));
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
    r = run_binary_with("ogxsim", {"run", "C:\\COMMAND.COM", "/C", "COPY", "BIG.DAT", "BIG2.DAT"}, machine_, "",
                        limited(512 * 1024));
    EXPECT_NE(r.exit_code, 128 + SIGXFSZ) << r.err;
    EXPECT_TRUE(leftovers(".ogx-copy-").empty());
    EXPECT_TRUE(leftovers("state.tmp").empty());
    EXPECT_FALSE(fs::exists(drive() / "BIG2.DAT"));
    auto after = contents();
    after.erase("state");
    auto kept = before;
    kept.erase("state");
    EXPECT_EQ(after, kept);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool address_sanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool address_sanitizer = true;
#else
constexpr bool address_sanitizer = false;
#endif
#else
constexpr bool address_sanitizer = false;
#endif

// COPY goes in chunks: a file larger than the whole address space the run may have is copied.
TEST_F(OgxsimRecovery, CopyingALargeFileTakesLittleMemory) {
    if (address_sanitizer)
        GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space: an address-space limit cannot hold";
    std::ofstream(drive() / "BIG.DAT").close();
    fs::resize_file(drive() / "BIG.DAT", 40 << 20);
    RunResult r = run_binary_with("ogxsim", {"run", "C:\\COMMAND.COM", "/C", "COPY", "BIG.DAT", "BIG2.DAT"}, machine_,
                                  "", [] {
                                      const rlimit limit{32 << 20, 32 << 20};
                                      setrlimit(RLIMIT_AS, &limit);
                                  });
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(fs::file_size(drive() / "BIG2.DAT"), 40u << 20);
}

// The configuration the program saved stays saved when the machine state cannot be: the message
// says which of the two was written.
TEST_F(OgxsimRecovery, AFailedSaveSaysThatTheProgramFileWasSaved) {
    const auto program_before = contents()["drive_c/OGXMODE.EXE"];
    fs::create_directories(machine_ / "state.tmp" / "in the way");
    RunResult r = run_binary("ogxmode", {"TELL"}, machine_, "\r");   // Enter saves the configuration
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find("C:\\OGXMODE.EXE was saved, the machine state was not"), std::string::npos) << r.err;
    EXPECT_NE(contents()["drive_c/OGXMODE.EXE"], program_before);
}

TEST_F(OgxsimRecovery, APictureThatCannotBeWrittenIsReportedOnceWithItsCause) {
    RunResult r = run_binary_with("ogxsim", {"screen", "--png", "-"}, machine_, "",
                                  [] { (void)!freopen("/dev/full", "wb", stdout); });
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("libpng"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
}

}  // namespace

namespace {

// The libraries a run opens when it first needs them, made unloadable: a folder on the loader's
// path that holds an empty file of each name.
class UnloadableLibraries : public OgxsimRecovery {
protected:
    void SetUp() override {
        OgxsimRecovery::SetUp();
        libraries_ = testing_support::make_temp_dir("recovery-libraries");
        for (const char* name : {OGX_X86EMU_SONAME, OGX_CHAFA_SONAME}) std::ofstream(libraries_ / name).flush();
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(libraries_, ec);
        OgxsimRecovery::TearDown();
    }
    RunResult run(const std::string& binary, const std::vector<std::string>& args, const std::string& input = "") {
        const std::string path = libraries_.string();
        return run_binary_with(binary, args, machine_, input, [path] { ::setenv("LD_LIBRARY_PATH", path.c_str(), 1); });
    }
    fs::path libraries_;
};

TEST_F(UnloadableLibraries, OnlyARunThatNeedsTheProcessorSaysSo) {
    // The host build emulates nothing for a report: it starts without either library.
    RunResult report = run("ogxmode", {"TELL"}, "\r");
    EXPECT_EQ(report.exit_code, 0) << report.err;
    EXPECT_NE(report.out.find("Current Video Mode = 03h"), std::string::npos) << report.out;
    EXPECT_EQ(run("ogxsim", {"int10", "0F00"}).exit_code, 0);

    // The DOS build runs on the emulated processor: the loader's words say what is missing, and
    // the machine is left as it was.
    const auto before = contents();
    RunResult dos = run("ogxsim", {"run", "C:\\OGXMODE.EXE", "TELL"});
    EXPECT_NE(dos.exit_code, 0);
    EXPECT_NE(dos.err.find("libx86emu"), std::string::npos) << dos.err;
    EXPECT_NE(dos.err.find(OGX_X86EMU_SONAME), std::string::npos) << dos.err;
    EXPECT_EQ(contents(), before);
    EXPECT_EQ(ogxsim({"run", "C:\\OGXMODE.EXE", "TELL"}).exit_code, 0) << "with the library found again";
}

}  // namespace
