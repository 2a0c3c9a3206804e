// The graphics page as a PNG in its exact colours: 4 bits a pixel over a
// palette of the 16 colours, rows unfiltered. The snapshots' pictures, the
// page sent to a kitty terminal and the ready plain pages are written this
// way. The pixel data is deflated by libdeflate, in one piece: twice as
// fast as zlib at its level 6 on these pages, and no larger.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/Screen.h"

namespace qw {

// How hard the pixel data is deflated: libdeflate's compression level, 1
// (fastest) to 12 (smallest).
struct PngDeflate {
  int level = 6;
};

// Gives pixel row y of the page as its colour numbers, 0 to 15, one a byte:
// Screen::kWidth of them from `out`.
using PageRowSource = std::function<void(int y, std::uint8_t* out)>;

// The PNG of the page's width and `height` rows (rows 0 to height - 1 of the
// source), appended to `out`; false when there is no memory to make it,
// with `out` as it was.
bool AppendPalettePng(const PageRowSource& rows, const PngDeflate& deflate, std::string& out,
                      int height = Screen::kHeight);

}  // namespace qw
