// OGXMODE.EXE in a real PC emulator (DOSBox, headless), each scenario compared with what the host
// build prints for the same words.
//
// Each session mounts a temporary folder with a fresh copy of the program as drive C: and runs a
// batch file of steps: KEYFEED.COM (tests/dosbox/keyfeed.asm) is loaded with the step's keys, the
// program runs with its output redirected, its exit code is recorded with IF ERRORLEVEL, and the text
// screen is dumped. DOSBox's own exit status says nothing, so every check is on these files.
// DOSBox has no Orvanta GX board: the program takes its fallbacks for an unanswered board query, so
// these scenarios prove the DOS side (files, memory, EXEC, console), not the board's registers.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path BUILD = OGX_BINARY_DIR;

constexpr uint16_t ENTER = 0x1C0D;
constexpr uint16_t ESC = 0x011B;
constexpr uint16_t RIGHT = 0x4D00;

constexpr size_t BLOCK_AT = 32 + 32;      // header of 2 paragraphs, then 32 bytes into the image
constexpr size_t BLOCK_SIZE = 772;

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

std::string without_cr(std::string s) {
    std::string out;
    for (char c : s)
        if (c != '\r') out += c;
    return out;
}

// A 4,000-byte text screen dump as 25 lines of 80 characters.
std::string screen_text(const std::string& dump) {
    std::string text;
    for (size_t row = 0; row < 25; ++row) {
        for (size_t col = 0; col < 80; ++col) {
            unsigned char c = static_cast<unsigned char>(dump[(row * 80 + col) * 2]);
            text += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : ' ';
        }
        text += '\n';
    }
    return text;
}

// One run of the program: its words and the keys it gets (BIOS key words: scan code, character).
struct Step {
    std::string words;
    std::vector<uint16_t> keys;
};

struct ProgramRun {
    std::string out;                   // standard output, carriage returns dropped
    int code = -1;                     // exit code, -1 when none was recorded
    std::vector<std::string> screens;  // the screen before each fed key, and at the end
};

class DosboxScenario : public ::testing::Test {
protected:
    fs::path root;
    std::string fresh;                 // the program file as the build made it

    void SetUp() override {
        if (std::system("command -v dosbox > /dev/null 2>&1") != 0) GTEST_SKIP() << "dosbox is not installed";
        char name[] = "/tmp/ogx-dosbox-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        root = name;
        fresh = read_file(BUILD / "OGXMODE.EXE");
        ASSERT_GT(fresh.size(), 1324u);
        fs::create_directories(root / "home");
        write_file(root / "dosbox.conf",
                   "[sdl]\noutput=surface\n[dosbox]\nmachine=svga_s3\nmemsize=16\n"
                   "[cpu]\ncore=normal\ncycles=max\n[mixer]\nnosound=true\n[speaker]\npcspeaker=false\n");
    }

    void TearDown() override {
        if (root.empty()) return;
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // The drive folder that holds the program: C:, or a read-only drive D: (DOSBox mounts a folder
    // as a CD-ROM drive, on which nothing can be written, even by root).
    fs::path program_folder(bool read_only) const { return root / (read_only ? "d" : "c"); }
    std::string program_file(bool read_only = false) const {
        return read_file(program_folder(read_only) / "OGXMODE.EXE");
    }

    // A fresh copy of the program (and the test programs) in the drive folders.
    void prepare_drives(bool read_only) {
        fs::remove_all(root / "c");
        fs::remove_all(root / "d");
        fs::create_directories(root / "c");
        fs::create_directories(program_folder(read_only));
        write_file(program_folder(read_only) / "OGXMODE.EXE", fresh);
        fs::copy_file(BUILD / "KEYFEED.COM", root / "c" / "KEYFEED.COM");
        fs::copy_file(BUILD / "HOOKTEST.COM", root / "c" / "HOOKTEST.COM");
        fs::copy_file(BUILD / "PROBE.COM", root / "c" / "PROBE.COM");
    }

    // The block of the program file on C: names the monitor, with a matching checksum. Its flags
    // carry the memory size code the program finds under DOSBox (2 MB), so nothing asks to save.
    void configure_monitor(uint8_t index) {
        std::string file = program_file();
        file[BLOCK_AT + 440] = static_cast<char>((static_cast<uint8_t>(file[BLOCK_AT + 440]) & 0x8F) | 0x20);
        file[BLOCK_AT + 441] = static_cast<char>(index);
        uint8_t sum = 0;
        for (size_t i = 0; i < 454; ++i) sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(file[BLOCK_AT + i]));
        file[BLOCK_AT + 767] = static_cast<char>(0 - sum);
        write_file(program_folder(false) / "OGXMODE.EXE", file);
    }

