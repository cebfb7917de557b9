// Programs from drive C: on the CPU: DOS's answers to bad program files, .COM and .EXE programs
// with their output and exit codes, EXEC from a program, keep resident, and ogxsim run.
#include <ctime>
#include <vector>

#include "sim/dos/dos.h"
#include "sim/store/store.h"
#include "tests/sim_cpu/cpu_support.h"

namespace cpu_test {
namespace {

struct Capture : sim::HostLink {
    std::string output;
    int program_writes = 0;   // output the host takes as the program's own (a terminal leaves the screen)
    bool pump_keys(bool) override { return false; }
    void console_output(const char* text, size_t length, bool from_program) override {
        output.append(text, length);
        program_writes += from_program;
    }
};

class ExecTest : public CpuTest {
protected:
    void SetUp() override {
        CpuTest::SetUp();
        machine.host = &capture;
        for (const char* name : {"HELLO.COM", "HELLO.EXE", "PARENT.COM", "TSR.COM", "SELF.COM", "BREAK.COM"}) {
            const std::string bytes = test_program(name);
            ASSERT_FALSE(bytes.empty()) << name;
            put_file(name, bytes);
        }
        sim::dos_release_program(machine);   // as ogxsim run: COMMAND.COM is the parent
    }
    void TearDown() override {
        machine.host = nullptr;
        CpuTest::TearDown();
    }
    std::vector<sim::ArenaBlock> arena() {
        std::vector<sim::ArenaBlock> blocks;
        EXPECT_TRUE(sim::arena_walk(machine, blocks));
        return blocks;
    }
    static bool same(const std::vector<sim::ArenaBlock>& a, const std::vector<sim::ArenaBlock>& b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].mcb != b[i].mcb || a[i].owner != b[i].owner || a[i].size != b[i].size) return false;
        return true;
    }
    // An MZ header of `paragraphs` paragraphs with the fields given, then `image` bytes.
    static std::string mz(uint16_t paragraphs, uint16_t relocations, uint16_t table, uint16_t min_alloc,
                          size_t image, size_t cut = 0) {
        std::string s(paragraphs * 16u + image, '\0');
        auto put = [&](size_t at, uint16_t v) {
            s[at] = static_cast<char>(v);
            s[at + 1] = static_cast<char>(v >> 8);
        };
        s[0] = 'M';
        s[1] = 'Z';
        put(0x02, static_cast<uint16_t>(s.size() % 512));
        put(0x04, static_cast<uint16_t>((s.size() + 511) / 512));
        put(0x06, relocations);
        put(0x08, paragraphs);
        put(0x0A, min_alloc);
        put(0x0C, 0xFFFF);
        put(0x18, table);
        if (cut) s.resize(cut);
        return s;
    }

    Capture capture;
};

TEST_F(ExecTest, BadProgramFilesGetDosAnswersAndLeaveMemoryAsItWas) {
    struct Case { const char* name; std::string bytes; int answer; };
    const Case cases[] = {
        {"SHORT.EXE", mz(2, 0, 0x1C, 0, 0, 20), -sim::DOS_E_INVALID_FORMAT},          // header cut short
        {"BIGHEAD.EXE", [] {                                                          // header past the end
             std::string s = mz(2, 0, 0x1C, 0, 16);
             s[0x08] = 0x10;
             return s;
         }(), -sim::DOS_E_INVALID_FORMAT},
        {"RELOCS.EXE", mz(2, 8, 0x1C, 0, 0), -sim::DOS_E_INVALID_FORMAT},             // table past the end
        {"WILD.EXE", [] {                                                             // relocation outside the program
             std::string s = mz(2, 1, 0x1C, 0, 16);
             s[0x1C] = 0; s[0x1D] = 0; s[0x1E] = static_cast<char>(0xFF); s[0x1F] = static_cast<char>(0xFF);
             return s;
         }(), -sim::DOS_E_INVALID_FORMAT},
        {"HUGE.EXE", mz(2, 0, 0x1C, 0xC000, 16), -sim::DOS_E_NO_MEMORY},             // more than free memory
        {"HUGE.COM", std::string(0xFF00, '\x90'), -sim::DOS_E_NO_MEMORY},
        {"EMPTY.COM", std::string(), -sim::DOS_E_INVALID_FORMAT},
    };
    const auto before = arena();
    for (const Case& c : cases) {
        put_file(c.name, c.bytes);
        EXPECT_EQ(machine.exec_program(c.name, ""), c.answer) << c.name;
        EXPECT_TRUE(same(arena(), before)) << c.name;
    }
    EXPECT_EQ(machine.exec_program("C:\\MISSING.EXE", ""), -sim::DOS_E_FILE_NOT_FOUND);
    EXPECT_EQ(machine.exec_program("C:\\NODIR\\HELLO.COM", ""), -sim::DOS_E_PATH_NOT_FOUND);
    EXPECT_TRUE(same(arena(), before));
    EXPECT_EQ(machine.dos.program_psp, sim::DOS_SHELL_PSP);
}

