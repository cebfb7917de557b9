// Real-mode code on the simulated PC's CPU: a video hook in memory called by the native program's
// video_bios and chaining to the BIOS, chains of handlers, and the faults that end emulated code.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <cstddef>

#include "hw/platform.h"
#include "records/config_block.h"
#include "records/resident_data.h"
#include "resident/hook.h"
#include "tests/sim_cpu/cpu_support.h"

namespace cpu_test {
namespace {

// A resident hook in the manner of the program's own: after the BIOS has set a mode, it writes a
// refresh code into the board's extended CRTC register 5Bh; every call is counted.
const char* const REFRESH_HOOK = R"(
hook:   inc word [cs:count]
        mov [cs:function], ah
        pushf
        call far [cs:previous]          ; the BIOS, as it was in the vector
        cmp byte [cs:function], 0
        jne .done
        push ax
        push dx
        mov dx, 3D4h
        mov ax, 4838h                   ; unlock the extended registers
        out dx, ax
        mov ax, 0A539h
        out dx, ax
        mov ax, 075Bh                   ; refresh code 7
        out dx, ax
        pop dx
        pop ax
.done:  iret
        times 40h - ($ - $$) db 0
previous: dd 0
count:  dw 0
function: db 0
)";
constexpr uint16_t HOOK_SEGMENT = 0x2000;
constexpr uint16_t PREVIOUS = 0x40, COUNT = 0x44;

TEST_F(CpuTest, HookInMemoryRunsFromNativeVideoBiosAndChainsToTheBios) {
    load(HOOK_SEGMENT, assemble(REFRESH_HOOK));
    hook_video(HOOK_SEGMENT, PREVIOUS);

    Regs set;
    set.ax = 0x0012;
    video_bios(set);                                 // the native program's INT 10h
    EXPECT_EQ(machine.read8(0, 0x449), 0x12) << "the BIOS set the mode";
    EXPECT_EQ(crtc(0x5B) & 0x0F, 7) << "the hook wrote after the BIOS";
    EXPECT_EQ(machine.read16(HOOK_SEGMENT, COUNT), 1);

    Regs get;
    get.ax = 0x0F00;
    get.bx = 0x1234;
    video_bios(get);                                 // the BIOS's answer comes back through the hook
    EXPECT_EQ(get.al(), 0x12);
    EXPECT_EQ(get.ah(), 80);
    EXPECT_EQ(machine.read16(HOOK_SEGMENT, COUNT), 2);

    // Console output of DOS goes through the vector too.
    Regs print;
    print.ax = 0x0200;
    print.dx = 'A';
    dos_call(print);
    EXPECT_EQ(machine.read16(HOOK_SEGMENT, COUNT), 3);
    EXPECT_GT(machine.cpu().instructions(), 0u);
}

TEST_F(CpuTest, TheProgramsOwnResidentHookRunsOnTheCpu) {
    // Timing entry 9 (1024x768, 256 colours): refresh code 5, and custom values for CR00 on.
    const ResidentData saved = resident;
    TimingEntry& entry = timing_entry(9);
    entry.refresh_code = 5;
    entry.flags = static_cast<uint8_t>(entry.flags | ENTRY_CUSTOM_REGISTERS);
    for (uint8_t i = 0; i < 15; ++i) entry.registers[i] = crtc(resident.timing_register_list[i]);
    entry.registers[0] = 0xA7;                       // CR00, horizontal total
    ASSERT_TRUE(attach_hook());

    Regs r;
    r.ax = 0x4F02;
    r.bx = 0x0105;
    video_bios(r);
    EXPECT_EQ(r.ax, 0x004F);
    EXPECT_EQ(machine.vga.mode.vesa, 0x105);
    EXPECT_EQ(crtc(0x5B) & 0x0F, 5);
    EXPECT_EQ(crtc(0x00), 0xA7) << "the custom value, written after the BIOS";
    EXPECT_EQ(machine.read8(resident_image_segment(), offsetof(ResidentData, current_entry)), 9);
    ASSERT_TRUE(detach_hook());
    EXPECT_EQ(machine.read16(0, 0x40), 0xF065);
    resident = saved;
}

TEST_F(CpuTest, HandlersChainThroughEachOtherAndThroughTheBiosEntry) {
    // Another program's handler over the hook passes every call on with a far jump; a third
    // reaches the BIOS's entry through a far call of its own and changes what comes back.
    load(HOOK_SEGMENT, assemble(REFRESH_HOOK));
    hook_video(HOOK_SEGMENT, PREVIOUS);
    load(0x2100, assemble("jmp far [cs:4]\nnop\nprevious: dd 0"));
    hook_video(0x2100, 4);
    load(0x2200, assemble("pushf\ncall far [cs:previous]\nmov bx, 0BEEFh\niret\nprevious: dd 0"));
    hook_video(0x2200, 0x0A);

    Regs r;
    r.ax = 0x0003;
    video_bios(r);
    EXPECT_EQ(machine.read8(0, 0x449), 0x03);
    EXPECT_EQ(machine.read16(HOOK_SEGMENT, COUNT), 1);
    EXPECT_EQ(r.bx, 0xBEEF);
}

TEST_F(CpuTest, FaultsEndTheCallWithAMessageNamingTheAddress) {
    struct Case { const char* code; const char* message; };
    const Case cases[] = {
        {"db 0Fh, 0FFh, 10h", "invalid opcode 0F FF at 2000:0000"},
        {"nop\njmp $", "runaway code: 100000 instructions without a call to DOS or the BIOS, stopped at 2000:0001"},
        {"jmp 0C800h:0010h", "jump into unmapped memory at C800:0010 (C8010h)"},
        {"mov ax, 0F000h\nmov es, ax\nmov byte [es:1234h], 1", "write into ROM at F1234h by the instruction at 2000:0005"},
        {"mov ax, 0C000h\nmov ds, ax\nmov word [0], 1", "write into ROM at C0000h by the instruction at 2000:0005"},
        {"xor ax, ax\ndiv al", "divide error at 2000:0002"},
        {"cli\nhlt", "halted with interrupts disabled at 2000:0001"},
        {"sti\nhlt\njmp 0C900h:0", "jump into unmapped memory at C900:0000 (C9000h)"},   // HLT goes on
    };
    machine.cpu_budget = 100000;
    for (const Case& c : cases) {
        load(HOOK_SEGMENT, assemble(c.code));
        set_vector(0x10, HOOK_SEGMENT, 0);
        Regs r;
        r.ax = 0x0003;
        try {
            video_bios(r);
            ADD_FAILURE() << c.code << ": no fault";
        } catch (const sim::CpuFault& e) {
            EXPECT_STREQ(e.what(), c.message) << c.code;
        }
        // The machine is fine afterwards: the next call runs.
        set_vector(0x10, sim::ROM_SEGMENT, 0xF065);
        Regs again;
        again.ax = 0x0007;
        video_bios(again);
        EXPECT_EQ(machine.read8(0, 0x449), 0x07) << c.code;
    }
}

TEST_F(CpuTest, CtrlCStopsRunningCodeWithItsAddress) {
    load(HOOK_SEGMENT, assemble("jmp $"));
    set_vector(0x10, HOOK_SEGMENT, 0);
    std::thread interrupter([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        kill(getpid(), SIGINT);
    });
    Regs r;
    try {
        video_bios(r);
        ADD_FAILURE() << "not stopped";
    } catch (const sim::CpuFault& e) {
        EXPECT_STREQ(e.what(), "stopped by Ctrl-C at 2000:0000");
    }
    interrupter.join();
}

TEST_F(CpuTest, NativeEntriesAnswerAsTheirInterrupts) {
    // INT 11h, 12h, 16h, 1Ah and 21h from emulated code, with buffers in emulated memory.
    load(HOOK_SEGMENT, assemble(R"(
        int 11h
        mov [cs:200h], ax
        int 12h
        mov [cs:202h], ax
        mov ah, 01h
        int 16h                         ; a key is waiting: ZF clear, AX the key
        mov [cs:204h], ax
        mov ah, 00h
        int 16h
        mov [cs:206h], ax
        push cs
        pop ds
        mov ah, 3Ch                     ; create, write, close, open, read
        xor cx, cx
        mov dx, name
        int 21h
        mov bx, ax
        mov ah, 40h
        mov cx, 5
        mov dx, text
        int 21h
        mov ah, 3Eh
        int 21h
        mov ax, 3D00h
        mov dx, name
        int 21h
        mov bx, ax
        mov ah, 3Fh
        mov cx, 10
        mov dx, 210h
        int 21h
        mov [cs:208h], ax
        mov ah, 3Eh
        int 21h
        iret
name:   db "CPU.TXT", 0
text:   db "bytes"
)"));
    set_vector(0x10, HOOK_SEGMENT, 0);
    type("q");
    Regs r;
    video_bios(r);
    EXPECT_EQ(machine.read16(HOOK_SEGMENT, 0x200), machine.read16(0, 0x410));
    EXPECT_EQ(machine.read16(HOOK_SEGMENT, 0x202), 640);
    EXPECT_EQ(machine.read16(HOOK_SEGMENT, 0x204), 0x1071);
    EXPECT_EQ(machine.read16(HOOK_SEGMENT, 0x206), 0x1071);
    EXPECT_EQ(machine.read16(HOOK_SEGMENT, 0x208), 5);
    std::string read;
    for (uint16_t i = 0; i < 5; ++i) read.push_back(static_cast<char>(machine.read8(HOOK_SEGMENT, 0x210 + i)));
    EXPECT_EQ(read, "bytes");
    EXPECT_TRUE(std::filesystem::exists(machine.drive_c / "CPU.TXT"));
}

// Function 60h from emulated code: the name at DS:SI, the full name written to ES:DI.
TEST_F(CpuTest, TruenameFromEmulatedCodeWritesToEsDi) {
    load(HOOK_SEGMENT, assemble(R"(
        push cs
        pop ds
        push cs
        pop es
        mov si, name
        mov di, 300h
        mov ah, 60h
        int 21h
        iret
name:   db "sub\..\ogxmode.exe", 0
)"));
    set_vector(0x10, HOOK_SEGMENT, 0);
    Regs r;
    video_bios(r);
    std::string full;
    for (uint16_t i = 0; machine.read8(HOOK_SEGMENT, 0x300 + i) && i < 128; ++i)
        full.push_back(static_cast<char>(machine.read8(HOOK_SEGMENT, 0x300 + i)));
    EXPECT_EQ(full, "C:\\OGXMODE.EXE");
}

}  // namespace
}  // namespace cpu_test