    // One batch line, and its exit code into C:\RC<name>.TXT.
    static std::string with_exit_code(const std::string& line, const std::string& name) {
        return line + "\r\nIF ERRORLEVEL 1 GOTO E" + name + "\r\nECHO 0 > C:\\RC" + name + ".TXT\r\nGOTO N" + name +
               "\r\n:E" + name + "\r\nECHO 1 > C:\\RC" + name + ".TXT\r\n:N" + name + "\r\n";
    }
    std::string c_file(const std::string& name) const { return read_file(root / "c" / name); }

    // Runs C:\RUN.BAT in one DOSBox session, from the program's drive.
    void session(const std::string& bat, bool read_only) {
        write_file(root / "c" / "RUN.BAT", bat);
        std::string command = "cd '" + root.string() + "' && HOME='" + (root / "home").string() +
                              "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 60 dosbox -conf dosbox.conf"
                              " -c 'mount c \"" + (root / "c").string() + "\"'";
        if (read_only) command += " -c 'mount d \"" + (root / "d").string() + "\" -t cdrom'";
        command += std::string(" -c '") + (read_only ? "d:" : "c:") + "' -c 'call C:\\RUN.BAT' -c exit > dosbox.log 2>&1";
        auto start = std::chrono::steady_clock::now();
        int status = std::system(command.c_str());
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "DOSBox did not end by itself (status " << status << "): " << read_file(root / "dosbox.log");
        std::printf("[ DOSBox   ] %s: %.2f s\n", ::testing::UnitTest::GetInstance()->current_test_info()->name(),
                    seconds);
    }

    // Runs the steps in one DOSBox session on a fresh copy of the program.
    std::vector<ProgramRun> dos(const std::vector<Step>& steps, bool read_only = false) {
        prepare_drives(read_only);
        std::string bat = "@ECHO OFF\r\n";
        for (size_t i = 0; i < steps.size(); ++i) {
            const std::string n = std::to_string(i);
            if (!steps[i].keys.empty()) {
                bat += "C:\\KEYFEED.COM";
                for (uint16_t k : steps[i].keys) {
                    char word[8];
                    std::snprintf(word, sizeof word, " %04X", k);
                    bat += word;
                }
                bat += "\r\n";
            }
            bat += "OGXMODE.EXE " + steps[i].words + " > C:\\OUT" + n + ".TXT\r\n";
            bat += "IF ERRORLEVEL 2 GOTO E2_" + n + "\r\nIF ERRORLEVEL 1 GOTO E1_" + n + "\r\n";
            bat += "ECHO 0 > C:\\RC" + n + ".TXT\r\nGOTO N" + n + "\r\n";
            bat += ":E1_" + n + "\r\nECHO 1 > C:\\RC" + n + ".TXT\r\nGOTO N" + n + "\r\n";
            bat += ":E2_" + n + "\r\nECHO 2 > C:\\RC" + n + ".TXT\r\n";
            bat += ":N" + n + "\r\nC:\\KEYFEED.COM D\r\nC:\r\nREN SCREENS.BIN SCR" + n + ".BIN\r\n";
            bat += read_only ? "D:\r\n" : "";
        }
        session(bat, read_only);

        std::vector<ProgramRun> runs;
        for (size_t i = 0; i < steps.size(); ++i) {
            const std::string n = std::to_string(i);
            ProgramRun r;
            r.out = without_cr(read_file(root / "c" / ("OUT" + n + ".TXT")));
            std::string rc = read_file(root / "c" / ("RC" + n + ".TXT"));
            if (!rc.empty() && rc[0] >= '0' && rc[0] <= '9') r.code = rc[0] - '0';
            std::string dumps = read_file(root / "c" / ("SCR" + n + ".BIN"));
            for (size_t at = 0; at + 4000 <= dumps.size(); at += 4000) r.screens.push_back(screen_text(dumps.substr(at, 4000)));
            runs.push_back(r);
        }
        return runs;
    }

