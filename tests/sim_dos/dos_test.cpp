// DOS services of the simulated PC: console input and the end of scripted input, INT 16h key
// words, interrupt vectors, the memory arena with the program's blocks, termination and keep
// resident.
#include <vector>

#include "records/config_block.h"
#include "sim/dos/dos.h"
#include "tests/sim_dos/dos_support.h"

using dos_test::DosTest;

namespace {

TEST_F(DosTest, ConsoleInputReadsTheQueueAndEndsWithTheKeySource) {
    EXPECT_EQ(dos(0x0B00).al(), 0x00);
    type(std::string("a\x00\x48", 3));
    EXPECT_EQ(dos(0x0B00).al(), 0xFF);
    EXPECT_EQ(dos(0x0700).al(), 'a');
    EXPECT_EQ(dos(0x0800).al(), 0x00);   // extended key: 00h, then the scan code
    EXPECT_EQ(dos(0x0700).al(), 0x48);
    sim::Regs r = dos(0x0600, 0, 0, 0x00FF);   // direct input, nothing waiting
    EXPECT_TRUE(r.flags & 0x40);
    EXPECT_THROW(dos(0x0700), sim::KeySourceEnded);

    // With a host link, a wait pumps it until keys arrive or its source ends.
    attach_host();
    host.batches = {"", "xy"};
    EXPECT_EQ(dos(0x0800).al(), 'x');
    EXPECT_EQ(dos(0x0B00).al(), 0xFF);
    EXPECT_EQ(dos(0x0700).al(), 'y');
    EXPECT_THROW(dos(0x0700), sim::KeySourceEnded);
}

TEST_F(DosTest, KeyboardBiosGivesScanCodeAndCharacter) {
    struct Case { std::string bytes; uint16_t key; };
    const Case cases[] = {
        {"a", 0x1E61}, {"A", 0x1E41}, {"1", 0x0231}, {"!", 0x0221}, {" ", 0x3920},
        {"\r", 0x1C0D}, {"\x1b", 0x011B}, {"\x08", 0x0E08}, {"\t", 0x0F09}, {"/", 0x352F},
        {"\x04", 0x2004},                                      // Ctrl-D
        {std::string("\x00\x48", 2), 0x4800},                  // cursor up
        {std::string("\x00\x3b", 2), 0x3B00},                  // F1
    };
    for (const Case& c : cases) {
        type(c.bytes);
        uint16_t key = 0;
        ASSERT_TRUE(machine.int16_read(key));
        EXPECT_EQ(key, c.key) << "bytes " << static_cast<int>(static_cast<uint8_t>(c.bytes[0]));
    }
    uint16_t key = 0;
    EXPECT_FALSE(machine.int16_read(key));
}

TEST_F(DosTest, VectorsAreFarAddressesInTheTable) {
    sim::Regs set;
    set.ax = 0x2510;
    set.ds = 0x1234;
    set.dx = 0x5678;
    machine.int21(set);
    EXPECT_EQ(machine.read16(0, 0x40), 0x5678);
    EXPECT_EQ(machine.read16(0, 0x42), 0x1234);
    sim::Regs get = dos(0x3510);
    EXPECT_EQ(get.es, 0x1234);
    EXPECT_EQ(get.bx, 0x5678);
    EXPECT_EQ(dos(0x3521).bx, machine.read16(0, 0x84));
}

TEST_F(DosTest, VersionDriveAndDollarText) {
    sim::Regs v = dos(0x3000);
    EXPECT_EQ(v.al(), 6);
    EXPECT_EQ(v.ah(), 22);
    EXPECT_EQ(dos(0x1900).al(), 2);
    dos(0x0E00, 0, 0, 0x0002);
    EXPECT_EQ(dos(0x1900).al(), 2);
    EXPECT_TRUE(dos(0x4700, 0, 0, 0x0001, nullptr).carry());   // A: does not exist
    attach_host();
    dos(0x0900, 0, 0, 0, "\r\nInstalled.\r\n$ not this");
    EXPECT_EQ(host.output, "\r\nInstalled.\r\n");
    dos(0x0900, 0, 0, 0, "no end mark");   // stops at the end of the string, not beyond
    EXPECT_EQ(host.output, "\r\nInstalled.\r\nno end mark");
}

// The memory control block chain, which must be intact.
std::vector<sim::ArenaBlock> chain(const sim::Machine& m) {
    std::vector<sim::ArenaBlock> blocks;
    EXPECT_TRUE(sim::arena_walk(m, blocks));
    return blocks;
}

TEST_F(DosTest, TheProgramRunsInARealMemoryArena) {
    sim::Regs lol = dos(0x5200);
    uint16_t first = machine.read16(lol.es, static_cast<uint16_t>(lol.bx - 2));
    EXPECT_EQ(first, sim::DOS_FIRST_MCB);
    auto blocks = chain(machine);
    ASSERT_GE(blocks.size(), 3u);
    EXPECT_TRUE(blocks.back().last);
    EXPECT_EQ(blocks.back().mcb + blocks.back().size + 1, sim::DOS_MEMORY_TOP);

    // The program: its PSP block and its environment, both owned by the PSP.
    uint16_t psp = machine.psp();
    EXPECT_EQ(dos(0x6200).bx, psp);
    EXPECT_EQ(machine.read8(static_cast<uint16_t>(psp - 1), 0), 'M');
    EXPECT_EQ(machine.read16(static_cast<uint16_t>(psp - 1), 1), psp);
    EXPECT_EQ(machine.read16(psp, 0), 0x20CD);
    uint16_t env = machine.read16(psp, 0x2C);
    EXPECT_EQ(machine.read16(static_cast<uint16_t>(env - 1), 1), psp);
    std::string strings;
    for (uint16_t i = 0; i < 256; ++i) strings.push_back(static_cast<char>(machine.read8(env, i)));
    EXPECT_NE(strings.find(std::string("COMSPEC=C:\\COMMAND.COM\0", 23)), std::string::npos);
    EXPECT_NE(strings.find(std::string("\0\0\x01\0C:\\OGXMODE.EXE\0", 19)), std::string::npos);

    // The load image lies behind the PSP: timing register list, then the configuration block.
    uint16_t image = static_cast<uint16_t>(psp + 0x10);
    const uint8_t list[16] = {0, 1, 2, 3, 4, 5, 6, 7, 9, 0x10, 0x11, 0x15, 0x16, 0x5D, 0x5E, 0xFF};
    for (uint16_t i = 0; i < 16; ++i) EXPECT_EQ(machine.read8(image, i), list[i]);
    ConfigBlock fresh;
    config_new_block(fresh);
    for (uint16_t i = 0; i < CONFIG_BLOCK_SIZE; ++i)
        ASSERT_EQ(machine.read8(image, static_cast<uint16_t>(32 + i)), fresh.bytes()[i]) << i;
}

TEST_F(DosTest, MemoryBlocksAllocateResizeAndFree) {
    sim::Regs too_big = dos(0x4800, 0xFFFF);
    ASSERT_TRUE(too_big.carry());
    EXPECT_EQ(too_big.ax, sim::DOS_E_NO_MEMORY);
    uint16_t largest = too_big.bx;
    ASSERT_GT(largest, 0x200);

    sim::Regs a = dos(0x4800, 0x100);
    ASSERT_FALSE(a.carry());
    uint16_t block = a.ax;
    EXPECT_EQ(machine.read16(static_cast<uint16_t>(block - 1), 1), machine.psp());
    EXPECT_EQ(machine.read16(static_cast<uint16_t>(block - 1), 3), 0x100);

    sim::Regs grow;
    grow.ax = 0x4A00;
    grow.es = block;
    grow.bx = 0x180;
    machine.int21(grow);
    EXPECT_FALSE(grow.carry());
    EXPECT_EQ(machine.read16(static_cast<uint16_t>(block - 1), 3), 0x180);
    sim::Regs huge = grow;
    huge.ax = 0x4A00;
    huge.bx = 0xFFFF;
    machine.int21(huge);
    EXPECT_TRUE(huge.carry());
    EXPECT_EQ(huge.ax, sim::DOS_E_NO_MEMORY);
    EXPECT_EQ(huge.bx, largest);   // the block with all the free memory behind it

    sim::Regs bad;
    bad.ax = 0x4900;
    bad.es = static_cast<uint16_t>(block + 1);
    machine.int21(bad);
    EXPECT_TRUE(bad.carry());
    EXPECT_EQ(bad.ax, sim::DOS_E_INVALID_BLOCK);
    sim::Regs freeing;
    freeing.ax = 0x4900;
    freeing.es = block;
    machine.int21(freeing);
    EXPECT_FALSE(freeing.carry());
    EXPECT_EQ(dos(0x4800, 0xFFFF).bx, largest);   // free neighbours join again
    chain(machine);
}

TEST_F(DosTest, TerminateFreesTheProgramAndKeepResidentKeepsItsBlock) {
    uint16_t largest_before = dos(0x4800, 0xFFFF).bx;
    uint16_t first_psp = machine.psp();
    try {
        dos(0x4C03);
        FAIL() << "4Ch returned";
    } catch (const sim::ProgramTerminated& t) {
        EXPECT_EQ(t.code, 3);
        EXPECT_FALSE(t.resident);
    }
    for (const auto& b : chain(machine)) EXPECT_NE(b.owner, first_psp);

    // The next run gets the same place; this one frees its environment and stays resident.
    sim::dos_start_program(machine);
    uint16_t psp = machine.psp();
    EXPECT_EQ(psp, first_psp);
    sim::Regs env;
    env.ax = 0x4900;
    env.es = machine.read16(psp, 0x2C);
    machine.int21(env);
    try {
        dos(0x3100, 0, 0, 99);
        FAIL() << "31h returned";
    } catch (const sim::ProgramTerminated& t) {
        EXPECT_TRUE(t.resident);
        EXPECT_EQ(t.resident_paragraphs, 99);
    }
    EXPECT_EQ(machine.read16(static_cast<uint16_t>(psp - 1), 1), psp);
    EXPECT_EQ(machine.read16(static_cast<uint16_t>(psp - 1), 3), 99);

    // Later runs leave the resident block alone, however they end.
    sim::dos_start_program(machine);
    EXPECT_NE(machine.psp(), psp);
    sim::dos_start_program(machine);
    EXPECT_EQ(machine.read16(static_cast<uint16_t>(psp - 1), 1), psp);
    EXPECT_EQ(machine.read16(static_cast<uint16_t>(psp - 1), 3), 99);
    EXPECT_LT(dos(0x4800, 0xFFFF).bx, largest_before);
}

// The program block of the host's program: the image behind the PSP and the extra memory its
// header asks for (more than the usual heap here).
TEST_F(DosTest, TheProgramBlockHoldsTheImageAndTheMemoryTheHeaderAsks) {
    std::string exe(0x20 + 0x30, '\0');
    const auto put = [&](size_t at, uint16_t v) {
        exe[at] = static_cast<char>(v);
        exe[at + 1] = static_cast<char>(v >> 8);
    };
    exe[0] = 'M';
    exe[1] = 'Z';
    put(0x02, static_cast<uint16_t>(exe.size()));   // one page, this long
    put(0x04, 1);
    put(0x08, 2);                                   // header paragraphs
    put(0x0A, 0x2000);                              // extra paragraphs the program needs
    for (size_t i = 0x20; i < exe.size(); ++i) exe[i] = static_cast<char>(0xA0 + i);
    dos_test::spit(machine.drive_c / "OGXMODE.EXE", exe);
    sim::dos_start_program(machine);
    const uint16_t psp = machine.psp();
    EXPECT_EQ(machine.read16(static_cast<uint16_t>(psp - 1), 3), 0x10 + 3 + 0x2000);
    for (uint16_t i = 0; i < 0x30; ++i)
        EXPECT_EQ(machine.read8(static_cast<uint16_t>(psp + 0x10), i), static_cast<uint8_t>(0xC0 + i)) << i;
}

}  // namespace
