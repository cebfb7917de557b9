// Views of the simulated display: the text screen as UTF-8 lines, and the screen as a picture.
#pragma once

#include <string>
#include <vector>

namespace sim {

class Machine;

// The visible text screen of the current text mode, one UTF-8 string a row (empty in graphics modes).
std::vector<std::string> screen_lines_utf8(const Machine& machine);
// The screen as a VGA monitor would show it, as a PNG file. False with a message on failure.
bool write_screen_png(const Machine& machine, const std::string& path, std::string& error);

}  // namespace sim
