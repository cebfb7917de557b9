// The video hook's own bytes at work on the simulated PC's processor: which calls it takes for mode
// sets, what it writes before and after the BIOS, and what it passes on untouched.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "hw/platform.h"
#include "records/config_block.h"
#include "records/resident_data.h"
#include "resident/hook.h"
#include "resident/resident.h"
#include "tests/support/sim_fixture.h"

namespace {

// Another program's INT 10h handler, installed between the hook and the BIOS: it notes the
// registers it was called with (at 100h: AX BX CX DX SI DI BP DS ES, a call count at 112h) and the
// refresh code in CR5B at that moment (118h), calls the handler whose address is at 114h, and
// returns with the carry flag set (RETF 2), as a BIOS service that reports a result in CF does.
const uint8_t SPY_CODE[] = {
    0x2e, 0xa3, 0x00, 0x01, 0x2e, 0x89, 0x1e, 0x02, 0x01, 0x2e, 0x89, 0x0e, 0x04, 0x01, 0x2e, 0x89, 0x16,
    0x06, 0x01, 0x2e, 0x89, 0x36, 0x08, 0x01, 0x2e, 0x89, 0x3e, 0x0a, 0x01, 0x2e, 0x89, 0x2e, 0x0c, 0x01,
    0x2e, 0x8c, 0x1e, 0x0e, 0x01, 0x2e, 0x8c, 0x06, 0x10, 0x01, 0x2e, 0xff, 0x06, 0x12, 0x01, 0x50, 0x52,
    0xba, 0xd4, 0x03, 0xb8, 0x38, 0x48, 0xef, 0xb8, 0x39, 0xa5, 0xef, 0xb0, 0x5b, 0xee, 0x42, 0xec, 0x2e,
    0xa2, 0x18, 0x01, 0x5a, 0x58, 0x9c, 0x2e, 0xff, 0x1e, 0x14, 0x01, 0xf9, 0xca, 0x02, 0x00,
};
// mov [cs:100h],ax ... mov [cs:110h],es; inc word [cs:112h]; push ax; push dx; unlock the extended
// registers; in CR5B; mov [cs:118h],al; pop dx; pop ax; pushf; call far [cs:114h]; stc; retf 2

constexpr uint8_t CUSTOM = ENTRY_CUSTOM_REGISTERS;
constexpr uint8_t LIST[15] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                              0x09, 0x10, 0x11, 0x15, 0x16, 0x5D, 0x5E};

class HookTest : public testing_support::SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        config_new_block(config_block());
        store_signature_psp(machine.psp());
        ASSERT_TRUE(attach_hook());
    }
    void TearDown() override {
        detach_hook();
        SimTest::TearDown();
    }

    // The program's data where the hook reads it.
    void publish() { publish_resident(); }

    TimingEntry& entry(uint8_t index) { return config_block().entries[index]; }
    void custom_entry(uint8_t index, uint8_t code, uint8_t first_value) {
        TimingEntry& e = entry(index);
        e.flags = CUSTOM;
        e.refresh_code = code;
        for (int i = 0; i < 15; ++i) e.registers[i] = static_cast<uint8_t>(first_value + i);
        e.registers[10] |= 0x80;   // CR11 comes back protected
    }
    uint8_t refresh_code() const { return machine.vga.crtc[0x5B] & 0x0F; }
    void set_refresh_code_directly(uint8_t code) {
        machine.vga.crtc[0x5B] = static_cast<uint8_t>((machine.vga.crtc[0x5B] & 0xF0) | code);
    }

    Regs call(uint16_t ax, uint16_t bx = 0) {
        Regs r;
        r.ax = ax;
        r.bx = bx;
        video_bios(r);
        return r;
    }

    // The spy in a block of its own, chained between the hook and the handler the hook saved.
    uint16_t insert_spy() {
        Regs alloc;
        alloc.ax = 0x4800;
        alloc.bx = 0x20;
        dos_call(alloc);
        EXPECT_FALSE(alloc.carry());
        uint16_t spy = alloc.ax;
        for (uint16_t i = 0; i < sizeof SPY_CODE; ++i) machine.write8(spy, i, SPY_CODE[i]);
        for (uint16_t i = 0x100; i < 0x120; ++i) machine.write8(spy, i, 0);
        machine.write16(spy, 0x114, sim::BIOS_INT10_OFFSET);
        machine.write16(spy, 0x116, sim::BIOS_INT10_SEGMENT);
        resident.saved_previous_handler[0] = 0;
        resident.saved_previous_handler[1] = 0;
        resident.saved_previous_handler[2] = static_cast<uint8_t>(spy & 0xFF);
        resident.saved_previous_handler[3] = static_cast<uint8_t>(spy >> 8);
        publish();
        return spy;
    }

    // The registers of the CRT controller, the sequencer, the graphics controller and Misc Output,
    // and the pixel clock: what a mode set leaves behind.
    static std::vector<uint8_t> video_state(const sim::Machine& m) {
        std::vector<uint8_t> s(m.vga.crtc, m.vga.crtc + 256);
        s.insert(s.end(), m.vga.seq, m.vga.seq + 8);
        s.insert(s.end(), m.vga.gc, m.vga.gc + 16);
        s.push_back(m.vga.misc_output);
        for (int i = 0; i < 4; ++i) s.push_back(static_cast<uint8_t>(m.vga.pixel_clock_khz >> (8 * i)));
        return s;
    }

    // What the BIOS alone makes of the call on a copy of the machine as it is now, with the
    // refresh code given already in CR5B.
    std::vector<uint8_t> bios_alone(uint16_t ax, uint16_t bx, int code) {
        sim::Machine copy = machine;
        if (code >= 0) copy.vga.crtc[0x5B] = static_cast<uint8_t>((copy.vga.crtc[0x5B] & 0xF0) | code);
        sim::Regs r;
        r.ax = ax;
        r.bx = bx;
        copy.bios_video(r);
        return video_state(copy);
    }
};

}  // namespace

