// What the terminal shows of the simulated display at each key wait: the text cells, or in a
// graphics mode the picture of the monitor, drawn again only when what the monitor shows changed
// (video memory, the DAC, the palette, the timing, the terminal's size) and at most max_fps times a
// second. Text drawn into the picture with the BIOS font is read off the frame and shown beside it
// as text, since the symbols cannot render lettering legibly.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "sim/display/monitor.h"

namespace sim { class Machine; }

namespace term {

class TerminalView;

// A fingerprint of everything the monitor's picture and the status line depend on.
uint64_t display_fingerprint(const sim::Machine& machine);
// The same without the timing: of what the frame holds, not where the monitor puts it.
uint64_t frame_fingerprint(const sim::Machine& machine);

class MonitorFeed {
public:
    using Clock = std::chrono::steady_clock;

    explicit MonitorFeed(int max_fps = 25) : interval_(std::chrono::milliseconds(1000 / (max_fps > 0 ? max_fps : 1))) {}

    // The monitor that the program file configures, asked of the caller again whenever the file
    // changes (a number 0-27; false where the file names none, which gives the multisync range).
    using ConfiguredMonitor = std::function<bool(uint8_t& monitor)>;
    void follow_program_file(const std::filesystem::path& program_file, ConfiguredMonitor configured_monitor) {
        program_file_ = program_file;
        configured_monitor_ = std::move(configured_monitor);
    }
    void set_range(const sim::MonitorRange& range) { range_ = range; }
    const sim::MonitorRange& range() const { return range_; }

    // Shows the display on the view. Returns the milliseconds until a changed picture that was
    // held back (frame rate) is due, or -1 when nothing waits.
    int show(const sim::Machine& machine, TerminalView& view, Clock::time_point now);

    unsigned frames() const { return frames_; }   // pictures drawn

private:
    void refresh_range();

    Clock::duration interval_;
    std::filesystem::path program_file_;
    ConfiguredMonitor configured_monitor_;
    std::filesystem::file_time_type program_time_{};
    sim::MonitorRange range_ = sim::multisync_range();
    bool drawn_ = false;
    uint64_t drawn_key_ = 0;
    Clock::time_point last_frame_{};
    unsigned frames_ = 0;
    bool frame_valid_ = false;
    uint64_t frame_key_ = 0;
    sim::Picture frame_;
    std::vector<std::string> frame_text_;   // the text the frame holds (sim/display/picture_text.h)
};

}  // namespace term
