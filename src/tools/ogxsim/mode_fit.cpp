// Each mode's best timing for a monitor's frequency limits.
#include "tools/ogxsim/mode_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "screens/centering.h"
#include "timing/tables.h"

namespace tools {
namespace {

// The listed figures are rounded to a tenth.
constexpr double ROUNDING = 0.05;

// Widens each limit by half a tenth so that a figure rounded from the limit still counts. With an
// upper limit of 37.96 kHz, a choice listed as 38.0 fits because 38.0 <= 38.01.
bool inside(double value, double low, double high) { return value >= low - ROUNDING && value <= high + ROUNDING; }

}  // namespace

// Prepares the board's custom mode list before reading it. highest is zeroed first, so it reads 0
// whenever the mode is not offered.
bool offered_mode(const Board& board, uint8_t mode, uint8_t& highest) {
    prepare_custom_mode_list(board.memory_mb, board.dac_type);
    const MenuItem* list = custom_list_for_memory(board.memory_mb);
    highest = 0;
    if (mode >= SELECTABLE_MODE_COUNT || !list || !list[mode].label || display_modes[mode].set_ax == 0) return false;
    uint8_t count = 0;
    timing_choices(mode, &count);
    // The list value is capped at the last timing choice: a value of 5 with 3 choices gives 2.
    highest = static_cast<uint8_t>(std::min<int>(list[mode].value, count - 1));
    return true;
}

std::vector<ModeFit> fit_modes(const Board& board, const FrequencyLimits& limits,
                               const std::vector<EdidTiming>& listed) {
    std::vector<ModeFit> fits;
    for (uint8_t m = 0; m < SELECTABLE_MODE_COUNT; ++m) {
        ModeFit f;
        f.mode = m;
        f.offered = offered_mode(board, m, f.highest);
        uint8_t count = 0;
        const TimingChoice* choices = timing_choices(m, &count);
        double best_hz = -1;
        // Keeps the fitting choice with the highest vertical rate, and the strict comparison keeps
        // the earlier choice on a tie. When none fits, or the mode is not offered, choice stays 0
        // and in_range stays false.
        for (uint8_t k = 0; f.offered && k <= f.highest; ++k) {
            double khz = 0, hz = 0;
            choice_figures(choices[k].label, khz, hz);
            if (inside(khz, limits.h_min_khz, limits.h_max_khz) && inside(hz, limits.v_min_hz, limits.v_max_hz) &&
                hz > best_hz) {
                best_hz = hz;
                f.choice = k;
                f.in_range = true;
            }
        }
        // Read for the kept choice whether it fits or not, so khz and hz always describe f.choice.
        choice_figures(choices[f.choice].label, f.khz, f.hz);
        f.polarity = choices[f.choice].default_polarity;
        // Only a progressive EDID timing with a non-negative polarity and the same size, within 1
        // Hz and 1 kHz, replaces the default polarity. When several match, the last one wins.
        for (const EdidTiming& t : listed)
            if (t.polarity >= 0 && !t.interlaced && t.width == display_modes[m].width &&
                t.height == display_modes[m].height && std::fabs(t.v_hz - f.hz) < 1.0 &&
                std::fabs(t.h_khz - f.khz) < 1.0) {
                f.polarity = static_cast<uint8_t>(t.polarity);
                f.polarity_listed = true;
            }
        fits.push_back(f);
    }
    return fits;
}

// Reads four positive finite numbers, each of which must end exactly at its separator: '-', ',',
// '-', then the end of the text. "30-38,50-75" gives 30, 38, 50 and 75, while "30-38,50-75x" fails
// on the fourth number.
bool parse_range(const std::string& text, FrequencyLimits& limits, std::string& error) {
    double v[4];
    const char* p = text.c_str();
    const char separators[4] = {'-', ',', '-', 0};
    for (int i = 0; i < 4; ++i) {
        char* end = nullptr;
        v[i] = std::strtod(p, &end);
        if (end == p || *end != separators[i] || !(v[i] > 0) || !std::isfinite(v[i])) {
            error = "--range takes HMIN-HMAX,VMIN-VMAX in kHz and Hz (such as 30-38,50-75), not '" + text + "'";
            return false;
        }
        p = end + 1;
    }
    // Equal ends are accepted. limits is written only after both checks pass.
    if (v[0] > v[1] || v[2] > v[3]) {
        error = "--range: each range goes from the lower to the higher figure, not '" + text + "'";
        return false;
    }
    limits = FrequencyLimits{v[0], v[1], v[2], v[3], true};
    return true;
}

}  // namespace tools