TEST_F(HookTest, ModeNumbersAreTakenFromAxOrFromBxWithoutItsTopBits) {
    custom_entry(0, 3, 0x40);   // mode 12h
    custom_entry(1, 4, 0x50);   // modes 49h 69h 101h 201h
    custom_entry(5, 6, 0x60);   // modes 4Bh 6Bh 103h 203h
    publish();
    struct Case { uint16_t ax, bx; uint8_t entry; };
    const Case cases[] = {
        {0x4F02, 0x4101, 1},   // bit 14 (linear frame buffer) is not part of the number
        {0x4F02, 0x0103, 5},
        {0x4F02, 0x8103, 5},   // bit 15 (keep memory) neither
        {0x4F02, 0x0012, 0},   // a VGA number through the VESA call
        {0x0012, 0x0000, 0},
        {0x0049, 0x0000, 1},
    };
    for (const Case& c : cases) {
        set_refresh_code_directly(0x0F);
        for (uint8_t index : LIST) machine.vga.crtc[index] = 0;
        call(c.ax, c.bx);
        const TimingEntry& e = entry(c.entry);
        EXPECT_EQ(refresh_code(), e.refresh_code) << std::hex << c.ax << " " << c.bx;
        for (int i = 0; i < 15; ++i)
            EXPECT_EQ(machine.vga.crtc[LIST[i]], e.registers[i]) << std::hex << c.ax << " " << c.bx << " CR" << int(LIST[i]);
    }
}

TEST_F(HookTest, TheRefreshCodeIsInTheBoardBeforeTheBiosSetsTheMode) {
    const uint16_t spy = insert_spy();
    for (uint8_t code : {uint8_t(0), uint8_t(5), uint8_t(9), uint8_t(14)}) {
        entry(0).refresh_code = code;
        entry(0).flags = 0x01;          // no custom registers
        publish();
        set_refresh_code_directly(code == 5 ? 9 : 5);
        call(0x0012);
        EXPECT_EQ(machine.read8(spy, 0x118) & 0x0F, code);
    }
}

TEST_F(HookTest, WithoutCustomRegistersOnlyTheRefreshCodeChanges) {
    // The hooked mode set leaves the board exactly as the BIOS alone leaves it when CR5B bits 0-3
    // already held the entry's code; an all-zero entry (a new program file) still writes code 0.
    struct Case { uint8_t flags, code, before; };
    const Case cases[] = {{0x02, 7, 3}, {0x11, 12, 0}, {0x00, 0, 6}};
    for (const Case& c : cases) {
        entry(0) = TimingEntry{};
        entry(0).flags = c.flags;
        entry(0).refresh_code = c.code;
        for (int i = 0; i < 15; ++i) entry(0).registers[i] = 0x33;   // never written
        publish();
        set_refresh_code_directly(c.before);
        machine.vga.crtc[0x5B] |= 0xA0;    // bits 4-7 are kept
        std::vector<uint8_t> expected = bios_alone(0x0012, 0, c.code);
        call(0x0012);
        EXPECT_EQ(refresh_code(), c.code);
        EXPECT_EQ(machine.vga.crtc[0x5B] & 0xF0, 0xA0);
        EXPECT_EQ(video_state(machine), expected) << "entry flags " << int(c.flags);
    }
}

