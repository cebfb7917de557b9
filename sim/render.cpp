// Views of the simulated display.
#include "sim/render.h"

#include "sim/machine.h"

namespace sim {

std::vector<std::string> screen_lines_utf8(const Machine&) { return {}; }
bool write_screen_png(const Machine&, const std::string&, std::string& error) {
    error = "not available";
    return false;
}

}  // namespace sim