TEST_F(ExecTest, ComAndExeProgramsRunWithTheirOutputAndExitCodes) {
    const auto before = arena();
    EXPECT_EQ(machine.exec_program("HELLO.COM", " one two"), 7);
    EXPECT_EQ(capture.output, "Hello from a .COM: one two\r\n");
    EXPECT_TRUE(same(arena(), before)) << "the program's blocks are freed at its end";
    capture.output.clear();
    EXPECT_EQ(machine.exec_program("c:\\hello.exe", ""), 0x2A);
    EXPECT_EQ(capture.output, "Hello from an .EXE at C:\\HELLO.EXE");
    EXPECT_TRUE(same(arena(), before));
    EXPECT_EQ(machine.dos.last_return, 0x002A);
    EXPECT_NE(row_text(0).find("Hello from a .COM: one two"), std::string::npos) << "on the screen too";
}

// Every way a program polls for a key reads the one key queue and waits as a key wait does: with a
// key typed it ends with code 5; with input at its end the run ends (not a runaway loop).
TEST_F(ExecTest, EveryKeyPollFromTheCpuTakesTheTypedKeyOrEndsWithTheInput) {
    const std::string exit5("\xB8\x05\x4C\xCD\x21", 5);
    struct Case { const char* name; std::string loop; };
    const Case cases[] = {
        {"STATUS.COM", std::string("\xB4\x0B\xCD\x21\x84\xC0\x74\xF8", 8)},            // 0Bh until AL
        {"DIRECT.COM", std::string("\xB2\xFF\xB4\x06\xCD\x21\x74\xF8", 8)},            // 06h DL=FFh until NZ
        {"FLUSH.COM", std::string("\xB2\xFF\xB8\x06\x0C\xCD\x21\x74\xF7", 9)},        // 0C06h until NZ
        {"BIOS.COM", std::string("\xB4\x01\xCD\x16\x74\xFA", 6)},                        // INT 16h 01h until NZ
    };
    for (const Case& c : cases) {
        machine.reset(machine.board);   // the end of input leaves the last run where it stopped
        sim::dos_release_program(machine);
        // A loop that never waits would spin: it is stopped after two more seconds of CPU time.
        machine.cpu_time_limit = static_cast<double>(std::clock()) / CLOCKS_PER_SEC + 2;
        put_file(c.name, c.loop + exit5);
        machine.keys = {'k'};
        EXPECT_EQ(machine.exec_program(c.name, ""), 5) << c.name;
        machine.keys.clear();
        EXPECT_THROW(machine.exec_program(c.name, ""), sim::KeySourceEnded) << c.name;
    }
}

TEST_F(ExecTest, AProgramExecsChildrenAndTheCommandInterpreter) {
    const auto before = arena();
    EXPECT_EQ(machine.exec_program("PARENT.COM", ""), 8);   // HELLO.COM's 7, plus one
    EXPECT_EQ(capture.output, "Hello from a .COM: a b c\r\nhi\r\n");
    EXPECT_TRUE(same(arena(), before));
}

