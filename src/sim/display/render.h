// Views of the simulated display: the text screen as UTF-8 lines, and the screen as a picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

class Machine;

// An RGB picture, 3 bytes a pixel, rows top to bottom.
struct Picture {
    Picture() = default;
    Picture(unsigned w, unsigned h) : width(w), height(h), pixels(static_cast<size_t>(w) * h * 3) {}
    void set(unsigned x, unsigned y, uint8_t r, uint8_t g, uint8_t b) {
        if (x >= width || y >= height) return;
        size_t at = (static_cast<size_t>(y) * width + x) * 3;
        pixels[at] = r;
        pixels[at + 1] = g;
        pixels[at + 2] = b;
    }
    const uint8_t* at(unsigned x, unsigned y) const { return &pixels[(static_cast<size_t>(y) * width + x) * 3]; }
    unsigned width = 0, height = 0;
    std::vector<uint8_t> pixels;
};

// The visible text screen of the current text mode, one UTF-8 string a row (empty in graphics modes).
std::vector<std::string> screen_lines_utf8(const Machine& machine);
// The screen as a VGA monitor would show it, as a PNG file. False with a message on failure.
// path "-" is standard output.
bool write_screen_png(const Machine& machine, const std::string& path, std::string& error);
// The frame the display shows, one pixel a pixel of the mode (200-line and 320-pixel modes not
// doubled); grey levels on a monochrome monitor.
Picture screen_frame(const Machine& machine);
// Writes the picture as a PNG file (replaced whole, or not at all) or, for "-", to standard output.
bool write_png(const Picture& picture, const std::string& path, std::string& error);

}  // namespace sim
