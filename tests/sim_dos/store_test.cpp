// The machine directory: the state survives save and load, a bad state file is refused with a
// way out, a second user of a machine is refused at once while looking still works, and the default
// location follows the environment.
#include <sys/stat.h>
#include <sys/wait.h>

#include <unistd.h>

#include <atomic>
#include <functional>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

#include "sim/store/store.h"
#include "tests/sim_dos/dos_support.h"

namespace fs = std::filesystem;
using dos_test::slurp;
using dos_test::spit;

namespace {

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override { dir = testing_support::make_temp_dir("store"); }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path dir;
};

// Board settings, VGA registers, a memory byte, both ends of video memory, the interrupt flag, the
// current directory and an environment variable are all changed before the save, then each is
// checked after a load by a fresh MachineDir and Machine.
TEST_F(StoreTest, TheMachineSurvivesSaveAndLoad) {
    sim::BoardConfig config;
    config.memory_mb = 4;
    config.bus = sim::Bus::Vlb;
    config.dac_type = 5;
    {
        // The inner scope destroys this MachineDir before the second one below is opened, since a
        // second open for use is refused while the first still exists.
        sim::MachineDir md(dir);
        EXPECT_FALSE(md.exists());
        sim::Machine m;
        md.create(config, m);
        EXPECT_TRUE(md.exists());
        EXPECT_TRUE(fs::exists(md.drive_c() / "OGXMODE.EXE"));
        m.vga.crtc[0x5B] = 0x07;
        m.vga.misc_output = 0x63;
        m.write8(0x9000, 0x1234, 0xA5);
        // The last and first bytes of the 4 MB video memory are both written, so the saved image
        // must cover the whole range and not only its start.
        m.vram[4 * 1024 * 1024 - 1] = 0x42;
        m.vram[0] = 0x17;
        m.interrupts_enabled = false;
        fs::create_directory(md.drive_c() / "WORK");
        m.run_command("cd WORK");
        m.run_command("set EXTRA=yes");
        md.save(m);
    }
    // Sparse: a 4 MB board with two used pages keeps the file small.
    EXPECT_LT(fs::file_size(dir / "state"), 512u * 1024);
    // A finished save leaves no temporary file beside the state file.
    EXPECT_FALSE(fs::exists(dir / "state.tmp"));

    sim::MachineDir md(dir);
    sim::Machine m;
    md.load(m);
    EXPECT_EQ(m.board.memory_mb, 4);
    EXPECT_EQ(m.board.bus, sim::Bus::Vlb);
    EXPECT_EQ(m.board.dac_type, 5);
    EXPECT_EQ(m.vga.crtc[0x5B], 0x07);
    EXPECT_EQ(m.vga.misc_output, 0x63);
    EXPECT_EQ(m.read8(0x9000, 0x1234), 0xA5);
    // The video memory's size matches the 4 MB board configured above, which makes the index
    // checked next its last byte.
    ASSERT_EQ(m.vram.size(), 4u * 1024 * 1024);
    EXPECT_EQ(m.vram[4 * 1024 * 1024 - 1], 0x42);
    EXPECT_EQ(m.vram[0], 0x17);
    EXPECT_FALSE(m.interrupts_enabled);
    // After a load, drive C: maps to the drive_c folder inside the directory that was opened.
    EXPECT_EQ(m.drive_c, dir / "drive_c");
    // The directory entered by cd is restored, held without drive letter or leading backslash.
    EXPECT_EQ(m.dos.cwd, "WORK");
    std::string value;
    EXPECT_TRUE(m.get_env("EXTRA", value));
    EXPECT_EQ(value, "yes");
    // COMSPEC from the created environment survives alongside the added EXTRA.
    EXPECT_TRUE(m.get_env("COMSPEC", value));
    EXPECT_NE(m.psp(), 0);
}