// A program that EXECs itself, directly or through COMMAND.COM /C: the EXEC that cannot be served
// fails with "not enough memory" (the command interpreter says so), and the chain unwinds.
TEST_F(ExecTest, ExecDeeperThanTheCpuCanNestFailsAndTheChainUnwinds) {
    const auto before = arena();
    EXPECT_EQ(machine.exec_program("SELF.COM", ""), 0);
    EXPECT_EQ(capture.output.substr(capture.output.size() - 2), "E8") << capture.output;
    EXPECT_GE(capture.output.size(), 2u + 8);
    EXPECT_TRUE(same(arena(), before));
    capture.output.clear();
    EXPECT_EQ(machine.exec_program("SELF.COM", " C"), 0);
    EXPECT_NE(capture.output.find("Program too big to fit in memory"), std::string::npos) << capture.output;
    EXPECT_TRUE(same(arena(), before));
}

// Ctrl-C typed ahead of a DOS console call: DOS echoes ^C and issues INT 23h. By default that ends
// the program; a program's own handler that returns lets it go on, and its end gives INT 23h back.
// The echo of "a" is the call that finds the Ctrl-C behind it.
TEST_F(ExecTest, CtrlCAtADosCallGoesThroughInt23h) {
    const uint32_t default_handler = machine.read16(0, 0x8C) | static_cast<uint32_t>(machine.read16(0, 0x8E)) << 16;
    for (char c : std::string("a\x03" "b\r")) machine.keys.push_back(static_cast<uint8_t>(c));
    EXPECT_EQ(machine.exec_program("BREAK.COM", ""), 0);
    EXPECT_EQ(capture.output, "^C\r\n");
    machine.keys.clear();
    capture.output.clear();

    for (char c : std::string("a\x03" "b\r")) machine.keys.push_back(static_cast<uint8_t>(c));
    EXPECT_EQ(machine.exec_program("BREAK.COM", " H"), 5);
    EXPECT_EQ(capture.output, "^C\r\n!ab");
    EXPECT_EQ(machine.read16(0, 0x8C) | static_cast<uint32_t>(machine.read16(0, 0x8E)) << 16, default_handler);
}

TEST_F(ExecTest, KeepResidentLeavesTheBlockAndItsHookInPlace) {
    const auto before = arena();
    EXPECT_EQ(machine.exec_program("TSR.COM", ""), 0);
    EXPECT_EQ(machine.dos.last_return, 0x0300);
    const uint16_t psp = machine.read16(0, 0x42);   // the hook lies in the program's own segment
    bool kept = false;
    for (const sim::ArenaBlock& b : arena())
        if (b.owner == psp && static_cast<uint16_t>(b.mcb + 1) == psp) kept = b.size == 0x12;
    EXPECT_TRUE(kept) << "the resident block keeps the paragraphs DX asked for";
    EXPECT_FALSE(same(arena(), before));

    sim::Regs r;
    r.ax = 0x0013;
    machine.int10(r);                                // through the resident hook to the BIOS
    EXPECT_EQ(machine.read8(0, 0x449), 0x13);
    EXPECT_EQ(machine.read16(psp, 0x102), 1) << "the hook counted the call";

    // Another program still runs beside it.
    EXPECT_EQ(machine.exec_program("HELLO.COM", ""), 7);
}

TEST_F(ExecTest, ProgramsTypedAtThePromptRunWithTheirOutputWhereTheLineSends) {
    type("hello one\rhello.com two > OUT.TXT\rHELLO | more\rmissing\rexit\r");
    capture.output.clear();
    capture.program_writes = 0;
    EXPECT_EQ(machine.interactive_shell(), 0);
    EXPECT_EQ(capture.program_writes, 0) << "a program started at the prompt writes as the prompt's child";
    const std::string& shown = capture.output;
    EXPECT_NE(shown.find("C:\\>hello one\r\nHello from a .COM: one\r\n\r\nC:\\>"), std::string::npos) << shown;
    EXPECT_NE(shown.find("C:\\>hello.com two > OUT.TXT\r\n\r\nC:\\>"), std::string::npos) << shown;
    std::ifstream out(machine.drive_c / "OUT.TXT", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(out), {}), "Hello from a .COM: two\r\n");
    EXPECT_NE(shown.find("C:\\>HELLO | more\r\nHello from a .COM:\r\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("C:\\>missing\r\nBad command or file name\r\n"), std::string::npos) << shown;
}

// ---- ogxsim run ------------------------------------------------------------------------------------

class RunTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testing_support::make_temp_dir("run");
        ASSERT_EQ(ogxsim({"init"}).exit_code, 0);
        for (const char* name : {"HELLO.COM", "HELLO.EXE", "TSR.COM", "BADROM.COM"}) put(name, test_program(name));
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    testing_support::RunResult ogxsim(const std::vector<std::string>& args, const std::string& input = "") {
        return testing_support::run_binary("ogxsim", args, dir_, input);
    }
    void put(const std::string& name, const std::string& bytes) {
        std::ofstream f(dir_ / "drive_c" / name, std::ios::binary | std::ios::trunc);
        f << bytes;
    }
    std::filesystem::path dir_;
};

