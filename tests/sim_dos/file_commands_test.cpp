// The file commands of the command interpreter (DIR, COPY, REN, DEL, MD, RD, CD, PATH): a table
// of command lines with what each shows and what it leaves on the drive, and DIR's format.
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <regex>

#include "tests/sim_dos/dos_support.h"

namespace fs = std::filesystem;
using dos_test::DosTest;
using dos_test::slurp;
using dos_test::spit;

namespace {

// Every entry that populate() touches gets this time as both access and modification time, so
// DIR's date and time columns are the same for each line; SetUp sets TZ to UTC so the listing
// turns it into the same clock time on any host.
constexpr time_t STAMP = 1797113100;   // 12-12-26 10:05p (UTC)
// tree() stores this marker for a directory, and a case's changes use it to expect a new directory
// instead of file bytes.
const char* const DIRECTORY = "<DIR>";

// Each case of the command table calls populate() again, so every command line starts from the
// same C:\WORK and the same current directory.
class FileCommandsTest : public DosTest {
protected:
    // The base SetUp must run first so the machine exists before attach_host() links it; the host
    // then collects console output, which run() returns.
    void SetUp() override {
        DosTest::SetUp();
        attach_host();
        setenv("TZ", "UTC", 1);
        tzset();
        populate();
    }
    fs::path work() const { return drive() / "WORK"; }