// The state file's inode shows whether a save replaced it: an unchanged machine keeps the same
// file, while a changed one gets a new file in its place.
TEST_F(StoreTest, ASaveWritesOnlyAChangedMachine) {
    auto inode = [&] {
        struct stat st{};
        EXPECT_EQ(::stat((dir / "state").c_str(), &st), 0);
        return st.st_ino;
    };
    {
        sim::MachineDir md(dir);
        sim::Machine m;
        md.create(sim::BoardConfig{}, m);
    }
    const auto created = inode();
    {
        sim::MachineDir md(dir);
        sim::Machine m;
        md.load(m);      // a new run of the program takes the same place in memory
        md.save(m);
    }
    // Loading and saving with nothing changed leaves the file untouched.
    EXPECT_EQ(inode(), created);
    {
        sim::MachineDir md(dir);
        sim::Machine m;
        md.load(m);
        m.vram[12345] = 1;
        md.save(m);
        EXPECT_NE(inode(), created);
        const auto changed = inode();
        md.save(m);      // the same state again
        // Saving identical state a second time again skips the write.
        EXPECT_EQ(inode(), changed);
    }
}

// Every corrupted variant must fail the load with a one-line StoreError naming the reset command
// for this directory and the reason, and must leave the target machine's memory as it was.
TEST_F(StoreTest, ABadStateIsRefusedWithTheWayToReset) {
    {
        sim::MachineDir md(dir);
        sim::Machine m;
        md.create(sim::BoardConfig{}, m);
    }
    const std::string good = slurp(dir / "state");
    struct Case { const char* what; std::string bytes; const char* reason; };
    std::string flipped = good;
    // Flipping one bit in the middle keeps the length and start of the file but no longer matches
    // its checksum.
    flipped[flipped.size() / 2] ^= 0x01;
    std::string foreign = good;
    // Changing the first byte makes the file unrecognised as a machine state file.
    foreign[0] = 'X';
    std::string version = good;
    // Byte 8 is read as the format version, as the expected "format version 99" message shows.
    version[8] = 99;
    const Case cases[] = {
        {"damaged", flipped, "checksum mismatch"},
        {"truncated", good.substr(0, good.size() / 2), ""},
        {"short", good.substr(0, 10), "truncated"},
        {"a header and a few bytes", good.substr(0, 20), "truncated"},
        {"empty", "", "empty"},
        {"foreign", foreign, "not a machine state file"},
        {"other version", version, "format version 99"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        spit(dir / "state", c.bytes);
        sim::MachineDir md(dir);
        sim::Machine m;
        // The machine is reset and marked with a byte before the load, so the check after the
        // catch can see whether a failed load wrote into it.
        m.reset(sim::BoardConfig{});
        m.write8(0x9000, 0, 0x5A);
        try {
            md.load(m);
            ADD_FAILURE() << "loaded";
        } catch (const sim::StoreError& e) {
            std::string message = e.what();
            EXPECT_NE(message.find("ogxsim init --force --machine " + dir.string()), std::string::npos)
                << message;
            EXPECT_NE(message.find(c.reason), std::string::npos) << message;
            // The whole message must fit on one line.
            EXPECT_EQ(message.find('\n'), std::string::npos);
        }
        EXPECT_EQ(m.read8(0x9000, 0), 0x5A);   // the machine is left as it was
    }
    // A state file that is missing altogether is refused too.
    fs::remove(dir / "state");
    sim::MachineDir md(dir);
    sim::Machine m;
    EXPECT_THROW(md.load(m), sim::StoreError);
}

// The second open for use must fail at once rather than wait for the lock, within two seconds, and
// its message must name the holder's pid, here this process.
TEST_F(StoreTest, ASecondRunFailsAtOnceNamingTheFirstWhileLookingStillWorks) {
    {
        sim::MachineDir md(dir);
        sim::Machine m;
        md.create(sim::BoardConfig{}, m);
    }
    auto first = std::make_unique<sim::MachineDir>(dir);
    const auto started = std::chrono::steady_clock::now();
    try {
        sim::MachineDir second(dir);
        ADD_FAILURE() << "a second user of the machine got in";
    } catch (const sim::MachineBusy& e) {
        EXPECT_NE(std::string(e.what()).find("process " + std::to_string(getpid())), std::string::npos) << e.what();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));

    // Look access opens alongside the holder, reports the holder's pid and can load, but a save
    // through it throws logic_error.
    sim::MachineDir look(dir, sim::MachineDir::Access::Look);
    EXPECT_EQ(look.busy_pid(), getpid());
    sim::Machine m;
    look.load(m);
    EXPECT_THROW(look.save(m), std::logic_error);

    // Destroying the first MachineDir releases the machine: busy_pid then reads 0 and a new open
    // for use succeeds.
    first.reset();
    EXPECT_EQ(sim::MachineDir(dir, sim::MachineDir::Access::Look).busy_pid(), 0);
    EXPECT_NO_THROW(sim::MachineDir second(dir));
}

