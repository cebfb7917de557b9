// Drive C: on its host folder: paths stay inside it, names match case-insensitively, read-only
// files stay unwritten, and the file services read, write, seek and truncate.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <vector>

#include "sim/dos/dos.h"
#include "sim/dos/drive.h"
#include "sim/store/store.h"
#include "tests/sim_dos/dos_support.h"

namespace fs = std::filesystem;
using dos_test::DosTest;

namespace {

// Everything in the folder tree, as relative paths.
std::set<std::string> tree(const fs::path& root) {
    std::set<std::string> out;
    for (auto& e : fs::recursive_directory_iterator(root))
        out.insert(fs::relative(e.path(), root).string());
    return out;
}

TEST_F(DosTest, PathsThatLeaveTheDriveOrAreNoDosNamesAreRefused) {
    // Something outside the drive that a path might try to reach.
    dos_test::spit(dir / "OUTSIDE.TXT", "secret");
    auto before = tree(dir);
    struct Case { const char* path; uint16_t code; };
    const Case cases[] = {
        {"..\\OUTSIDE.TXT", sim::DOS_E_PATH_NOT_FOUND},
        {"C:\\..\\OUTSIDE.TXT", sim::DOS_E_PATH_NOT_FOUND},
        {"DOS\\..\\..\\OUTSIDE.TXT", sim::DOS_E_PATH_NOT_FOUND},
        {"../OUTSIDE.TXT", sim::DOS_E_PATH_NOT_FOUND},
        {"\\\\host\\share\\X", sim::DOS_E_PATH_NOT_FOUND},
        {"D:\\OUTSIDE.TXT", sim::DOS_E_INVALID_DRIVE},
        {"A:X", sim::DOS_E_INVALID_DRIVE},
        {"a;rm -rf ~", sim::DOS_E_PATH_NOT_FOUND},
        {"X*", sim::DOS_E_PATH_NOT_FOUND},
        {"X?.TXT", sim::DOS_E_PATH_NOT_FOUND},
        {"A|B", sim::DOS_E_PATH_NOT_FOUND},
        {"A<B", sim::DOS_E_PATH_NOT_FOUND},
        {"A\"B", sim::DOS_E_PATH_NOT_FOUND},
        {"A+B", sim::DOS_E_PATH_NOT_FOUND},
        {"A\x01" "B", sim::DOS_E_PATH_NOT_FOUND},
        {"A.B.C", sim::DOS_E_PATH_NOT_FOUND},
        {".profile", sim::DOS_E_PATH_NOT_FOUND},
        {"", sim::DOS_E_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(open(c.path, 0), c.code);
        EXPECT_EQ(create(c.path), c.code);
        sim::Regs del = dos(0x4100, 0, 0, 0, c.path);
        EXPECT_TRUE(del.carry());
    }
    // An absolute host path is a path on drive C:, where it does not exist.
    std::string host_path = (dir / "OUTSIDE.TXT").string();
    EXPECT_EQ(open(host_path.c_str(), 0), sim::DOS_E_PATH_NOT_FOUND);
    EXPECT_EQ(tree(dir), before);
    EXPECT_EQ(dos_test::slurp(dir / "OUTSIDE.TXT"), "secret");
}

TEST_F(DosTest, SymbolicLinksAreNeverFollowed) {
    dos_test::spit(dir / "target.txt", "outside");
    fs::create_directories(dir / "outdir");
    fs::create_symlink(dir / "target.txt", drive() / "LINK.TXT");
    fs::create_directory_symlink(dir / "outdir", drive() / "OUT");

    EXPECT_EQ(open("LINK.TXT", 0), sim::DOS_E_ACCESS_DENIED);
    EXPECT_EQ(open("LINK.TXT", 2), sim::DOS_E_ACCESS_DENIED);
    EXPECT_EQ(create("LINK.TXT"), sim::DOS_E_ACCESS_DENIED);
    EXPECT_TRUE(dos(0x4100, 0, 0, 0, "LINK.TXT").carry());
    EXPECT_EQ(create("OUT\\NEW.TXT"), sim::DOS_E_PATH_NOT_FOUND);
    EXPECT_TRUE(dos(0x3B00, 0, 0, 0, "OUT").carry());
    EXPECT_EQ(machine.run_command("type LINK.TXT > COPY.TXT"), 1);
    // The shell's file commands neither see the links nor write, rename or remove through them.
    for (const char* line : {"copy AUTOEXEC.BAT LINK.TXT", "copy AUTOEXEC.BAT OUT", "copy AUTOEXEC.BAT OUT\\X",
                             "copy LINK.TXT X.TXT", "copy *.TXT OUT", "ren LINK.TXT X.TXT", "ren CONFIG.SYS LINK.TXT",
                             "del LINK.*", "del OUT", "md OUT\\X", "rd OUT", "cd OUT"})
        EXPECT_NE(machine.run_command(line), 0) << line;
    EXPECT_FALSE(fs::exists(drive() / "X.TXT"));
    EXPECT_TRUE(fs::exists(drive() / "CONFIG.SYS"));
    machine.run_command("dir > LIST.TXT");
    EXPECT_EQ(dos_test::slurp(drive() / "LIST.TXT").find("LINK"), std::string::npos);
    EXPECT_EQ(dos_test::slurp(drive() / "LIST.TXT").find("OUT "), std::string::npos);

    EXPECT_EQ(dos_test::slurp(dir / "target.txt"), "outside");
    EXPECT_TRUE(fs::is_symlink(drive() / "LINK.TXT"));
    EXPECT_TRUE(fs::is_empty(dir / "outdir"));
    EXPECT_EQ(dos_test::slurp(drive() / "COPY.TXT"), "Access denied - LINK.TXT\r\n");

    // A dangling link is no entry DOS shows: COPY onto it asks nothing and creates nothing.
    fs::create_symlink(dir / "nowhere.txt", drive() / "DANGLE.TXT");
    machine.run_command("copy AUTOEXEC.BAT DANGLE.TXT > COPY.TXT");
    const std::string said = dos_test::slurp(drive() / "COPY.TXT");
    EXPECT_EQ(said.find("Overwrite"), std::string::npos) << said;
    EXPECT_NE(said.find("Access denied"), std::string::npos) << said;
    EXPECT_FALSE(fs::exists(dir / "nowhere.txt"));
}

TEST_F(DosTest, NamesMatchCaseInsensitivelyAndNewFilesGetDosNames) {
    uint16_t h = 0;
    ASSERT_EQ(create("MyRep.txt", &h), 0);
    EXPECT_EQ(write(h, "first"), 0);
    close(h);
    EXPECT_TRUE(tree(drive()).count("MYREP.TXT")) << "DOS names are upper case";

    ASSERT_EQ(open("MYREP.TXT", 0, &h), 0);
    EXPECT_EQ(read(h, 100), "first");
    close(h);
    // Creating under another spelling replaces the same file.
    ASSERT_EQ(create("myrep.TXT", &h), 0);
    EXPECT_EQ(write(h, "second"), 0);
    close(h);
    EXPECT_EQ(tree(drive()).count("myrep.TXT"), 0u);
    EXPECT_EQ(dos_test::slurp(drive() / "MYREP.TXT"), "second");

    // Long names are cut to 8.3, as DOS cuts them; the long spelling then finds the same file.
    ASSERT_EQ(create("C:\\LongFileName.Text", &h), 0);
    EXPECT_EQ(write(h, "long"), 0);
    close(h);
    EXPECT_TRUE(tree(drive()).count("LONGFILE.TEX"));
    EXPECT_EQ(tree(drive()).count("LongFileName.Text"), 0u);
    ASSERT_EQ(open("longfile.tex", 0, &h), 0);
    EXPECT_EQ(read(h, 100), "long");
    close(h);
    ASSERT_EQ(open("LONGFILENAME.TEXT", 0, &h), 0);
    close(h);

    // Directories: chdir, the current directory as the folder spells it, '..' inside the drive.
    fs::create_directory(drive() / "Sub");
    char cwd[64] = {};
    EXPECT_FALSE(dos(0x3B00, 0, 0, 0, "c:\\SUB").carry());
    EXPECT_FALSE(dos(0x4700, 0, 0, 0, cwd).carry());
    EXPECT_STREQ(cwd, "Sub");
    EXPECT_EQ(open("..\\ogxmode.exe", 0, &h), 0);
    close(h);
    EXPECT_EQ(open("OGXMODE.EXE", 0), sim::DOS_E_FILE_NOT_FOUND);
    EXPECT_EQ(create("NEW.TXT"), 0);
    EXPECT_TRUE(fs::exists(drive() / "Sub" / "NEW.TXT"));
    EXPECT_FALSE(dos(0x3B00, 0, 0, 0, "\\").carry());
    EXPECT_TRUE(dos(0x3B00, 0, 0, 0, "..").carry());
    EXPECT_FALSE(dos(0x4700, 0, 0, 0, cwd).carry());
    EXPECT_STREQ(cwd, "");
}

TEST_F(DosTest, AFileWithoutWritePermissionIsReadOnly) {
    dos_test::spit(drive() / "RO.TXT", "keep me");
    fs::permissions(drive() / "RO.TXT", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

    uint16_t h = 0;
    ASSERT_EQ(open("ro.txt", 0, &h), 0);
    EXPECT_EQ(read(h, 100), "keep me");
    EXPECT_EQ(write(h, "x"), sim::DOS_E_ACCESS_DENIED);   // a handle opened for reading
    close(h);
    EXPECT_EQ(open("RO.TXT", 1), sim::DOS_E_ACCESS_DENIED);
    EXPECT_EQ(open("RO.TXT", 2), sim::DOS_E_ACCESS_DENIED);
    EXPECT_EQ(create("RO.TXT"), sim::DOS_E_ACCESS_DENIED);
    sim::Regs del = dos(0x4100, 0, 0, 0, "RO.TXT");
    EXPECT_TRUE(del.carry());
    EXPECT_EQ(del.ax, sim::DOS_E_ACCESS_DENIED);
    sim::Regs attr = dos(0x4300, 0, 0, 0, "RO.TXT");
    EXPECT_FALSE(attr.carry());
    EXPECT_EQ(attr.cx, 0x21);
    EXPECT_EQ(dos_test::slurp(drive() / "RO.TXT"), "keep me");

    // A new file created with the read-only attribute is written through its handle only.
    ASSERT_EQ(create("NEWRO.TXT", &h, 0x01), 0);
    EXPECT_EQ(write(h, "data"), 0);
    close(h);
    EXPECT_EQ(open("NEWRO.TXT", 2), sim::DOS_E_ACCESS_DENIED);
}

TEST_F(DosTest, ReadWriteSeekAndTruncateRoundTrip) {
    uint16_t h = 0;
    ASSERT_EQ(create("DATA.BIN", &h), 0);
    EXPECT_EQ(write(h, "hello world"), 0);

    auto seek = [&](uint8_t how, int32_t offset, uint32_t* at) {
        sim::Regs r = dos(static_cast<uint16_t>(0x4200 | how), h, static_cast<uint16_t>(offset >> 16),
                     static_cast<uint16_t>(offset & 0xFFFF));
        if (!r.carry() && at) *at = (static_cast<uint32_t>(r.dx) << 16) | r.ax;
        return r.carry() ? r.ax : 0;
    };
    uint32_t at = 0;
    EXPECT_EQ(seek(0, 0, &at), 0);
    EXPECT_EQ(at, 0u);
    EXPECT_EQ(read(h, 5), "hello");
    EXPECT_EQ(seek(1, 1, &at), 0);
    EXPECT_EQ(at, 6u);
    EXPECT_EQ(read(h, 100), "world");
    EXPECT_EQ(seek(2, -5, &at), 0);
    EXPECT_EQ(at, 6u);
    EXPECT_EQ(write(h, "there"), 0);
    EXPECT_EQ(seek(2, 0, &at), 0);
    EXPECT_EQ(at, 11u);
    EXPECT_EQ(seek(1, -20, nullptr), sim::DOS_E_SEEK);   // before the start
    EXPECT_EQ(seek(0, 0x10000, &at), 0);                 // CX:DX as one 32-bit position
    EXPECT_EQ(at, 0x10000u);
    EXPECT_EQ(seek(0, 5, &at), 0);
    EXPECT_EQ(write(h, ""), 0);                          // CX = 0 truncates here
    EXPECT_EQ(close(h), 0);
    EXPECT_EQ(dos_test::slurp(drive() / "DATA.BIN"), "hello");

    // Handles: closed ones are invalid, and a run has at most 20 (five are the devices).
    EXPECT_EQ(close(h), sim::DOS_E_INVALID_HANDLE);
    EXPECT_TRUE(dos(0x3F00, h, 1, 0, &at).carry());
    std::vector<uint16_t> handles;
    uint16_t code = 0;
    while ((code = open("DATA.BIN", 0, &h)) == 0 && handles.size() < 40) handles.push_back(h);
    EXPECT_EQ(code, sim::DOS_E_TOO_MANY_FILES);
    EXPECT_EQ(handles.size(), sim::DOS_MAX_HANDLES - 5u);
    close(handles.front());
    EXPECT_EQ(open("DATA.BIN", 0, &h), 0);
    EXPECT_EQ(h, handles.front());
}

// The drive is the FAT16 drive DOS 5 knows: no file reaches 2 GB. A write past that end takes
// fewer bytes (a full disk), and a zero-byte write there does not extend the file.
TEST_F(DosTest, NoFileOutgrowsTheDrive) {
    uint16_t h = 0;
    ASSERT_EQ(create("BIG.BIN", &h), 0);
    auto seek_to = [&](uint32_t position) {
        sim::Regs r = dos(0x4200, h, static_cast<uint16_t>(position >> 16), static_cast<uint16_t>(position));
        EXPECT_FALSE(r.carry());
    };
    auto write_count = [&](const std::string& bytes) {
        sim::Regs r = dos(0x4000, h, static_cast<uint16_t>(bytes.size()), 0, bytes.data());
        EXPECT_FALSE(r.carry());
        return r.ax;
    };
    seek_to(0xFFFFFFFF);
    EXPECT_EQ(write_count(""), 0);
    EXPECT_EQ(fs::file_size(drive() / "BIG.BIN"), 0u);
    const uint32_t end = static_cast<uint32_t>(sim::drive::DRIVE_BYTES);
    EXPECT_LT(end, 0x80000000u);
    seek_to(end - 3);
    EXPECT_EQ(write_count("abcdef"), 3);   // up to the end of the drive
    EXPECT_EQ(write_count("g"), 0);
    EXPECT_EQ(fs::file_size(drive() / "BIG.BIN"), end);
    EXPECT_EQ(close(h), 0);
    EXPECT_LE(sim::drive::free_bytes(drive()), sim::drive::DRIVE_BYTES);
}

TEST_F(DosTest, DevicesAndSpecialFilesAreNoHostFiles) {
    uint16_t h = 0;
    ASSERT_EQ(create("NUL", &h), 0);
    EXPECT_EQ(write(h, "gone"), 0);
    close(h);
    ASSERT_EQ(open("nul.txt", 0, &h), 0);
    EXPECT_EQ(read(h, 10), "");
    close(h);
    ASSERT_EQ(mkfifo((drive() / "PIPE").c_str(), 0644), 0);
    EXPECT_EQ(open("PIPE", 0), sim::DOS_E_ACCESS_DENIED);   // never blocks on the FIFO
    EXPECT_EQ(open("DOS", 0), sim::DOS_E_ACCESS_DENIED);
    EXPECT_FALSE(fs::exists(drive() / "NUL"));
}

}  // namespace

namespace {

TEST_F(DosTest, PopulatingTheDriveReplacesLinksInsteadOfWritingThroughThem) {
    dos_test::spit(dir / "precious.txt", "mine");
    fs::remove(drive() / "OGXMODE.EXE");
    fs::create_symlink(dir / "precious.txt", drive() / "OGXMODE.EXE");
    fs::remove_all(drive() / "DOS");
    fs::create_directory_symlink(dir, drive() / "DOS");
    sim::populate_drive(drive());
    EXPECT_EQ(dos_test::slurp(dir / "precious.txt"), "mine");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(drive() / "OGXMODE.EXE")));
    EXPECT_EQ(dos_test::slurp(drive() / "OGXMODE.EXE").substr(0, 2), "MZ");
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(drive() / "DOS")));
}

}  // namespace