    // C:\WORK with a few files, a directory with a file, an empty directory; the current directory.
    void populate() {
        // Removing the old tree first undoes whatever an earlier case renamed, deleted or created,
        // so tree() compares against the same starting state each time.
        fs::remove_all(work());
        fs::create_directories(work() / "SUB");
        fs::create_directories(work() / "EMPTY");
        spit(work() / "A.TXT", "alpha");
        spit(work() / "B.TXT", "beta");
        // The host spells this name in lower case, which lets the cases check case-insensitive
        // matching and that COPY and DIR show it as README.TXT.
        spit(work() / "readme.txt", "read me");
        // Over the 100-byte limit in tree(), so it is compared as "12345 bytes"; DIR shows it as
        // 12,345 with no extension.
        spit(work() / "NOTES", std::string(12345, 'n'));
        spit(work() / "RO.TXT", "keep");
        spit(work() / "SUB" / "S.TXT", "s");
        // No write bit for anyone, so the drive treats RO.TXT as read-only: COPY onto it and ERASE
        // *.txt report Access denied, yet the table expects REN to rename it.
        fs::permissions(work() / "RO.TXT", fs::perms::owner_read | fs::perms::group_read);
        // The trailing empty name stands for C:\WORK itself, so the directory's own times are set
        // too; AT_SYMLINK_NOFOLLOW stamps an entry without following it.
        for (const char* name : {"A.TXT", "B.TXT", "readme.txt", "NOTES", "RO.TXT", "SUB/S.TXT", "SUB", "EMPTY", ""}) {
            struct timespec times[2] = {{STAMP, 0}, {STAMP, 0}};
            utimensat(AT_FDCWD, (work() / name).c_str(), times, AT_SYMLINK_NOFOLLOW);
        }
        // Set directly, not through CD, so relative names in every case resolve inside C:\WORK
        // even after a case changed directory.
        machine.dos.cwd = "WORK";
    }
    // Everything below C:\WORK: file bytes, "<DIR>" for a directory.
    std::map<std::string, std::string> tree() const {
        std::map<std::string, std::string> out;
        // Keys are host paths relative to WORK with '/' separators, matching the "SUB/S.TXT" form
        // used in the cases' changes.
        for (auto& e : fs::recursive_directory_iterator(work()))
            out[fs::relative(e.path(), work()).string()] =
                e.is_directory() ? DIRECTORY : e.file_size() > 100 ? std::to_string(e.file_size()) + " bytes" : slurp(e.path());
        return out;
    }
    // Clearing first makes the returned text only what this one command line printed; a wrong exit
    // status fails with the line attached.
    std::string run(const std::string& line, int expected_status) {
        host.output.clear();
        EXPECT_EQ(machine.run_command(line), expected_status) << line;
        return host.output;
    }
};

TEST_F(FileCommandsTest, CommandLinesShowTheirMessagesAndChangeOnlyWhatTheySay) {
    struct Case {
        const char* line;
        const char* keys;   // answers to the command's question
        int status;
        const char* shown;
        // An empty string means the path must be gone afterwards; any other value replaces or adds
        // that entry.
        std::map<std::string, std::string> changes;   // path -> bytes, "<DIR>", or "" when gone
    };
    // DEL on a whole directory asks this question; the expected output is built from it in the
    // loop below.
    const std::string ALL = "All files in directory will be deleted!\r\nAre you sure (Y/N)?";
    const Case cases[] = {
        // COPY
        {"copy A.TXT C.TXT", "", 0, "        1 file(s) copied\r\n", {{"C.TXT", "alpha"}}},
        {"COPY a.txt SUB", "", 0, "        1 file(s) copied\r\n", {{"SUB/A.TXT", "alpha"}}},
        {"copy A.TXT B.TXT", "", 0, "        1 file(s) copied\r\n", {{"B.TXT", "alpha"}}},
        // A new file gets the name DOS makes: README.TXT, however the host spells the source.
        {"copy *.txt SUB\\", "", 0, "A.TXT\r\nB.TXT\r\nREADME.TXT\r\nRO.TXT\r\n        4 file(s) copied\r\n",
         {{"SUB/A.TXT", "alpha"}, {"SUB/B.TXT", "beta"}, {"SUB/README.TXT", "read me"}, {"SUB/RO.TXT", "keep"}}},
        {"copy ?.TXT *.BAK", "", 0, "A.TXT\r\nB.TXT\r\n        2 file(s) copied\r\n",
         {{"A.BAK", "alpha"}, {"B.BAK", "beta"}}},
        {"copy A.TXT + B.TXT AB.TXT", "", 0, "A.TXT\r\nB.TXT\r\n        1 file(s) copied\r\n",
         {{"AB.TXT", "alphabeta\x1A"}}},
        {"copy A.TXT+B.TXT", "", 0, "A.TXT\r\nB.TXT\r\n        1 file(s) copied\r\n", {{"A.TXT", "alphabeta\x1A"}}},
        {"copy SUB\\S.TXT", "", 0, "        1 file(s) copied\r\n", {{"S.TXT", "s"}}},
        {"copy A.TXT CON", "", 0, "alpha        1 file(s) copied\r\n", {}},
        {"copy A.TXT NUL", "", 0, "        1 file(s) copied\r\n", {}},
        {"copy NOPE.TXT X.TXT", "", 1, "File not found - NOPE.TXT\r\n        0 file(s) copied\r\n", {}},
        {"copy A.TXT A.TXT", "", 1, "File cannot be copied onto itself\r\n        0 file(s) copied\r\n", {}},
        {"copy A.TXT", "", 1, "File cannot be copied onto itself\r\n        0 file(s) copied\r\n", {}},
        {"copy A.TXT RO.TXT", "", 1, "Access denied - RO.TXT\r\n        0 file(s) copied\r\n", {}},
        {"copy A.TXT NODIR\\X.TXT", "", 1, "Path not found - NODIR\\X.TXT\r\n        0 file(s) copied\r\n", {}},
        {"copy A.TXT NODIR\\", "", 1, "Invalid directory\r\n        0 file(s) copied\r\n", {}},
        {"copy *.XYZ SUB", "", 1, "File not found - *.XYZ\r\n        0 file(s) copied\r\n", {}},
        {"copy", "", 1, "Required parameter missing\r\n", {}},
        {"copy A.TXT B.TXT C.TXT", "", 1, "Too many parameters - C.TXT\r\n", {}},
        {"copy /Q A.TXT C.TXT", "", 1, "Invalid switch - /Q\r\n", {}},
        // REN
        {"ren A.TXT Z.TXT", "", 0, "", {{"A.TXT", ""}, {"Z.TXT", "alpha"}}},
        {"RENAME SUB\\S.TXT T.TXT", "", 0, "", {{"SUB/S.TXT", ""}, {"SUB/T.TXT", "s"}}},
        {"ren ?.TXT *.DOC", "", 0, "", {{"A.TXT", ""}, {"B.TXT", ""}, {"A.DOC", "alpha"}, {"B.DOC", "beta"}}},
        {"ren RO.TXT R.TXT", "", 0, "", {{"RO.TXT", ""}, {"R.TXT", "keep"}}},
        {"ren A.TXT B.TXT", "", 1, "Duplicate file name or file not found\r\n", {}},
        {"ren NOPE.TXT Y.TXT", "", 1, "Duplicate file name or file not found\r\n", {}},
        {"ren SUB S2", "", 1, "Duplicate file name or file not found\r\n", {}},
        {"ren A.TXT SUB\\X.TXT", "", 1, "Invalid parameter - SUB\\X.TXT\r\n", {}},
        {"ren A.TXT", "", 1, "Required parameter missing\r\n", {}},
        {"ren A.TXT a+b", "", 1, "Invalid filename - a+b\r\n", {}},
        // DEL
        {"del A.TXT", "", 0, "", {{"A.TXT", ""}}},
        {"erase *.txt", "", 1, "Access denied - RO.TXT\r\n", {{"A.TXT", ""}, {"B.TXT", ""}, {"readme.txt", ""}}},
        {"del ?.TXT", "", 0, "", {{"A.TXT", ""}, {"B.TXT", ""}}},
        {"del NOPE.TXT", "", 1, "File not found - NOPE.TXT\r\n", {}},
        {"del *.XYZ", "", 1, "File not found - *.XYZ\r\n", {}},
        {"del SUB", "n", 0, "", {}},
        {"del SUB", "xY", 0, "", {{"SUB/S.TXT", ""}}},
        {"del SUB\\*.*", "y", 0, "", {{"SUB/S.TXT", ""}}},
        {"del EMPTY", "y", 1, "File not found - EMPTY\r\n", {}},
        {"del", "", 1, "Required parameter missing\r\n", {}},
        // MD, RD
        {"md NEW", "", 0, "", {{"NEW", DIRECTORY}}},
        {"mkdir SUB\\DEEP", "", 0, "", {{"SUB/DEEP", DIRECTORY}}},
        {"MD\\WORK\\NEW", "", 0, "", {{"NEW", DIRECTORY}}},
        {"md SUB", "", 1, "Unable to create directory\r\n", {}},
        {"md A.TXT", "", 1, "Unable to create directory\r\n", {}},
        {"md NODIR\\X", "", 1, "Unable to create directory\r\n", {}},
        {"md", "", 1, "Required parameter missing\r\n", {}},
        {"rd EMPTY", "", 0, "", {{"EMPTY", ""}}},
        {"RMDIR \\WORK\\EMPTY", "", 0, "", {{"EMPTY", ""}}},
        {"rd SUB", "", 1, "Invalid path, not directory,\r\nor directory not empty\r\n", {}},
        {"rd NOPE", "", 1, "Invalid path, not directory,\r\nor directory not empty\r\n", {}},
        {"rd A.TXT", "", 1, "Invalid path, not directory,\r\nor directory not empty\r\n", {}},
        {"rd .", "", 1, "Attempt to remove current directory - .\r\n", {}},
        {"rd \\WORK", "", 1, "Attempt to remove current directory - \\WORK\r\n", {}},
        // CD, TYPE, PATH and the rest keep the files as they are
        {"cd NOPE", "", 1, "Invalid directory\r\n", {}},
        {"cd A.TXT", "", 1, "Invalid directory\r\n", {}},
        {"cd", "", 0, "C:\\WORK\r\n", {}},
        {"type a.txt", "", 0, "alpha", {}},
        {"dir NOPE.*", "", 1,
         "\r\n Volume in drive C has no label\r\n Volume Serial Number is 1C22-0A94\r\n Directory of C:\\WORK\r\n"
         "\r\nFile not found\r\n", {}},
        {"dir NODIR\\*.*", "", 1, "Path not found\r\n", {}},
        {"dir /X", "", 1, "Invalid switch - /X\r\n", {}},
        {"dir *.txt /b", "", 0, "A.TXT\r\nB.TXT\r\nREADME.TXT\r\nRO.TXT\r\n", {}},
        {"DIR/B SUB", "", 0, "S.TXT\r\n", {}},
        {"dir a /b", "", 0, "A.TXT\r\n", {}},
        {"dir *. /b", "", 0, "EMPTY\r\nNOTES\r\nSUB\r\n", {}},
        {"dir *.txt > LIST.TXT", "", 0, "", {{"LIST.TXT", "*"}}},
    };
    // Taken once after SetUp's populate(); since each case rebuilds the same tree, every case's
    // expectation starts from this copy.
    const auto before = tree();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        populate();
        // Keys are queued before the command runs so its question reads them from the key queue
        // instead of ending the key source.
        type(c.keys);
        std::string shown = run(c.line, c.status);
        // Only the last key appears after the question, upper-cased and followed by CRLF: keys
        // "xY" expect ALL + "Y\r\n", keys "n" expect ALL + "N\r\n".
        std::string question = std::string(c.keys).empty() ? "" : ALL + c.keys[std::string(c.keys).size() - 1];
        if (!question.empty()) {
            question.back() = static_cast<char>(toupper(question.back()));
            question += "\r\n";
        }
        EXPECT_EQ(shown, question + c.shown);
        // Proves every queued key was read, including the 'x' in "xY" that comes before the
        // accepted answer.
        EXPECT_TRUE(machine.keys.empty());
        auto expected = before;
        for (const auto& [path, bytes] : c.changes) {
            if (bytes.empty()) expected.erase(path);
            else expected[path] = bytes;
        }
        auto after = tree();
        // LIST.TXT's bytes depend on the listing, so they are replaced by "*" only when the case
        // expects the file; an unexpected LIST.TXT still makes the maps differ.
        if (after.count("LIST.TXT") && expected.count("LIST.TXT")) after["LIST.TXT"] = "*";
        EXPECT_EQ(after, expected);
    }
}

