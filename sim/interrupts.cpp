// INT 10h through the interrupt vector.
//
// The simulated PC has no x86 processor, so the handler chain is followed by address: the BIOS's
// own handler at F000:F065; native handlers registered for addresses in memory (a resident hook,
// recognised by what it finds at its address); and "another program's" pass-through handler, a
// far jump (EAh, offset, segment) in memory, which is followed to its target. Anything else at an
// address, more than 16 jumps in a row, or calls nested deeper than 16 end in the BIOS.
#include <map>
#include <vector>

#include "sim/machine.h"

namespace sim {

namespace {

constexpr int MAX_JUMPS = 16;
constexpr int MAX_DEPTH = 16;

std::map<std::string, VideoHandler>& registry() {
    static std::map<std::string, VideoHandler> handlers;
    return handlers;
}

}  // namespace

void register_video_handler(const std::string& name, VideoHandler handler) {
    registry()[name] = std::move(handler);
}

void unregister_video_handler(const std::string& name) { registry().erase(name); }

void Machine::int10(Regs& r) {
    uint16_t offset = read16(0, 0x10 * 4);
    uint16_t segment = read16(0, 0x10 * 4 + 2);
    call_video_handler(segment, offset, r);
}

void Machine::call_video_handler(uint16_t segment, uint16_t offset, Regs& r) {
    if (video_call_depth_ >= MAX_DEPTH) {
        bios_video(r);
        return;
    }
    struct Depth {
        int& d;
        explicit Depth(int& depth) : d(depth) { ++d; }
        ~Depth() { --d; }
    } depth(video_call_depth_);

    for (int jumps = 0; jumps <= MAX_JUMPS; ++jumps) {
        if (segment == BIOS_INT10_SEGMENT && offset == BIOS_INT10_OFFSET) break;
        // A copy: a handler may register or unregister handlers while it runs.
        std::vector<VideoHandler> handlers;
        for (auto& entry : registry()) handlers.push_back(entry.second);
        for (auto& handler : handlers)
            if (handler && handler(*this, segment, offset, r)) return;
        if (read8(segment, offset) != 0xEA) break;   // not a handler this machine knows
        uint16_t next_offset = read16(segment, static_cast<uint16_t>(offset + 1));
        uint16_t next_segment = read16(segment, static_cast<uint16_t>(offset + 3));
        offset = next_offset;
        segment = next_segment;
    }
    bios_video(r);
}

}  // namespace sim
