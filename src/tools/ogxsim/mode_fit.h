// Each mode's best timing for a monitor's frequency limits, among the timings the centering
// utility's timing screen offers on the board.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/ogxsim/edid.h"
#include "tools/ogxsim/program_config.h"

namespace tools {

struct ModeFit {
    uint8_t mode = 0;
    bool offered = false;      // the centering utility offers the mode on this board
    uint8_t highest = 0;       // the highest choice it offers
    uint8_t choice = 0;
    uint8_t polarity = 0;
    bool in_range = false;     // false: no offered timing fits; the lowest is kept
    bool polarity_listed = false;   // the polarity is the one the EDID lists for this timing
    double khz = 0, hz = 0;
};

// Whether the centering utility offers the mode on the board, and its highest timing choice there.
// Needs a CoreSession on the board.
bool offered_mode(const Board& board, uint8_t mode, uint8_t& highest);

// Needs a CoreSession on the board (it asks the program for the offered modes and timings).
// listed: the monitor's own timings (EDID), for their polarities; may be empty.
std::vector<ModeFit> fit_modes(const Board& board, const FrequencyLimits& limits,
                               const std::vector<EdidTiming>& listed);

// "31.5-38,50-75": kHz then Hz. False with a message when the text is not such a pair of ranges.
bool parse_range(const std::string& text, FrequencyLimits& limits, std::string& error);

}  // namespace tools