    // The same words on the host build, on one new simulated machine.
    std::vector<ProgramRun> host(const std::vector<Step>& steps, bool read_only = false) {
        const fs::path machine = root / "host";
        fs::remove_all(machine);
        std::string env = "OGXMODE_MACHINE='" + machine.string() + "' ";
        EXPECT_EQ(std::system((env + "'" + (BUILD / "ogxsim").string() + "' init --force > /dev/null").c_str()), 0);
        if (read_only) fs::permissions(machine / "drive_c" / "OGXMODE.EXE", fs::perms::owner_read | fs::perms::group_read);
        std::vector<ProgramRun> runs;
        for (const Step& s : steps) {
            std::string keys;
            for (uint16_t k : s.keys) {
                if ((k & 0xFF) == 0) keys += '\0';
                keys += static_cast<char>((k & 0xFF) ? (k & 0xFF) : (k >> 8));
            }
            write_file(root / "keys.bin", keys);
            std::string words;
            for (size_t from = 0; from < s.words.size();) {
                size_t to = s.words.find(' ', from);
                if (to == std::string::npos) to = s.words.size();
                words += " '" + s.words.substr(from, to - from) + "'";
                from = to + 1;
            }
            int status = std::system((env + "'" + (BUILD / "ogxmode").string() + "'" + words + " < '" +
                                      (root / "keys.bin").string() + "' > '" + (root / "host.out").string() +
                                      "' 2> /dev/null").c_str());
            ProgramRun r;
            r.out = read_file(root / "host.out");
            r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            runs.push_back(r);
        }
        return runs;
    }

    // Every byte outside the configuration block is the fresh file's.
    void expect_only_block_changed(const std::string& file) const {
        ASSERT_EQ(file.size(), fresh.size());
        EXPECT_EQ(file.substr(0, BLOCK_AT), fresh.substr(0, BLOCK_AT));
        EXPECT_EQ(file.substr(BLOCK_AT + BLOCK_SIZE), fresh.substr(BLOCK_AT + BLOCK_SIZE));
    }
};

bool shows(const std::vector<std::string>& screens, const std::string& text) {
    for (const std::string& s : screens)
        if (s.find(text) != std::string::npos) return true;
    return false;
}

TEST_F(DosboxScenario, ReportsPrintWhatTheHostBuildPrints) {
    const std::vector<Step> steps = {{"/?", {ENTER}}, {"TELL", {}}, {"VERSION", {}}, {"CHKSUM", {}}};
    std::vector<ProgramRun> d = dos(steps), h = host(steps);
    ASSERT_EQ(d.size(), h.size());
    for (size_t i = 0; i < d.size(); ++i) {
        EXPECT_EQ(d[i].code, 0) << steps[i].words;
        EXPECT_EQ(d[i].code, h[i].code) << steps[i].words;
        if (steps[i].words == "VERSION") {
            // The version is the video BIOS's own: DOSBox's BIOS has none of the board's.
            const std::string head = "ROM found at C0000h, Version ";
            ASSERT_NE(h[i].out.find(head), std::string::npos) << h[i].out;
            EXPECT_EQ(d[i].out.substr(0, d[i].out.find(head) + head.size()),
                      h[i].out.substr(0, h[i].out.find(head) + head.size()));
        } else {
            EXPECT_EQ(d[i].out, h[i].out) << steps[i].words;
        }
    }
    EXPECT_NE(d[0].out.find("TELL"), std::string::npos) << d[0].out;
    EXPECT_NE(d[1].out.find("Current Video Mode = 03h"), std::string::npos) << d[1].out;
    char id[8];
    std::snprintf(id, sizeof id, "%04X",
                  static_cast<unsigned char>(fresh[0x12]) | (static_cast<unsigned char>(fresh[0x13]) << 8));
    EXPECT_NE(d[3].out.find(std::string("File ID (Check-Sum) = ") + id), std::string::npos) << d[3].out;
}

TEST_F(DosboxScenario, MemoryClockIsStoredInTheBlockOnly) {
    const std::vector<Step> steps = {{"MCLK 40", {ENTER}}, {"CLOCK", {}}};
    std::vector<ProgramRun> d = dos(steps), h = host(steps);
    EXPECT_EQ(d[0].code, 0);
    EXPECT_EQ(d[1].code, 0);
    EXPECT_EQ(d[1].out, h[1].out);
    EXPECT_NE(d[1].out.find("MCLK = 40 MHz"), std::string::npos) << d[1].out;
    const std::string file = program_file();
    EXPECT_NE(file, fresh);
    expect_only_block_changed(file);
}