TEST_F(FileCommandsTest, DirShowsTheDosListing) {
    std::string shown = run("dir", 0);
    const std::string head =
        "\r\n"
        " Volume in drive C has no label\r\n"
        " Volume Serial Number is 1C22-0A94\r\n"
        " Directory of C:\\WORK\r\n"
        "\r\n"
        ".              <DIR>       12-12-26  10:05p\r\n"
        "..             <DIR>       12-12-26  10:05p\r\n"
        "A        TXT             5 12-12-26  10:05p\r\n"
        "B        TXT             4 12-12-26  10:05p\r\n"
        "EMPTY          <DIR>       12-12-26  10:05p\r\n"
        "NOTES               12,345 12-12-26  10:05p\r\n"
        "README   TXT             7 12-12-26  10:05p\r\n"
        "RO       TXT             4 12-12-26  10:05p\r\n"
        "SUB            <DIR>       12-12-26  10:05p\r\n"
        "        9 file(s)         12,365 bytes\r\n";
    // Everything up to the summary line is fixed by the stamped times and sizes; 12,365 is the sum
    // of the five file sizes 5 + 4 + 12345 + 7 + 4.
    ASSERT_EQ(shown.substr(0, head.size()), head);
    // The free-bytes figure depends on the host disk, so only its shape is matched.
    EXPECT_TRUE(std::regex_match(shown.substr(head.size()), std::regex(" {2,}[0-9][0-9,]* bytes free\r\n")))
        << shown.substr(head.size());
    // The tail has a fixed length although the number varies, which pins the padded width of the
    // free-bytes line.
    EXPECT_EQ(shown.size() - head.size(), 32u + 13u);

    // The root has no "." and "..", a name that does not fit 8.3 stands as it is, and /W puts
    // five names on a line.
    spit(drive() / "longername.text", "");
    // Brackets mark directories in the wide listing, and the long host name is shown upper-cased
    // in full.
    shown = run("dir \\ /w", 0);
    EXPECT_NE(shown.find(" Directory of C:\\\r\n\r\nAUTOEXEC.BAT    COMMAND.COM     CONFIG.SYS      [DOS]           "
                         "LONGERNAME.TEXT\r\nOGXDIAG.EXE     OGXMODE.EXE     [WORK]\r\n        8 file(s)"),
              std::string::npos)
        << shown;
    shown = run("dir C:\\", 0);
    EXPECT_NE(shown.find("\r\nLONGERNAME.TEXT" + std::string(13, ' ') + "0 "), std::string::npos) << shown;
    // A root listing with an entry named "." would put a CRLF and ".  " in the output.
    EXPECT_EQ(shown.find("\r\n.  "), std::string::npos);

    // /P waits for a key after each screenful.
    for (int i = 0; i < 30; ++i) spit(work() / ("F" + std::to_string(i) + ".TXT"), "");
    type("xx");   // 46 lines: two pauses
    // Each pause takes one queued key; the empty queue afterwards shows both pauses happened.
    shown = run("dir /p", 0);
    EXPECT_TRUE(machine.keys.empty());
    EXPECT_NE(shown.find("Press any key to continue . . .\r\n\r\n(continuing C:\\WORK)\r\n"), std::string::npos);
}

