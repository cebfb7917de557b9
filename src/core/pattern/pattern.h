// The centering test pattern: a white frame on the outermost pixels of the displayed area, the
// adjustment instructions, three colour samples and a line naming the mode, drawn straight into
// the mode that is set.
#pragma once

#include <stdint.h>

enum PatternPath : uint8_t { PATH_PLANAR = 0, PATH_PIXEL = 1, PATH_ENGINE = 2 };

struct PatternLayout {
    uint8_t path;
    uint8_t bytes_per_pixel;      // pixel and engine paths
    uint16_t bytes_per_line;      // pixel path
    uint16_t width, height;
    uint16_t help_left, help_top; // first help line, pixel and engine paths
};

// Frame data of the 16-colour modes: bytes of one plane per line, lines the side edges run over
// (the 1024x768 mode keeps two such lines per displayed line), bank step per 64 KB of offset.
struct PlanarData {
    uint16_t bytes_per_line;
    uint16_t lines;
    uint8_t bank_step;
};

constexpr uint8_t PATTERN_MODE_COUNT = 22;

// Layout of a mode index 0-21; an index past the table reads as mode 0.
const PatternLayout& pattern_layout(uint8_t mode);
// Planar data of a 16-colour mode (0, 4, 8, 16); nullptr for any other mode.
const PlanarData* planar_data(uint8_t mode);

// The help lines as one text for the pixel and engine paths: lines separated by a carriage
// return, an empty line between the third and the fourth, ended by '$'.
extern const char pattern_help_text[];
// The help lines one by one for the 16-colour modes, each ended by '$'.
extern const char* const pattern_help_lines[5];

// " 640 x 480 16 colors" and so on; returns the length stored (always terminated).
uint16_t mode_description(uint8_t mode, char* out, uint16_t size);

// Colour bytes of the pixel path (in address order) for 1, 2 and 4 bytes per pixel.
enum PatternColour : uint8_t { COLOUR_RED = 0, COLOUR_GREEN = 1, COLOUR_BLUE = 2, COLOUR_WHITE = 3 };
const uint8_t* pattern_colour_bytes(uint8_t colour, uint8_t bytes_per_pixel);

// Draws mode m's pattern into the mode that is set.
void draw_test_pattern(uint8_t mode);

// Pixel path: the layout these work in is the one the last draw_test_pattern (or
// pixel_path_begin) chose.
void pixel_path_begin(uint8_t mode);
void set_pixel_colour(uint8_t colour);
void plot_pixel(uint16_t x, uint16_t y, bool on);
// Returns through next_x / next_y (when given) where the next character would go.
void draw_text_pixels(const char* text, uint16_t left, uint16_t top, uint16_t margin,
                      uint16_t* next_x = nullptr, uint16_t* next_y = nullptr);

// Engine path.
void fill_rectangle_engine(uint16_t left, uint16_t top, uint16_t width, uint16_t height, uint16_t colour);
void draw_text_engine(const char* text, uint16_t left, uint16_t top, uint16_t foreground, uint16_t background,
                      uint16_t* next_x = nullptr);