TEST_F(DosboxScenario, WideTextModeIsTheNextStartMode) {
    const std::vector<Step> steps = {{"132x43", {ENTER}}, {"TELL", {}}};
    std::vector<ProgramRun> d = dos(steps), h = host(steps);
    EXPECT_EQ(d[0].code, 0);
    EXPECT_EQ(d[0].out, h[0].out);
    EXPECT_EQ(d[1].out, h[1].out);
    EXPECT_NE(d[1].out.find("Current Video Mode = 54h"), std::string::npos) << d[1].out;
}

TEST_F(DosboxScenario, FirstRunSavePromptEnterSavesEscLeavesTheFile) {
    std::vector<ProgramRun> saved = dos({{"TELL", {ENTER}}});
    EXPECT_EQ(saved[0].code, 0);
    ASSERT_FALSE(saved[0].screens.empty());
    EXPECT_NE(saved[0].screens[0].find("! SAVE UPDATED CONFIGURATION !"), std::string::npos) << saved[0].screens[0];
    const std::string file = program_file();
    EXPECT_NE(file, fresh);
    expect_only_block_changed(file);

    std::vector<ProgramRun> kept = dos({{"TELL", {ESC}}});
    EXPECT_EQ(kept[0].code, 0);
    EXPECT_TRUE(shows(kept[0].screens, "! SAVE UPDATED CONFIGURATION !"));
    EXPECT_EQ(program_file(), fresh);
    EXPECT_EQ(kept[0].out, host({{"TELL", {ESC}}})[0].out);
}

TEST_F(DosboxScenario, ReadOnlyProgramFileGetsTheErrorBoxAndStaysUnchanged) {
    const std::vector<Step> steps = {{"TELL", {ENTER, ENTER}}};
    std::vector<ProgramRun> d = dos(steps, true), h = host(steps, true);
    EXPECT_TRUE(shows(d[0].screens, "Can't save to file 'OGXMODE.EXE'. Aborting"));
    EXPECT_EQ(program_file(true), fresh);
    EXPECT_EQ(d[0].code, 0);
    EXPECT_EQ(d[0].code, h[0].code);
    EXPECT_EQ(d[0].out, h[0].out);
}

TEST_F(DosboxScenario, InformationReportsRunTheDosCommands) {
    std::vector<ProgramRun> d = dos({{"VIP NAME.LOG", {ENTER}}, {"INFO", {}}});
    EXPECT_EQ(d[0].code, 0);
    EXPECT_EQ(d[1].code, 0);
    const std::string log = without_cr(read_file(root / "c" / "NAME.LOG"));
    for (const char* section : {"|  VGA Configuration  |", "|  Video Power-up Configuration           |",
                                "|  System Information  |", "|  Environment Variables      |",
                                "|  Contents of AUTOEXEC.BAT:  |", "|  Contents of CONFIG.SYS:  |",
                                "|  Conventional Memory        |"})
        EXPECT_NE(log.find(section), std::string::npos) << section << "\n" << log;
    // SET and MEM ran through the command interpreter and appended their output.
    EXPECT_NE(log.find("COMSPEC="), std::string::npos) << log;
    const size_t memory = log.find("|  Conventional Memory        |");
    EXPECT_NE(log.find("free", memory), std::string::npos) << log;
    // INFO writes INFO.LOG, shows it with TYPE and removes it with DEL.
    EXPECT_FALSE(fs::exists(root / "c" / "INFO.LOG"));
    EXPECT_NE(d[1].out.find("|  VGA Configuration  |"), std::string::npos) << d[1].out;
}