TEST_F(HookTest, UnmappedModesAndUnnamedEntriesAreNeverApplied) {
    // Every entry gets a code and registers of its own; those no map record names (12, 19-21) a
    // code and values that must never appear.
    for (uint8_t i = 0; i < TIMING_ENTRY_COUNT; ++i) custom_entry(i, static_cast<uint8_t>(i % 12), static_cast<uint8_t>(0x10 + i));
    for (uint8_t i : {uint8_t(12), uint8_t(19), uint8_t(20), uint8_t(21)}) custom_entry(i, 14, 0xC0);
    publish();
    const uint8_t* map = resident.mode_map;
    for (int k = 0; map[3 * k] != 0xFF || map[3 * k + 1] != 0xFF; ++k) {
        uint16_t mode = static_cast<uint16_t>(map[3 * k] | (map[3 * k + 1] << 8));
        uint8_t index = map[3 * k + 2];
        if (mode < 0x100)
            call(mode);
        else
            call(0x4F02, mode);
        EXPECT_EQ(refresh_code(), entry(index).refresh_code) << std::hex << mode;
        EXPECT_EQ(machine.vga.crtc[0x00], entry(index).registers[0]) << std::hex << mode;
    }
    // AL=83h (mode 3 keeping the screen) is mode 83h to the hook, which the map does not hold;
    // neither do the others. Their low bytes do occur in the map, though not where a record
    // begins: 03h, 01h and 02h as entry numbers and high bytes; 00h and 0Bh together as the bytes
    // 1-2 of the record 078h,11 (a word 0B00h) and 00h 00h as those of 012h,0 (a word 0000h).
    struct Miss { uint16_t ax, bx; };
    const Miss misses[] = {{0x0083, 0}, {0x0013, 0}, {0x0003, 0}, {0x0001, 0}, {0x0002, 0},
                           {0x0000, 0}, {0x4F02, 0x0B00}, {0x4F02, 0x0000}};
    for (const Miss& c : misses) {
        set_refresh_code_directly(14);
        std::vector<uint8_t> expected = bios_alone(c.ax, c.bx, -1);
        call(c.ax, c.bx);
        EXPECT_EQ(video_state(machine), expected) << std::hex << c.ax << " " << c.bx;
        EXPECT_EQ(machine.read8(resident_image_segment(), offsetof(ResidentData, current_entry)), 0xFF)
            << std::hex << c.ax << " " << c.bx;
    }
}

TEST_F(HookTest, OtherFunctionsPassWithTheirRegistersAndTheCallersFlagsComeBack) {
    const uint16_t spy = insert_spy();
    call(0x0003);
    Regs r;
    r.ax = 0x0F00;
    r.bx = 0x1234;
    r.cx = 0x5678;
    r.dx = 0x9ABC;
    r.si = 0x1111;
    r.di = 0x2222;
    r.bp = 0x3333;
    r.ds = 0x4444;
    r.es = 0x5555;
    r.flags = 0x0202;   // carry clear
    const Regs sent = r;
    const uint16_t calls = machine.read16(spy, 0x112);
    video_bios(r);
    EXPECT_EQ(machine.read16(spy, 0x112), calls + 1);
    const uint16_t seen[] = {sent.ax, sent.bx, sent.cx, sent.dx, sent.si, sent.di, sent.bp, sent.ds, sent.es};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(machine.read16(spy, static_cast<uint16_t>(0x100 + 2 * i)), seen[i]) << i;
    // The BIOS's answer: mode 03h, 80 columns, page 0 in BH; the rest as the handler left it.
    EXPECT_EQ(r.ax, 0x5003);
    EXPECT_EQ(r.bx & 0xFF00, 0x0000);
    EXPECT_EQ(r.cx, sent.cx);
    EXPECT_EQ(r.si, sent.si);
    EXPECT_EQ(r.ds, sent.ds);
    // The spy returned with carry set; the caller sees its own flags.
    EXPECT_EQ(r.flags & 0x0001, 0);

    // The same holds on the mode-set path, whose own instructions leave the carry clear.
    r = Regs{};
    r.ax = 0x0012;
    r.flags = 0x0203;
    video_bios(r);
    EXPECT_EQ(r.flags & 0x0001, 1);
}

TEST_F(HookTest, CustomValuesAreWrittenEvenWhenTheBiosRefusesTheMode) {
    sim::BoardConfig one_megabyte;
    one_megabyte.memory_mb = 1;
    reset_machine(one_megabyte);
    store_signature_psp(machine.psp());
    custom_entry(17, 5, 0x20);   // 1280x1024 with 256 colours: more than 1 MB
    ASSERT_TRUE(attach_hook());
    const uint8_t overflow[2] = {machine.vga.crtc[0x5D], machine.vga.crtc[0x5E]};
    Regs r = call(0x4F02, 0x0107);
    ASSERT_NE(r.ax, 0x004F) << "the BIOS set the mode";
    EXPECT_EQ(refresh_code(), 5);
    for (int i = 0; i < 13; ++i) EXPECT_EQ(machine.vga.crtc[LIST[i]], entry(17).registers[i]) << int(LIST[i]);
    // 5Dh and 5Eh are written in the lock state the mode set left: a refused mode set leaves the
    // extended registers as the hook's refresh code write left them, closed.
    EXPECT_EQ(machine.vga.crtc[0x5D], overflow[0]);
    EXPECT_EQ(machine.vga.crtc[0x5E], overflow[1]);
}