TEST_F(FileCommandsTest, PathAndPromptSetTheEnvironment) {
    EXPECT_EQ(run("path", 0), "PATH=C:\\;C:\\DOS\r\n");
    EXPECT_EQ(run("path c:\\util;c:\\dos", 0), "");
    EXPECT_EQ(run("PATH", 0), "PATH=C:\\UTIL;C:\\DOS\r\n");
    // A lone semicolon clears the variable, after which PATH reports No Path.
    EXPECT_EQ(run("path ;", 0), "");
    EXPECT_EQ(run("path", 0), "No Path\r\n");
    EXPECT_EQ(run("ogxdiag ext", 1), "Bad command or file name\r\n");
    for (int i = 0; i < 6; ++i) machine.keys.push_back(' ');   // a key for each of its test screens
    // With an explicit path, even one through DOS\.., the program runs without a PATH search and
    // its output goes to NUL.
    EXPECT_EQ(run("\\dos\\..\\ogxdiag ext >nul", 0), "");   // a path still finds the program
    EXPECT_EQ(run("prompt [$p]", 0), "");
    std::string value;
    ASSERT_TRUE(machine.get_env("PROMPT", value));
    EXPECT_EQ(value, "[$p]");
    // PROMPT with no text removes the variable instead of setting it to empty.
    EXPECT_EQ(run("prompt", 0), "");
    EXPECT_FALSE(machine.get_env("PROMPT", value));
    // A 600-character PATH does not fit the environment block, so the command fails with status 1
    // and prints only the error.
    EXPECT_EQ(run("path " + std::string(600, 'X'), 1), "Out of environment space\r\n");
    EXPECT_EQ(run("ver", 0), "\r\nDOS Version 6.22\r\n");
}

}  // namespace