TEST_F(DosboxScenario, InteractiveStartPageChangeAndEsc) {
    // Any key for the missing-board box, Right to the MONITOR page, Esc, Enter at the save prompt.
    std::vector<ProgramRun> d = dos({{"", {ENTER, RIGHT, ESC, ENTER}}});
    const std::vector<std::string>& s = d[0].screens;
    ASSERT_EQ(s.size(), 5u) << "the program did not wait for every key";
    EXPECT_NE(s[0].find("Did not find"), std::string::npos) << s[0];
    EXPECT_NE(s[1].find("T E X T"), std::string::npos) << s[1];
    EXPECT_EQ(s[2].find("T E X T"), std::string::npos) << s[2];
    EXPECT_NE(s[2].find("MONITOR"), std::string::npos) << s[2];
    EXPECT_NE(s[3].find("! SAVE UPDATED CONFIGURATION !"), std::string::npos) << s[3];
    EXPECT_NE(s[4].find("Copyright"), std::string::npos) << s[4];
    EXPECT_EQ(d[0].code, 0);
    expect_only_block_changed(program_file());
}

// The video hook, run by a real x86 from the program file's resident part (tests/dosbox/hooktest.asm):
// mode sets through it get the entry's registers written after the BIOS call, other calls pass
// through, and the caller gets its registers and flags back.
TEST_F(DosboxScenario, VideoHookOfTheProgramFileRunsOnARealProcessor) {
    prepare_drives(false);
    session("@ECHO OFF\r\nHOOKTEST.COM > C:\\HOOK.TXT\r\nIF ERRORLEVEL 1 GOTO BAD\r\nECHO 0 > C:\\RC.TXT\r\n"
            "GOTO END\r\n:BAD\r\nECHO 1 > C:\\RC.TXT\r\n:END\r\n",
            false);
    EXPECT_EQ(without_cr(read_file(root / "c" / "HOOK.TXT")), "HOOK PPPPPPPP\n");
    EXPECT_EQ(read_file(root / "c" / "RC.TXT").substr(0, 1), "0");
    EXPECT_EQ(program_file(), fresh);
}

// What PROBE.COM (tests/dosbox/probe.asm) printed: the INT 10h vector and the memory arena's blocks.
struct Probe {
    std::string vector;                       // "SSSS:OOOO"
    std::vector<std::string> blocks;          // "MCB SSSS OWNER OOOO SIZE PPPP NAME"
    int count_ending(const std::string& tail) const {
        int n = 0;
        for (const std::string& b : blocks)
            n += b.size() >= tail.size() && b.compare(b.size() - tail.size(), tail.size(), tail) == 0;
        return n;
    }
};

Probe parse_probe(const std::string& text) {
    Probe p;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("INT10 ", 0) == 0) p.vector = line.substr(6);
        if (line.rfind("MCB ", 0) == 0) p.blocks.push_back(line);
    }
    return p;
}

// "632 Kb free conventional memory" in DOSBox's MEM: 632.
int free_kb(const std::string& mem) {
    size_t at = mem.find(" Kb free conventional memory");
    if (at == std::string::npos || at == 0) return -1;
    size_t start = mem.rfind(' ', at - 1);
    return std::atoi(mem.substr(start + 1, at - start - 1).c_str());
}

const std::string CUSTOM_BANNER =
    "\r\nOrvanta GX CUSTOM MONITOR, V1.0\r\nCopyright (C) 1994 Quillon Technology. All rights reserved. \r\n";

