// The terminal's feed of the simulated display.
#include "term/monitor_feed.h"

#include <cstring>
#include <vector>

#include "sim/store/checksum.h"
#include "sim/machine/machine.h"
#include "sim/display/picture_text.h"
#include "term/text_screen.h"
#include "term/view.h"

namespace term {
namespace {

uint64_t mix(uint64_t h, uint64_t v) {
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h;
}

}  // namespace

namespace {

// The CRT controller's timing registers, the clock select and sync polarities, the pixel clock:
// where the monitor puts the frame, not what the frame holds.
void clear_timing(sim::Vga& regs) {
    for (uint8_t r : {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x10, 0x11, 0x12, 0x15, 0x16, 0x5D, 0x5E})
        regs.crtc[r] = 0;
    regs.crtc[0x09] &= 0xDF;
    regs.misc_output &= 0x33;
    regs.pixel_clock_khz = 0;
}

uint64_t fingerprint(const sim::Machine& machine, bool with_timing) {
    const sim::Vga& v = machine.vga;
    uint64_t h = 0;
    // Register files (the mode record, the clocks and the DAC included); the index registers,
    // latches and toggles do not change the picture.
    sim::Vga regs;
    std::memcpy(&regs, &v, sizeof regs);
    regs.crtc_index = regs.seq_index = regs.gc_index = regs.attr_index = regs.attr_flipflop = 0;
    regs.dac_write_index = regs.dac_read_index = regs.dac_component = regs.dac_reading = 0;
    regs.status_toggle = 0;
    std::memset(regs.latch, 0, sizeof regs.latch);
    regs.engine = sim::Engine{};
    regs.clock = sim::ClockSynth{};
    std::memset(regs.second.memory, 0, sizeof regs.second.memory);
    if (!with_timing) clear_timing(regs);
    h = mix(h, sim::crc32c(&regs.misc_output, sizeof regs - offsetof(sim::Vga, misc_output)));
    h = mix(h, sim::crc32c(v.second.memory, sizeof v.second.memory));
    h = mix(h, machine.board.colour_display);
    // Video memory: the pages that were ever written (the others hold zeros).
    static thread_local std::vector<unsigned char> pages;
    sim::resident_pages(machine.vram, pages);
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    for (size_t i = 0; i < pages.size(); ++i) {
        if (!pages[i]) continue;
        const size_t at = i * page;
        const size_t length = std::min(page, machine.vram.size() - at);
        h = mix(h, (static_cast<uint64_t>(i) << 32) | sim::crc32c(machine.vram.data() + at, length));
    }
    return h;
}

}  // namespace

uint64_t display_fingerprint(const sim::Machine& machine) { return fingerprint(machine, true); }
uint64_t frame_fingerprint(const sim::Machine& machine) { return fingerprint(machine, false); }

void MonitorFeed::refresh_range() {
    if (program_file_.empty() || !configured_monitor_) return;
    std::error_code ec;
    const auto time = std::filesystem::last_write_time(program_file_, ec);
    if (ec || time == program_time_) return;
    program_time_ = time;
    uint8_t monitor = 0;
    range_ = configured_monitor_(monitor) ? sim::monitor_range(monitor) : sim::multisync_range();
}

int MonitorFeed::show(const sim::Machine& machine, TerminalView& view, Clock::time_point now) {
    const sim::CrtRaster raster = sim::crt_raster(machine.vga);
    const bool graphics = !machine.second_adapter_active() && machine.vga.mode.kind != sim::ModeKind::Text;
    if (!graphics) {
        drawn_ = false;
        view.show(read_text_screen(machine),
                  machine.second_adapter_active() ? std::string() : sim::mode_status(machine, raster));
        return -1;
    }
    refresh_range();
    view.check_size();
    const uint64_t key = mix(mix(display_fingerprint(machine), view.size_generation()),
                             static_cast<uint64_t>(range_.h_max_khz * 10) << 16 | static_cast<uint64_t>(range_.v_max_hz * 10));
    if (drawn_ && key == drawn_key_) return -1;
    if (drawn_ && now - last_frame_ < interval_)
        return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(interval_ - (now - last_frame_)).count());
    // A timing change (the centering keys) places the same frame anew: it is drawn only when
    // what it holds changed.
    const uint64_t frame_key = frame_fingerprint(machine);
    if (!frame_valid_ || frame_key != frame_key_) {
        frame_ = sim::screen_frame(machine);
        frame_text_ = sim::picture_text(frame_);
        frame_key_ = frame_key;
        frame_valid_ = true;
    }
    const sim::MonitorView monitor = sim::monitor_view(machine, range_, frame_);
    TerminalView::GraphicsScreen screen;
    if (monitor.in_range) {
        screen.picture = &monitor.picture;
        screen.text = frame_text_;
    } else {
        const std::string text = sim::out_of_range_text(monitor.raster);
        const size_t cut = text.find('\n');
        screen.notice = {text.substr(0, cut), text.substr(cut + 1)};
    }
    screen.status = sim::mode_status(machine, monitor.raster);
    view.show_graphics(screen);
    drawn_ = true;
    drawn_key_ = key;
    last_frame_ = now;
    ++frames_;
    return -1;
}

}  // namespace term