// Looking at a path that does not exist reports no machine and creates neither the directory nor
// its parents.
TEST_F(StoreTest, LookingAtAMissingMachineCreatesNothing) {
    const fs::path missing = dir / "not" / "there";
    sim::MachineDir look(missing, sim::MachineDir::Access::Look);
    EXPECT_FALSE(look.exists());
    EXPECT_FALSE(fs::exists(dir / "not"));
}

TEST_F(StoreTest, SpecialFilesInPlaceOfTheStateOrItsTemporaryAreNotWaitedOn) {
    {
        sim::MachineDir md(dir);
        sim::Machine m;
        md.create(sim::BoardConfig{}, m);
    }
    // A FIFO left where the save writes first: replaced, not written through (which would block).
    ASSERT_EQ(mkfifo((dir / "state.tmp").c_str(), 0644), 0);
    {
        sim::MachineDir md(dir);
        sim::Machine m;
        md.load(m);
        m.vram[12345] = 0xA5;
        // The save succeeds with a FIFO at state.tmp and removes it; opening a FIFO with no reader
        // for writing would block, so it is replaced rather than written through.
        md.save(m);
    }
    EXPECT_FALSE(fs::exists(dir / "state.tmp"));
    fs::remove(dir / "state");
    // A FIFO as the state file itself is refused as not a regular file instead of being read,
    // which would block.
    ASSERT_EQ(mkfifo((dir / "state").c_str(), 0644), 0);
    sim::MachineDir md(dir);
    sim::Machine m;
    try {
        md.load(m);
        ADD_FAILURE() << "a FIFO loaded";
    } catch (const sim::StoreError& e) {
        EXPECT_NE(std::string(e.what()).find("not a regular file"), std::string::npos) << e.what();
    }
}

// No entry of the machine directory is followed when it is a link: nothing is read, created or
// written through it, and the message says what to remove.
TEST_F(StoreTest, LinksInTheMachineDirectoryAreRefused) {
    {
        sim::MachineDir md(dir);
        sim::Machine m;
        md.create(sim::BoardConfig{}, m);
    }
    const fs::path outside = testing_support::make_temp_dir("store-outside");
    spit(outside / "precious", "keep me");
    fs::create_directory(outside / "folder");
    struct Case { const char* entry; const char* target; };
    const Case cases[] = {
        {"lock", "precious"},
        {"lock", "created-by-the-run"},   // a dangling link is not created through
        {"state", "precious"},
        {"drive_c", "folder"},
    };
    // Each case swaps one entry for a symlink pointing outside, keeps the original under "kept"
    // and restores it afterwards; both access modes must refuse with a message naming the symbolic
    // link.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.entry) + " -> " + c.target);
        const fs::path entry = dir / c.entry;
        const fs::path kept = dir / "kept";
        fs::rename(entry, kept);
        fs::create_symlink(outside / c.target, entry);
        for (auto access : {sim::MachineDir::Access::Use, sim::MachineDir::Access::Look}) {
            try {
                sim::MachineDir md(dir, access);
                sim::Machine m;
                md.load(m);
                // Load and save are both attempted; reaching ADD_FAILURE means neither refused the
                // link.
                md.save(m);
                ADD_FAILURE() << "used through a link";
            } catch (const sim::StoreError& e) {
                EXPECT_NE(std::string(e.what()).find("symbolic link"), std::string::npos) << e.what();
            }
        }
        // Nothing outside changed: the file keeps its bytes, the dangling link's target was not
        // created and the folder stays empty.
        EXPECT_EQ(slurp(outside / "precious"), "keep me");
        EXPECT_FALSE(fs::exists(outside / "created-by-the-run"));
        EXPECT_TRUE(fs::is_empty(outside / "folder"));
        fs::remove(entry);
        fs::rename(kept, entry);
    }
    // A new machine is not populated through a linked drive folder either.
    fs::remove_all(dir / "drive_c");
    // With drive_c replaced by a directory link, create must throw before copying any file into
    // the linked folder.
    fs::create_directory_symlink(outside / "folder", dir / "drive_c");
    {
        sim::Machine m;
        EXPECT_THROW(
            {
                sim::MachineDir md(dir);
                md.create(sim::BoardConfig{}, m);
            },
            sim::StoreError);
    }
    EXPECT_TRUE(fs::is_empty(outside / "folder"));
    fs::remove_all(outside);
}