// MONITOR with the custom monitor configured keeps the hook resident once; -U puts DOSBox's own
// INT 10h handler back and frees the block; a second -U finds nothing.
TEST_F(DosboxScenario, MonitorInstallsTheHookOnceAndUnloadPutsDosboxsHandlerBack) {
    prepare_drives(false);
    configure_monitor(27);
    session("@ECHO OFF\r\nPROBE > C:\\P0.TXT\r\nMEM > C:\\M0.TXT\r\n" +
                with_exit_code("OGXMODE.EXE MONITOR > C:\\O1.TXT", "1") +
                "PROBE S > C:\\P1.TXT\r\nMEM > C:\\M1.TXT\r\n" +   // the probe's mode sets pass the hook
                with_exit_code("OGXMODE.EXE MONITOR > C:\\O2.TXT", "2") + "PROBE > C:\\P2.TXT\r\n" +
                with_exit_code("OGXMODE.EXE -U > C:\\O3.TXT", "3") + "PROBE > C:\\P3.TXT\r\n" +
                with_exit_code("OGXMODE.EXE /U > C:\\O4.TXT", "4"),
            false);
    for (const char* rc : {"RC1.TXT", "RC2.TXT", "RC3.TXT", "RC4.TXT"}) EXPECT_EQ(c_file(rc).substr(0, 1), "0") << rc;

    const Probe before = parse_probe(c_file("P0.TXT"));
    ASSERT_EQ(before.vector.size(), 9u) << c_file("P0.TXT");
    EXPECT_EQ(c_file("O1.TXT"), CUSTOM_BANNER + "\r\n  Orvanta GX CUSTOM MONITOR is installed.\r\n\n");

    // The vector leads to the hook 3E0h bytes into the load image, 10h paragraphs after the PSP;
    // the block before the PSP is the program's, cut to 99 paragraphs (1,584 bytes).
    const Probe installed = parse_probe(c_file("P1.TXT"));
    ASSERT_EQ(installed.vector.size(), 9u) << c_file("P1.TXT");
    EXPECT_EQ(installed.vector.substr(4), ":03E0");
    const unsigned image = static_cast<unsigned>(std::stoul(installed.vector.substr(0, 4), nullptr, 16));
    char block[64];
    std::snprintf(block, sizeof block, "MCB %04X OWNER %04X SIZE 0063 OGXMODE", image - 0x11, image - 0x10);
    EXPECT_EQ(installed.count_ending(block), 1) << c_file("P1.TXT");
    EXPECT_LT(free_kb(c_file("M1.TXT")), free_kb(c_file("M0.TXT"))) << c_file("M1.TXT");

    EXPECT_EQ(c_file("O2.TXT"), CUSTOM_BANNER + "\r\n  Orvanta GX CUSTOM MONITOR is already installed.\r\n\n");
    const Probe again = parse_probe(c_file("P2.TXT"));
    EXPECT_EQ(again.vector, installed.vector);
    EXPECT_EQ(again.count_ending("SIZE 0063 OGXMODE"), 1);

    EXPECT_EQ(c_file("O3.TXT"), CUSTOM_BANNER + "\r\n  Orvanta GX CUSTOM MONITOR is unloaded from memory.\r\n\n");
    const Probe unloaded = parse_probe(c_file("P3.TXT"));
    EXPECT_EQ(unloaded.vector, before.vector);
    EXPECT_EQ(unloaded.count_ending("OGXMODE"), 0) << c_file("P3.TXT");
    EXPECT_EQ(c_file("O4.TXT"), CUSTOM_BANNER + "\r\n  Orvanta GX CUSTOM MONITOR is not installed.\r\n\n");
}

// With another monitor configured, MONITOR applies and saves its timing class and names it; -U only
// names it. Nothing stays in memory.
TEST_F(DosboxScenario, MonitorWithAnotherMonitorSavesItsClassAndNamesIt) {
    prepare_drives(false);
    configure_monitor(8);   // NEC 5FG, timing class 7
    session("@ECHO OFF\r\n" + with_exit_code("OGXMODE.EXE MONITOR > C:\\O1.TXT", "1") +
                with_exit_code("OGXMODE.EXE -U > C:\\O2.TXT", "2") + "PROBE > C:\\P1.TXT\r\n",
            false);
    EXPECT_EQ(c_file("RC1.TXT").substr(0, 1), "0");
    EXPECT_EQ(c_file("RC2.TXT").substr(0, 1), "0");
    const std::string named = "\r\n Configured Monitor: NEC 5FG          \r\n";
    EXPECT_EQ(c_file("O1.TXT"), named);
    EXPECT_EQ(c_file("O2.TXT"), named);
    const std::string file = program_file();
    expect_only_block_changed(file);
    EXPECT_EQ(static_cast<uint8_t>(file[BLOCK_AT + 441]), 8);
    EXPECT_EQ(static_cast<uint8_t>(file[BLOCK_AT + 9 * 20]), 0x12);   // class 7, 1024x768 choice 2
    uint8_t sum = 0;
    for (size_t i = 0; i < 454; ++i) sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(file[BLOCK_AT + i]));
    EXPECT_EQ(static_cast<uint8_t>(sum + static_cast<uint8_t>(file[BLOCK_AT + 767])), 0);
    EXPECT_EQ(parse_probe(c_file("P1.TXT")).count_ending("OGXMODE"), 0);
}

// Every word of a full command tail reaches the program: 45 words before TELL.
TEST_F(DosboxScenario, LongCommandLineKeepsEveryWord) {
    std::string words;
    for (int i = 0; i < 45; ++i) words += "Z ";
    const std::vector<Step> steps = {{words + "TELL", {ENTER}}};
    std::vector<ProgramRun> d = dos(steps), h = host(steps);
    EXPECT_EQ(d[0].code, 0);
    EXPECT_NE(d[0].out.find("Current Video Mode = 03h"), std::string::npos) << d[0].out;
    EXPECT_EQ(d[0].out, h[0].out);
}

