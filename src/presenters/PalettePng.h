// The graphics page as a PNG in its exact colours: 4 bits a pixel over a
// palette of the 16 colours, rows unfiltered. The snapshots' pictures, and
// the page sent to a kitty terminal, are written this way.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/Screen.h"

namespace qw {

// How the PNG's pixel data is deflated (zlib's level, window and memory
// level, as deflateInit2 takes them).
struct PngDeflate {
  int level = 6;
  int window_bits = 15;
  int memory_level = 8;
};

// Gives pixel row y of the page as its colour numbers, 0 to 15, one a byte:
// Screen::kWidth of them from `out`.
using PageRowSource = std::function<void(int y, std::uint8_t* out)>;

// The PNG of the page's width and `height` rows (rows 0 to height - 1 of the
// source), appended to `out`; false when libpng cannot make it (out of
// memory), with `out` as it was.
bool AppendPalettePng(const PageRowSource& rows, const PngDeflate& deflate, std::string& out,
                      int height = Screen::kHeight);

}  // namespace qw
