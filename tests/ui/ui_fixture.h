// A simulated PC with the toolkit's module state put back to its start values, a clock the test
// controls, and helpers to read and fill the text screen.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <string>

#include "platform/host/platform_host.h"
#include "records/run_state.h"
#include "tests/support/sim_fixture.h"
#include "ui/keyboard.h"
#include "ui/menu.h"
#include "ui/screen.h"
#include "ui/text.h"
#include "ui/window.h"

namespace ui_test {

using Screen = std::array<uint16_t, 80 * 25>;

inline std::string key(uint8_t scan) { return std::string(1, '\0') + static_cast<char>(scan); }

class UiTest : public testing_support::SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        reset_toolkit();
        host::set_clock([this] { return now; });
    }
    void TearDown() override {
        reset_toolkit();
        host::set_clock({});
        SimTest::TearDown();
    }

    // A test that ends inside a key wait leaves its windows open; they are closed here.
    static void reset_toolkit() {
        reset_toolkit_state();
        restore_screen();
        run_state.text_segment = 0xB800;
        dos_shell_plug = nullptr;
        help_plug = diagnostics_plug = information_plug = nullptr;
        diagnostics_open = false;
    }

    Screen snapshot() const {
        Screen s{};
        for (int r = 0; r < 25; ++r)
            for (int c = 0; c < 80; ++c) s[r * 80 + c] = cell(c, r);
        return s;
    }

    // Every cell different from its neighbours, so that any misplaced restore shows.
    void fill_pattern() {
        for (uint16_t r = 0; r < 25; ++r)
            for (uint16_t c = 0; c < 80; ++c)
                put_cell(c, r, static_cast<uint16_t>(((r * 7 + c) % 0x70 + 0x01) << 8 | (0x21 + (r * 80 + c) % 90)));
    }

    static std::string chars(const Screen& s, int row, int column, int count) {
        std::string out;
        for (int c = column; c < column + count; ++c) out.push_back(static_cast<char>(s[row * 80 + c] & 0xFF));
        return out;
    }
    // True when every cell in the run has the attribute.
    static bool attrs_are(const Screen& s, int row, int column, int count, uint8_t attribute) {
        for (int c = column; c < column + count; ++c)
            if ((s[row * 80 + c] >> 8) != attribute) return false;
        return true;
    }

    std::time_t now = 1000000;
};

}  // namespace ui_test