// Function 60h: the full name as DOS makes it, whether the file exists or not.
TEST_F(DosTest, TruenameGivesTheFullUpperCaseName) {
    fs::create_directory(drive() / "Sub");
    ASSERT_FALSE(dos(0x3B00, 0, 0, 0, "SUB").carry());
    struct Case { const char* path; const char* full; };
    const Case cases[] = {
        {"report.log", "C:\\SUB\\REPORT.LOG"},
        {"..\\ogxmode.exe", "C:\\OGXMODE.EXE"},
        {"c:/Sub/./LongFileName.Text", "C:\\SUB\\LONGFILE.TEX"},
        {"\\", "C:\\"},
        {"C:..\\OGXMODE.EXE", "C:\\OGXMODE.EXE"},
    };
    for (const Case& c : cases) {
        char buffer[128] = {};
        std::strcpy(buffer, c.path);
        sim::Regs r = dos(0x6000, 0, 0, 0, buffer);
        EXPECT_FALSE(r.carry()) << c.path;
        EXPECT_STREQ(buffer, c.full) << c.path;
    }
    char buffer[128] = "..\\..\\OUT";
    EXPECT_TRUE(dos(0x6000, 0, 0, 0, buffer).carry());
    std::strcpy(buffer, "D:\\X");
    EXPECT_TRUE(dos(0x6000, 0, 0, 0, buffer).carry());
}