// The run holds the lock, not the file: a state file shortened by someone else under the run
// does not take the save down.
TEST_F(StoreTest, AStateFileShortenedDuringTheRunIsStillReplacedWhole) {
    {
        sim::MachineDir md(dir);
        sim::Machine m;
        md.create(sim::BoardConfig{}, m);
    }
    sim::MachineDir md(dir);
    sim::Machine m;
    md.load(m);
    // The file is emptied while the run still holds the machine; the later save must still write
    // the whole state, which a Look open then reads back.
    ASSERT_EQ(::truncate((dir / "state").c_str(), 0), 0);
    m.vram[4096 * 3] = 0x77;
    md.save(m);
    sim::MachineDir again(dir, sim::MachineDir::Access::Look);
    sim::Machine back;
    again.load(back);
    EXPECT_EQ(back.vram[4096 * 3], 0x77);
}

// A copy on drive C: broken off by a kill leaves its hidden file (and the killed run's pid in the
// lock); the next run clears those whose process is gone, in any directory, and leaves a live
// process's alone.
TEST_F(StoreTest, UnfinishedCopiesOfEndedProcessesAreRemovedAtTheNextRun) {
    {
        sim::MachineDir md(dir);
        sim::Machine m;
        md.create(sim::BoardConfig{}, m);
    }
    // A child that exits at once and is reaped by waitpid gives the pid of a process that has
    // ended.
    const pid_t child = fork();
    if (child == 0) _exit(0);
    ASSERT_GT(child, 0);
    int status = 0;
    waitpid(child, &status, 0);   // its pid is now free (reuse within the test is unlikely)
    // Hidden copies are named after the pid of the run that made them; the one with the ended pid
    // must go from the drive root and from DOS, while the one carrying the parent's pid, a live
    // process, stays.
    const std::string gone = ".ogx-copy-" + std::to_string(child) + "-0";
    const std::string live = ".ogx-copy-" + std::to_string(getppid()) + "-3";
    const fs::path drive = dir / "drive_c";
    spit(drive / gone, "half a copy");
    spit(drive / "DOS" / gone, "half a copy");
    spit(drive / live, "a copy in progress");
    // A lock holding the ended pid stands for a killed run; the open for use must take the machine
    // over rather than report it busy.
    spit(dir / "lock", std::to_string(child) + "\n");   // the killed run held the machine
    {
        sim::MachineDir md(dir);
        sim::Machine m;
        md.load(m);
    }
    EXPECT_FALSE(fs::exists(drive / gone));
    EXPECT_FALSE(fs::exists(drive / "DOS" / gone));
    EXPECT_TRUE(fs::exists(drive / live));
}