TEST_F(RunTest, ProgramsRunWithStandardOutputAndExitCode) {
    auto r = ogxsim({"run", "HELLO.COM", "one", "--two"});
    EXPECT_EQ(r.exit_code, 7);
    EXPECT_EQ(r.out, "Hello from a .COM: one --two\n");
    r = ogxsim({"run", "C:\\HELLO.EXE"});
    EXPECT_EQ(r.exit_code, 0x2A);
    EXPECT_EQ(r.out, "Hello from an .EXE at C:\\HELLO.EXE");
    r = ogxsim({"run", "COMMAND.COM", "/C", "ECHO", "through", "the", "interpreter"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "through the interpreter\n");
    r = ogxsim({"run", "C:\\COMMAND.COM"}, "hello at the prompt\rexit\r");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("C:\\>hello at the prompt\nHello from a .COM: at the prompt\n\nC:\\>exit\n"),
              std::string::npos)
        << r.out;
    r = ogxsim({"run", "MISSING.COM"});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.err, "ogxsim run: MISSING.COM: file not found (DOS error 2)\n");
}

TEST_F(RunTest, FaultsAndTheEndOfScriptedInputSaveNothing) {
    put("WAITKEY.COM", std::string("\xB4\x00\xCD\x16\xB8\x00\x4C\xCD\x21", 9));   // INT 16h, then exit
    // INT 21h 0Bh in a loop until a key is there, then exit code 5.
    put("POLLKEY.COM", std::string("\xB4\x0B\xCD\x21\x84\xC0\x74\xF8\xB8\x05\x4C\xCD\x21", 13));
    const auto before = testing_support::directory_contents(dir_);
    auto r = ogxsim({"run", "BADROM.COM"});
    EXPECT_EQ(r.exit_code, 4);
    EXPECT_NE(r.err.find("write into ROM at F1234h"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("the machine state is not saved"), std::string::npos) << r.err;
    r = ogxsim({"run", "WAITKEY.COM"});
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_EQ(r.err, "ogxsim run: end of input while waiting for a key; the machine state is not saved\n");
    // A program that polls for a key in a loop waits the same way.
    r = ogxsim({"run", "POLLKEY.COM"});
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_TRUE(testing_support::directory_contents(dir_) == before);

    r = ogxsim({"run", "WAITKEY.COM"}, "k");
    EXPECT_EQ(r.exit_code, 0);
    r = ogxsim({"run", "POLLKEY.COM"}, "k");
    EXPECT_EQ(r.exit_code, 5);
}

TEST_F(RunTest, AResidentProgramStaysInTheStoredMachine) {
    EXPECT_EQ(ogxsim({"run", "TSR.COM"}).exit_code, 0);
    auto r = ogxsim({"show"});
    EXPECT_NE(r.out.find("another program's handler"), std::string::npos) << r.out;
    r = ogxsim({"int10", "0012"});                   // through the stored hook
    EXPECT_EQ(r.exit_code, 0);
    r = ogxsim({"show"});
    EXPECT_NE(r.out.find("Video mode:       12h"), std::string::npos) << r.out;
    r = ogxsim({"run", "HELLO.COM"});
    EXPECT_EQ(r.exit_code, 7);
}

}  // namespace
}  // namespace cpu_test
