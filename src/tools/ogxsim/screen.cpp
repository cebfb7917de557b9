// ogxsim screen: the text screen as UTF-8, or the picture (as the board or the monitor shows it)
// as PNG.
#include "tools/ogxsim/commands.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/host/program_loader.h"
#include "sim/display/monitor.h"
#include "sim/display/render.h"
#include "sim/machine/machine.h"
#include "sim/store/store.h"

namespace tools {

int cmd_screen(const Parsed& p) {
    sim::MachineDir dir(p.machine, sim::MachineDir::Access::Look);
    sim::Machine machine;
    load_existing(dir, machine);
    // --monitor only changes how the PNG is made, so without --png it is a usage error rather than
    // a text dump.
    if (p.has("--monitor") && !p.has("--png")) throw UsageError("--monitor goes with --png FILE");
    // While the second adapter is the display, the board's monitor does not show what is on
    // screen, so this combination fails.
    if (p.has("--monitor") && machine.second_adapter_active()) {
        fprintf(stderr, "ogxsim screen: the display is the second adapter's; --monitor shows the board's monitor only\n");
        return EXIT_FAILED;
    }
    if (p.has("--monitor")) {
        // The monitor of the program file's configuration (the multisync range when it cannot be read).
        uint8_t monitor = 0;
        std::string error;
        sim::MonitorRange range = sim::multisync_range();
        // A monitor that cannot be read is only warned about: the PNG is still written against the
        // multisync range.
        if (host::configured_monitor(dir.drive_c(), monitor, error))
            range = sim::monitor_range(monitor);
        else
            fprintf(stderr, "ogxsim screen: %s; the monitor is taken as multisync\n", error.c_str());
        const sim::MonitorView view = sim::monitor_view(machine, range);
        if (!sim::write_png(view.picture, p.options.at("--png"), error)) {
            fprintf(stderr, "ogxsim screen: %s: %s\n", p.options.at("--png").c_str(), error.c_str());
            return EXIT_FAILED;
        }
        // A timing out of the monitor's range still writes the PNG and exits with 0; only this
        // warning reports it.
        if (!view.in_range)
            fprintf(stderr, "ogxsim screen: the timing (%.1f kHz, %.1f Hz) is out of the monitor's range\n",
                    view.raster.h_khz, view.raster.v_hz);
        return 0;
    }
    if (p.has("--png")) {
        std::string error;
        // Without --monitor the picture is the board's output as write_screen_png renders it, with
        // no monitor range applied.
        if (!sim::write_screen_png(machine, p.options.at("--png"), error)) {
            fprintf(stderr, "ogxsim screen: %s: %s\n", p.options.at("--png").c_str(), error.c_str());
            return EXIT_FAILED;
        }
        return 0;
    }
    // Text output needs a text mode on the board, unless the second adapter is the display: its
    // text screen is read whatever the board's mode.
    if (machine.vga.mode.kind != sim::ModeKind::Text && !machine.second_adapter_active()) {
        // The number printed is the BIOS data byte at 0449h, the mode as the BIOS recorded it.
        fprintf(stderr, "ogxsim screen: video mode %02Xh is a graphics mode; --png FILE saves the picture\n",
                machine.read8(0x0000, 0x449));
        return EXIT_FAILED;
    }
    const std::vector<std::string> lines = sim::screen_lines_utf8(machine);
    for (const std::string& line : lines) printf("%s\n", line.c_str());
    return 0;
}

}  // namespace tools
