// The information report: its file, its sections, the DOS commands behind it, and bad names.
#include "tests/screens/screens_fixture.h"

#include <set>

#include "timing/apply.h"

namespace screens_test {
namespace {

// Puts a CR before every LF, so "a\nb" becomes "a\r\nb"; a CR already in the text is not looked
// at, so "\r\n" would become "\r\r\n".
std::string crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

class ReportTest : public ScreensTest {
protected:
    // Every path under the simulated drive, walked recursively; comparing two listings shows
    // whether any file was created or removed, but not whether one was changed.
    std::set<std::string> drive_listing() const {
        std::set<std::string> names;
        for (auto& e : fs::recursive_directory_iterator(drive())) names.insert(e.path().string());
        return names;
    }

    // Joins all 25 rows without separators, so a message that wraps at a row end still matches.
    bool screen_shows(const std::string& text) const {
        std::string all;   // rows joined, so that a text wrapped onto the next row is found too
        for (int r = 0; r < 25; ++r) all += row_text(r);
        return all.find(text) != std::string::npos;
    }

    // Runs write_report and returns the exit code when it ended the program, -1 otherwise.
    int report_exit(const char* name) {
        // An error exit in write_report arrives as a ProgramTerminated exception carrying the exit
        // code; a normal return is reported as -1 so the tests can tell the two apart.
        try {
            write_report(name);
        } catch (const sim::ProgramTerminated& end) {
            return end.code;
        }
        return -1;
    }
};

// Expected opening of the report for the default simulated machine. It uses LF line ends and is
// passed through crlf before it is compared with the file.
const char* const VGA_HEAD =
    "Video Information Program Version 1.03  (C) 1994 Quillon Technology Inc.\n"
    "+---------------------+\n|  VGA Configuration  |\n+---------------------+\n"
    "Quillon Orvanta GX PCI \n"
    "With 2M Video Display Memory installed\n"
    "ROM found at C0000h, Version 1.03.07\n"
    "Quillon DAC on board\n\n\n"
    "+-----------------------------------------+\n"
    "|  Video Power-up Configuration           |\n"
    "+-----------------------------------------+\n";

TEST_F(ReportTest, NamedReportHoldsEverySectionInOrder) {
    // Mode count 8 would give eight lines; clearing the listed bit of entry 2 removes one, leaving
    // the seven expected below.
    config_block().monitor_index = 0;   // Fixed Frequency: 8 reported modes
    apply_timing_class(8);
    timing_entry(2).flags &= static_cast<uint8_t>(~ENTRY_LISTED);

    EXPECT_EQ(report_exit("MYREP.TXT"), -1);
    const std::string report = read_file("MYREP.TXT");

    const std::string own = crlf(std::string(VGA_HEAD) +
        "Configured Monitor: Fixed Frequenced Monitor\n"
        "Configured video modes:\n"
        "   640  x  480  x  16      ->  31.5 KHz / 60.0 Hz  (-/-)\n"
        "   640  x  480  x  256     ->  31.5 KHz / 60.0 Hz  (-/-)\n"
        "   640  x  480  x  16M     ->  31.5 KHz / 60.0 Hz  (-/-)\n"
        "   800  x  600  x  16      ->  35.4 KHz / 56.0 Hz  (-/-)\n"
        "   800  x  600  x  256     ->  35.4 KHz / 56.0 Hz  (-/-)\n"
        "   800  x  600  x  65K     ->  35.4 KHz / 56.0 Hz  (-/-)\n"
        "   800  x  600  x  16M     ->  35.4 KHz / 56.0 Hz  (-/-)\n"
        "32-Bit Bus operation\n"
        "System Bus is PCI\n\n\n"
        "+----------------------+\n|  System Information  |\n+----------------------+\n"
        "DOS Version: 6.22\n"
        "Type of Computer: IBM PC AT or Compatible\n\n\n"
        "+-----------------------------+\n|  Environment Variables      |\n+-----------------------------+\n");
    // The prefix must match byte for byte, CR LF line ends included.
    ASSERT_EQ(report.substr(0, own.size()), own);
    // Every line of the program's own fits an 80-column screen.
    for (size_t at = 0, end; at < own.size(); at = end + 2) {
        end = own.find("\r\n", at);
        if (end == std::string::npos) end = own.size();
        EXPECT_LE(end - at, 80u) << own.substr(at, end - at);
    }

    // The rest comes from DOS commands, between the program's headers.
    const std::string autoexec_head = crlf("\n\n+-----------------------------+\n|  Contents of AUTOEXEC.BAT:  |\n"
                                           "+-----------------------------+\n");
    const std::string config_head = crlf("+---------------------------+\n|  Contents of CONFIG.SYS:  |\n"
                                         "+---------------------------+\n");
    const std::string memory_head = crlf("\n\n+-----------------------------+\n|  Conventional Memory        |\n"
                                         "+-----------------------------+");
    // Each header is searched for from the one before it, so finding all three also proves their
    // order.
    size_t a = report.find(autoexec_head, own.size());
    ASSERT_NE(a, std::string::npos);
    size_t c = report.find(config_head, a);
    ASSERT_NE(c, std::string::npos);
    size_t m = report.find(memory_head, c);
    ASSERT_NE(m, std::string::npos);

    // The environment section, between the program's own text and the AUTOEXEC header, must hold
    // the PATH variable.
    EXPECT_NE(report.substr(own.size(), a - own.size()).find("PATH="), std::string::npos);
    EXPECT_NE(report.substr(a, c - a).find(read_file("AUTOEXEC.BAT")), std::string::npos);
    EXPECT_NE(report.substr(c, m - c).find(read_file("CONFIG.SYS")), std::string::npos);
    EXPECT_GT(report.size(), m + memory_head.size() + 20);   // the memory listing
    // With both startup files readable, no section reports them as not available.
    EXPECT_EQ(report.find("N / A"), std::string::npos);
}

TEST_F(ReportTest, ConfiguredModeLinesFollowReportCountAndListedBits) {
    // With monitor 12 and monitor 28, 16 modes less the 1152x864x16 mode gives 15. Monitor 28
    // lists its modes even with every listed bit cleared.
    struct Case { uint8_t monitor; uint8_t timing_class; bool clear_listed; int lines; } cases[] = {
        {0, 8, false, 8},      // count 8: 640x480 and 800x600 only
        {2, 8, false, 12},     // count 12: up to 1024x768
        {12, 10, false, 15},   // count 16: 1152x864 without its 16-colour mode
        {9, 1, true, 0},       // nothing listed
        {28, 0, true, 15},     // the custom number lists its 16 modes whatever their bits
    };
    for (const Case& c : cases) {
        // Each case starts from a new config block, so the listed bits cleared in one case do not
        // carry into the next.
        config_new_block(config_block());
        config_block().monitor_index = c.monitor;
        apply_timing_class(c.timing_class);
        if (c.clear_listed)
            for (uint8_t i = 0; i < MODE_COUNT; ++i) timing_entry(i).flags &= static_cast<uint8_t>(~ENTRY_LISTED);
        ASSERT_EQ(report_exit("MODES.TXT"), -1);
        std::string report = read_file("MODES.TXT");
        size_t from = report.find("Configured video modes:");
        size_t to = report.find("32-Bit Bus operation");
        ASSERT_TRUE(from != std::string::npos && to != std::string::npos);
        std::string modes = report.substr(from, to - from);
        int lines = 0;
        // Each configured mode line holds one "->", so counting the arrows counts the lines.
        for (size_t at = modes.find("->"); at != std::string::npos; at = modes.find("->", at + 1)) ++lines;
        EXPECT_EQ(lines, c.lines) << "monitor " << int(c.monitor);
        EXPECT_EQ(modes.find("1152  x  864  x  16 "), std::string::npos);
        EXPECT_EQ(modes.find("1280"), std::string::npos);
    }
}

// A read-only CONFIG.SYS and a missing AUTOEXEC.BAT each give "N / A", indented by eight spaces,
// and the read-only file's contents are not copied into the report.
TEST_F(ReportTest, ReadOnlyOrMissingStartupFilesReadNotAvailable) {
    make_read_only("CONFIG.SYS");
    fs::remove(drive() / "AUTOEXEC.BAT");
    ASSERT_EQ(report_exit("R.TXT"), -1);
    std::string report = read_file("R.TXT");
    size_t a = report.find("Contents of AUTOEXEC.BAT:");
    size_t c = report.find("Contents of CONFIG.SYS:");
    size_t m = report.find("Conventional Memory");
    ASSERT_TRUE(a != std::string::npos && c != std::string::npos && m != std::string::npos);
    EXPECT_NE(report.substr(a, c - a).find("\r\n        N / A"), std::string::npos);
    EXPECT_NE(report.substr(c, m - c).find("\r\n        N / A"), std::string::npos);
    EXPECT_EQ(report.substr(c, m - c).find(read_file("CONFIG.SYS")), std::string::npos);
}

TEST_F(ReportTest, ExistingReportIsOverwritten) {
    // The old text is 2000 copies of 13 characters, 26000 bytes. Finding none of it afterwards
    // shows the file was replaced from its start, with no tail left over.
    write_file("OLD.TXT", repeat("older report ", 2000));
    ASSERT_EQ(report_exit("OLD.TXT"), -1);
    std::string report = read_file("OLD.TXT");
    EXPECT_EQ(report.find("older report"), std::string::npos);
    EXPECT_EQ(report.rfind("Video Information Program", 0), 0u);
}

// The names hold shell separators and redirections, a space, parent-directory steps, a directory
// that does not exist, a host path and 200 characters. Each must give exit code 1 and the error
// message, and leave the drive unchanged.
TEST_F(ReportTest, NamesThatCannotBeUsedEndWithExitCodeOneAndTouchNothing) {
    const std::set<std::string> before = drive_listing();
    const fs::path outside = dir.parent_path();
    std::string too_long(200, 'A');
    for (const char* name : {"a; rm -rf ~", "X.TXT >OGXMODE.EXE", "R.TXT|del OGXMODE.EXE", "TWO WORDS.TXT",
                             "..\\..\\ESCAPE.TXT", "C:\\NODIR\\R.TXT", "/tmp/OGXREP.TXT", too_long.c_str()}) {
        EXPECT_EQ(report_exit(name), 1) << name;
        EXPECT_EQ(drive_listing(), before) << name;
        EXPECT_TRUE(screen_shows("OPEN OUTPUT File ERROR !")) << name;
        // Repaints so the next name's error message cannot be matched by the one already on the
        // screen.
        paint_screen();
    }
    // Checks outside the drive too, so a name that escaped the drive would still be caught.
    EXPECT_FALSE(fs::exists(outside / "ESCAPE.TXT"));
    EXPECT_FALSE(fs::exists("/tmp/OGXREP.TXT"));
}

TEST_F(ReportTest, NoInterpreterWritesNothing) {
    // Without COMMAND.COM and with PATH pointing at C:\DOS, no DOS command can run. The queued
    // Enter closes the error box, write_report returns normally, nothing is written and no window
    // stays open.
    fs::remove(drive() / "COMMAND.COM");
    set_env("PATH", "C:\\DOS");
    const std::set<std::string> before = drive_listing();
    type(ENTER);   // the error box
    EXPECT_EQ(report_exit("R.TXT"), -1);
    EXPECT_EQ(drive_listing(), before);
    EXPECT_EQ(window_depth(), 0);
}

// An empty name writes INFO.LOG, pages it through MORE with the queued spaces and then deletes it,
// including the copy that was there before.
TEST_F(ReportTest, DefaultReportIsShownThroughMoreAndDeleted) {
    write_file("INFO.LOG", "an older report");
    type(repeat(" ", 20));   // MORE's pages
    EXPECT_EQ(report_exit(""), -1);
    EXPECT_FALSE(fs::exists(drive() / "INFO.LOG"));
}

TEST_F(ReportTest, F10ShowsTheReportAndComesBackToTheSameScreen) {
    paint_screen();
    Screen before = snapshot();
    type(repeat(" ", 20));
    show_information();
    EXPECT_TRUE(same_screen(snapshot(), before));
    EXPECT_FALSE(fs::exists(drive() / "INFO.LOG"));
    // After the report, the BIOS mode byte at 0449h is back to 3.
    EXPECT_EQ(machine.read8(0, 0x449), 3);
}

TEST_F(ReportTest, F10WithAnUnwritableReportFileKeepsTheProgramRunning) {
    write_file("INFO.LOG", "kept");
    make_read_only("INFO.LOG");
    paint_screen();
    Screen before = snapshot();
    // The extended key lies queued while the report fails, and the check that follows expects both
    // of its bytes to be gone from the queue.
    type(ext(0x48));   // an extended key: both of its bytes are taken
    show_information();
    EXPECT_TRUE(same_screen(snapshot(), before));
    EXPECT_EQ(read_file("INFO.LOG"), "kept");
    EXPECT_TRUE(machine.keys.empty());
}

// ---- The program itself ---------------------------------------------------------------------------

TEST(ReportProgram, VipWithANameWritesTheFileAndShowsNothing) {
    fs::path machine_dir = testing_support::make_temp_dir("vip");
    // Runs the built program in a fresh directory; the single CR is a keystroke supplied on its
    // standard input.
    auto run = testing_support::run_binary("ogxmode", {"VIP", "MYREP.TXT"}, machine_dir, "\r");
    EXPECT_EQ(run.exit_code, 0) << run.err;
    std::ifstream in(machine_dir / "drive_c" / "MYREP.TXT", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    const std::string report = s.str();
    for (const char* section : {"VGA Configuration", "Video Power-up Configuration", "System Information",
                                "Environment Variables", "Contents of AUTOEXEC.BAT:", "Contents of CONFIG.SYS:",
                                "Conventional Memory"})
        EXPECT_NE(report.find(section), std::string::npos) << section;
    // With a file name, nothing of the report reaches the program's output.
    EXPECT_EQ(run.out.find("Video Information Program"), std::string::npos);
    EXPECT_EQ(run.out.find("PATH="), std::string::npos);
    fs::remove_all(machine_dir);
}

TEST(ReportProgram, InfoAloneShowsTheReportAndLeavesNoFile) {
    fs::path machine_dir = testing_support::make_temp_dir("info");
    // Keys for MORE's pages, then Enter for the save prompt of a new machine.
    auto run = testing_support::run_binary("ogxmode", {"INFO"}, machine_dir, std::string(8, ' ') + "\r");
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.out.find("Video Information Program"), std::string::npos);
    EXPECT_FALSE(fs::exists(machine_dir / "drive_c" / "INFO.LOG"));
    fs::remove_all(machine_dir);
}

}  // namespace
}  // namespace screens_test
