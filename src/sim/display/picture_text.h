// Text in a graphics picture: characters drawn with the video BIOS's 8x16 font, read back as text.
//
// A picture squeezed into terminal symbols keeps its shapes but not its lettering; the terminal
// view shows the text found here beside it. A character counts where the 8x16 cell holds exactly
// the glyph's pixels in some colour other than the background's (the commonest colour), at any
// pixel position. Characters on the same scan line form a line of text, spaces where the gaps are;
// a line without two letters or digits (a frame edge that looks like underscores) is left out.
#pragma once

#include <string>
#include <vector>

#include "sim/display/render.h"

namespace sim {

// The lines of text in the picture, top to bottom; one empty line stands for a wider gap between
// two of them.
std::vector<std::string> picture_text(const Picture& picture);

}  // namespace sim
