// The machine's native BIOS and DOS services and their entries in the system ROM: the table of
// entries, the stubs written there, and the dispatch of a trap to its service (the DOS functions
// themselves are the simulated DOS's, sim/dos/int21.cpp).
//
// Each entry is four bytes: a trap (0Fh FFh and the interrupt number) and an IRET. The CPU never
// executes the trap: reaching the entry's address, it calls Machine::native_service with its
// registers and returns as the IRET would. The entries lie where an AT BIOS has its handlers;
// DOS's, and the address where a native caller's call into emulated code returns, lie at E000h.
#include <ctime>
#include <cstring>

#include "sim/machine/cpu.h"
#include "sim/dos/dos.h"
#include "sim/machine/machine.h"

namespace sim {
namespace {

struct Entry { uint8_t vector; uint16_t offset; };

constexpr Entry ENTRIES[] = {
    {0x10, 0xF065},   // video (the board's BIOS)
    {0x11, 0xF84D},   // equipment list
    {0x12, 0xF841},   // memory size
    {0x16, 0xE82E},   // keyboard
    {0x1A, 0xFE6E},   // time of day
    {0x20, 0xE000},   // DOS: end the program
    {0x21, 0xE004},   // DOS services
    {0x29, 0xE008},   // DOS: fast console output
    {0x23, 0xE00C},   // DOS: Ctrl-C, by default the end of the program
};

constexpr uint16_t DEFAULT_IRET_OFFSET = 0xFF53;   // the system BIOS's default handler
constexpr uint16_t CARRY = 0x0001;
constexpr uint16_t ZERO = 0x0040;

uint8_t bcd(int v) { return static_cast<uint8_t>(((v / 10) % 10) << 4 | (v % 10)); }

std::tm local_now() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return tm;
}

// ---- BIOS --------------------------------------------------------------------------------------

void keyboard(Machine& m, Regs& r) {
    switch (r.ah()) {
        case 0x00:
        case 0x10: {
            uint16_t key = 0;
            if (!m.int16_read(key)) throw KeySourceEnded{};
            r.ax = key;
            return;
        }
        case 0x01:
        case 0x11: {
            uint16_t key = 0;
            if (console_poll(m) && m.int16_peek(key)) {
                r.ax = key;
                r.flags &= static_cast<uint16_t>(~ZERO);
            } else {
                r.flags |= ZERO;
            }
            return;
        }
        case 0x02:
        case 0x12:
            r.set_al(m.read8(0x0040, 0x0017));
            return;
        case 0x05:   // store a key: the character (the scan code goes with extended keys only)
            if (r.cl() == 0) {
                m.keys.push_back(0x00);
                m.keys.push_back(r.ch());
            } else {
                m.keys.push_back(r.cl());
            }
            r.set_al(0);
            return;
        default:
            return;
    }
}

void time_of_day(Regs& r) {
    const std::tm tm = local_now();
    switch (r.ah()) {
        case 0x00: {   // ticks since midnight, 18.2 a second
            const long seconds = tm.tm_hour * 3600L + tm.tm_min * 60L + tm.tm_sec;
            const uint32_t ticks = static_cast<uint32_t>(seconds * 1193180L / 65536L);
            r.cx = static_cast<uint16_t>(ticks >> 16);
            r.dx = static_cast<uint16_t>(ticks);
            r.set_al(0);
            return;
        }
        case 0x02:
            r.cx = static_cast<uint16_t>(bcd(tm.tm_hour) << 8 | bcd(tm.tm_min));
            r.dx = static_cast<uint16_t>(bcd(tm.tm_sec) << 8);
            r.flags &= static_cast<uint16_t>(~CARRY);
            return;
        case 0x04:
            r.cx = static_cast<uint16_t>(bcd((tm.tm_year + 1900) / 100) << 8 | bcd(tm.tm_year % 100));
            r.dx = static_cast<uint16_t>(bcd(tm.tm_mon + 1) << 8 | bcd(tm.tm_mday));
            r.flags &= static_cast<uint16_t>(~CARRY);
            return;
        default:
            return;
    }
}

}  // namespace

int rom_service_at(uint16_t segment, uint16_t offset) {
    const uint32_t a = ((static_cast<uint32_t>(segment) << 4) + offset) & 0xFFFFF;
    if (a < (static_cast<uint32_t>(ROM_SEGMENT) << 4)) return -1;
    for (const Entry& e : ENTRIES)
        if (a == (static_cast<uint32_t>(ROM_SEGMENT) << 4) + e.offset) return e.vector;
    return -1;
}

bool rom_service_entry(uint8_t vector, uint16_t& offset) {
    for (const Entry& e : ENTRIES) {
        if (e.vector == vector) {
            offset = e.offset;
            return true;
        }
    }
    return false;
}

void install_rom_services(Machine& m, bool set_vectors, bool repair_vectors) {
    const uint32_t base = static_cast<uint32_t>(ROM_SEGMENT) << 4;
    for (const Entry& e : ENTRIES) {
        const uint8_t stub[4] = {0x0F, 0xFF, e.vector, 0xCF};
        std::memcpy(&m.memory[base + e.offset], stub, sizeof stub);
        const uint16_t at = static_cast<uint16_t>(e.vector * 4);
        const bool default_handler =
            m.read16(0, at) == DEFAULT_IRET_OFFSET && m.read16(0, static_cast<uint16_t>(at + 2)) == ROM_SEGMENT;
        if (set_vectors || (repair_vectors && default_handler)) {
            m.write16(0, at, e.offset);
            m.write16(0, static_cast<uint16_t>(at + 2), ROM_SEGMENT);
        }
    }
    const uint8_t back[4] = {0x0F, 0xFF, 0xFF, 0xF4};   // the return address: never executed
    std::memcpy(&m.memory[base + ROM_RETURN_OFFSET], back, sizeof back);
}

void Machine::native_service(uint8_t vector, Regs& r) {
    switch (vector) {
        case 0x10:
            return bios_video(r);
        case 0x11:
            r.ax = read16(0, 0x410);
            return;
        case 0x12:
            r.ax = read16(0, 0x413);
            return;
        case 0x16:
            return keyboard(*this, r);
        case 0x1A:
            return time_of_day(r);
        case 0x20:
        case 0x23: {
            Regs end;
            end.ax = 0x4C00;
            return int21(end);
        }
        case 0x21:
            // A native caller's own data at Regs::data; else the caller is code on the CPU.
            return dos_int21(*this, r, r.data ? DosCaller::Native : DosCaller::Emulated);
        case 0x29: {
            const char c = static_cast<char>(r.al());
            console_write(&c, 1, true);
            return;
        }
        default:
            return;
    }
}

}  // namespace sim
