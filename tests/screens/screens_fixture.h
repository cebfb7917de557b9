// A simulated PC with the program's module state set as the interactive start leaves it, for the
// pages, the help viewer, the diagnostics launcher, the DOS shell and the information report.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "records/config_block.h"
#include "platform/host/platform_host.h"
#include "report/report.h"
#include "shell/options.h"
#include "records/resident_data.h"
#include "screens/diagnostics.h"
#include "screens/help.h"
#include "screens/pages.h"
#include "records/run_state.h"
#include "sim/machine/machine.h"
#include "tests/support/sim_fixture.h"
#include "timing/tables.h"
#include "ui/keyboard.h"
#include "ui/menu.h"
#include "ui/screen.h"
#include "ui/text.h"
#include "ui/window.h"

namespace screens_test {

namespace fs = std::filesystem;

// PC console bytes of the keys the screens read.
inline std::string ext(uint8_t scan) { return std::string(1, '\0') + static_cast<char>(scan); }
inline const std::string F1 = ext(0x3B), F9 = ext(0x43), F10 = ext(0x44);
inline const std::string UP = ext(0x48), DOWN = ext(0x50), LEFT = ext(0x4B), RIGHT = ext(0x4D);
inline const std::string PGUP = ext(0x49), PGDN = ext(0x51);
inline const std::string ESC = "\x1B", ENTER = "\r", CTRL_D = "\x04";

inline std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

constexpr uint32_t FIXED_TIME = 1000000;

using Screen = std::array<uint16_t, 80 * 25>;

class ScreensTest : public testing_support::SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        // A clock that does not move keeps the status line from redrawing between snapshots.
        host::set_clock([] { return static_cast<std::time_t>(FIXED_TIME); });
        last_time_shown = FIXED_TIME;

        config_new_block(config_block());
        run_state = RunState{};
        run_state.bus = 1;
        run_state.memory_mb = 2;
        run_state.dac_type = 2;
        text_copy(run_state.bios_version, sizeof run_state.bios_version, "1.03.07");
        run_state.text_segment = 0xB800;
        run_state.diagnostics_list = diagnostics_three;

        current_page = 0;
        for (PageRecord& page : page_table) page.selected = 0;
        list_pool = monitor_pool;
        list_pool_size = MONITOR_COUNT;
        list_visible_count = 9;
        list_offset = 0;
        for (MonitorRecord& record : monitor_database) record.label[0] = ' ';
        update_colour_label(0);
        text_copy(shell_path, sizeof shell_path, "C:\\COMMAND.COM");

        help_plug = show_help;
        diagnostics_plug = diagnostics_menu;
        information_plug = show_information;
        dos_shell_plug = dos_shell;
        keyword_plug = run_keyword;
    }

    void TearDown() override {
        while (close_window(1) == 0) {}
        restore_screen();   // gives the whole-screen slot back if a test stopped while it was held
        diagnostics_open = false;
        help_plug = diagnostics_plug = information_plug = dos_shell_plug = nullptr;
        keyword_plug = nullptr;
        for (MonitorRecord& record : monitor_database) record.label[0] = ' ';
        machine.host = nullptr;
        host::set_clock({});
        SimTest::TearDown();
    }

    Screen snapshot(uint16_t segment = 0xB800) const {
        Screen s{};
        for (int r = 0; r < 25; ++r)
            for (int c = 0; c < 80; ++c) s[r * 80 + c] = cell(c, r, segment);
        return s;
    }

    // Compares two screens and names the first cells that differ.
    static ::testing::AssertionResult same_screen(const Screen& got, const Screen& want) {
        int shown = 0;
        ::testing::AssertionResult result = ::testing::AssertionSuccess();
        for (int i = 0; i < 80 * 25; ++i) {
            if (got[i] == want[i]) continue;
            if (shown == 0) result = ::testing::AssertionFailure();
            if (shown++ < 8)
                result << "(" << i % 80 << "," << i / 80 << ") " << std::hex << got[i] << " not " << want[i]
                       << std::dec << "; ";
        }
        if (shown > 8) result << shown << " cells differ";
        return result;
    }

    // Fills the screen with a pattern that no window or mode set produces by itself.
    void paint_screen() {
        for (int r = 0; r < 25; ++r)
            for (int c = 0; c < 80; ++c)
                put_cell(static_cast<uint16_t>(c), static_cast<uint16_t>(r),
                         static_cast<uint16_t>(0x1E00 | ('A' + (r + c) % 26)));
    }

    // The environment of the simulated DOS.
    void set_env(const std::string& name, const std::string& value) {
        for (auto& [n, v] : machine.dos.env)
            if (n == name) {
                v = value;
                return;
            }
        machine.dos.env.emplace_back(name, value);
    }

    fs::path drive() const { return dir / "drive_c"; }

    void write_file(const std::string& name, const std::string& content) {
        fs::create_directories((drive() / name).parent_path());
        std::ofstream(drive() / name, std::ios::binary) << content;
    }

    std::string read_file(const std::string& name) const {
        std::ifstream in(drive() / name, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    void make_read_only(const std::string& name) {
        fs::permissions(drive() / name,
                        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
    }

    // Runs an operation that waits for keys until the typed ones run out.
    template <typename F>
    bool stops_waiting(F&& operation) {
        try {
            operation();
        } catch (const sim::KeySourceEnded&) {
            return true;
        }
        return false;
    }
};

}  // namespace screens_test