// A DOS shell opened with Ctrl-D inside the centering utility (its hook attached), running a batch
// file (tests/dosbox/batshell.asm stands in for C:\COMMAND.COM): -U there finds no resident copy and
// MONITOR refuses to chain a copy into the running program, which stays in memory. After the run
// the vector is DOSBox's again, and a copy installed then has no environment left in its PSP.
TEST_F(DosboxScenario, ShellInsideTheCenteringUtilityLeavesTheRunningProgramAlone) {
    prepare_drives(false);
    configure_monitor(27);
    fs::copy_file(BUILD / "BATSHELL.COM", root / "c" / "COMMAND.COM");
    write_file(root / "c" / "SHELL.BAT",
               "@ECHO OFF\r\nC:\\OGXMODE.EXE -U > C:\\U.TXT\r\nC:\\OGXMODE.EXE MONITOR > C:\\MON.TXT\r\n"
               "C:\\PROBE.COM > C:\\PS.TXT\r\n");
    // The missing-board box, the MONITOR page (on the configured monitor 27), down to its C U S T O M
    // line, into the utility, Ctrl-D, then out of the utility and the program.
    const std::string keys = "C:\\KEYFEED.COM 1C0D 4D00 5000 1C0D 2004 011B 011B 1C0D\r\n";
    session("@ECHO OFF\r\nPROBE > C:\\P0.TXT\r\n" + keys + with_exit_code("OGXMODE.EXE > C:\\O1.TXT", "1") +
                "PROBE > C:\\P1.TXT\r\n" + with_exit_code("OGXMODE.EXE MONITOR > C:\\O2.TXT", "2") +
                "PROBE > C:\\P2.TXT\r\n",
            false);
    EXPECT_EQ(c_file("RC1.TXT").substr(0, 1), "0");
    EXPECT_EQ(c_file("U.TXT"), CUSTOM_BANNER + "\r\n  Orvanta GX CUSTOM MONITOR is not installed.\r\n\n");
    EXPECT_EQ(c_file("MON.TXT"),
              CUSTOM_BANNER + "\r\n  Orvanta GX CUSTOM MONITOR is in use by a running OGXMODE; not installed.\r\n\n");
    const Probe in_shell = parse_probe(c_file("PS.TXT"));
    EXPECT_GE(in_shell.count_ending("OGXMODE"), 1) << c_file("PS.TXT");
    EXPECT_EQ(parse_probe(c_file("P1.TXT")).vector, parse_probe(c_file("P0.TXT")).vector);

    EXPECT_EQ(c_file("RC2.TXT").substr(0, 1), "0");
    EXPECT_EQ(c_file("O2.TXT"), CUSTOM_BANNER + "\r\n  Orvanta GX CUSTOM MONITOR is installed.\r\n\n");
    EXPECT_NE(c_file("P2.TXT").find("COPYENV 0000\r\n"), std::string::npos) << c_file("P2.TXT");
}

// OGXDIAG.EXE as ogxsim init puts it on drive C: is a program DOS runs: its test screens, the
// report of each mode, and the usage for an unknown test.
TEST_F(DosboxScenario, DiagnosticsProgramRunsUnderDos) {
    prepare_drives(false);
    fs::copy_file(BUILD / "generated" / "OGXDIAG.EXE", root / "c" / "OGXDIAG.EXE");
    session("@ECHO OFF\r\n" + with_exit_code("OGXDIAG.EXE mono > C:\\D1.TXT", "1") +
                with_exit_code("OGXDIAG.EXE BOGUS > C:\\D2.TXT", "2"),
            false);
    EXPECT_EQ(c_file("D1.TXT").rfind("Orvanta GX adapter diagnostics - MONO test\r\nMode 007h  80x25 monochrome text  ", 0),
              0u)
        << c_file("D1.TXT");
    EXPECT_EQ(c_file("D2.TXT"), "Usage: OGXDIAG MONO | COLOR | EXT\r\n");
    EXPECT_EQ(c_file("RC2.TXT").substr(0, 1), "1");
}

}  // namespace
