// The graphics page filled with one colour, as the PNG a kitty terminal is
// sent (presenters/PalettePng: 4 bits a pixel over the 16 colours), made
// when the program is built (tools/plainpagegen.cpp). A picture whose text
// rows are mostly blank starts from the one in its background colour.
#pragma once

#include <string_view>

namespace qw {

// The page in `color` (0 to 15).
std::string_view PlainPagePng(int color);

}  // namespace qw