// A state file edited and summed again: every field is checked, not only the checksum.
TEST_F(StoreTest, ImpossibleValuesBehindAGoodChecksumAreRefused) {
    // Each case spoils one field of a freshly created machine and saves it with a valid checksum,
    // so only the loader's own field checks can refuse it, with "impossible value" and the reset
    // command in the message.
    struct Case { const char* what; std::function<void(sim::Machine&)> spoil; };
    const Case cases[] = {
        {"five bytes a pixel", [](sim::Machine& m) {
             m.vga.mode.kind = sim::ModeKind::Packed32;
             m.vga.mode.bytes_per_pixel = 5;
         }},
        {"no such mode kind", [](sim::Machine& m) { m.vga.mode.kind = static_cast<sim::ModeKind>(9); }},
        {"bank shift", [](sim::Machine& m) { m.vga.mode.bank_shift = 40; }},
        {"DAC component", [](sim::Machine& m) { m.vga.dac_component = 3; }},
        {"directory above the drive", [](sim::Machine& m) { m.dos.cwd = "..\\..\\.."; }},
        {"host directory", [](sim::Machine& m) { m.dos.cwd = "/etc"; }},
        {"another drive", [](sim::Machine& m) { m.dos.cwd = "D:\\X"; }},
        {"empty component", [](sim::Machine& m) { m.dos.cwd = "A\\\\B"; }},
        {"environment name", [](sim::Machine& m) { m.dos.env.emplace_back("A=B", "c"); }},
        {"environment size", [](sim::Machine& m) { m.dos.env.emplace_back("BIG", std::string(40000, 'x')); }},
        {"program segment", [](sim::Machine& m) { m.dos.program_psp = 0xB800; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The directory is removed so each case starts from a newly created machine.
        fs::remove_all(dir);
        {
            sim::MachineDir md(dir);
            sim::Machine m;
            md.create(sim::BoardConfig{}, m);
            c.spoil(m);
            md.save(m);   // the saver writes what it is given, with a good checksum
        }
        sim::MachineDir md(dir);
        sim::Machine m;
        try {
            md.load(m);
            ADD_FAILURE() << "loaded";
        } catch (const sim::StoreError& e) {
            EXPECT_NE(std::string(e.what()).find("impossible value"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("ogxsim init --force"), std::string::npos) << e.what();
        }
    }
    // What a run can leave is accepted.
    fs::remove_all(dir);
    sim::MachineDir md(dir);
    sim::Machine m;
    md.create(sim::BoardConfig{}, m);
    fs::create_directory(md.drive_c() / "Sub");
    m.run_command("cd SUB");
    m.run_command("set PATH=C:\\SUB");
    md.save(m);
    EXPECT_NO_THROW(md.load(m));
}

// default_machine_dir takes OGXMODE_MACHINE first, else XDG_STATE_HOME/ogxmode/machine, else
// HOME/.local/state/ogxmode/machine; the three variables are saved beforehand and restored
// afterwards so later tests see the original environment.
TEST_F(StoreTest, DefaultDirectoryFollowsTheEnvironment) {
    struct Saved {
        const char* name;
        std::optional<std::string> value;
    } saved[] = {{"OGXMODE_MACHINE", {}}, {"XDG_STATE_HOME", {}}, {"HOME", {}}};
    // Presence is recorded apart from the value, so a variable that was unset is unset again
    // instead of being set to an empty value.
    for (auto& s : saved)
        if (const char* v = std::getenv(s.name)) s.value = v;

    setenv("OGXMODE_MACHINE", "/m/dir", 1);
    setenv("XDG_STATE_HOME", "/x/state", 1);
    setenv("HOME", "/h", 1);
    EXPECT_EQ(sim::default_machine_dir(), fs::path("/m/dir"));
    unsetenv("OGXMODE_MACHINE");
    EXPECT_EQ(sim::default_machine_dir(), fs::path("/x/state/ogxmode/machine"));
    unsetenv("XDG_STATE_HOME");
    EXPECT_EQ(sim::default_machine_dir(), fs::path("/h/.local/state/ogxmode/machine"));

    for (auto& s : saved) {
        if (s.value)
            setenv(s.name, s.value->c_str(), 1);
        else
            unsetenv(s.name);
    }
}

}  // namespace
