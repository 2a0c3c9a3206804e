// Shows an 8x14 cell of the graphics page as one character in two colours:
// a sextant (2x3 blocks) character, a half block or a blank. Used by the
// terminal renderer where the terminal cannot show pixels.
//
// Made for pages of lines and fills: a line (a colour at most two pixels
// thick) is given every block it touches, in its own colour, so a rule
// never vanishes and never turns into a blend with its neighbours. Where a
// rule and two areas meet in one cell, the smaller area gives way.
#pragma once

#include <cstdint>

#include "platform/Screen.h"

namespace qw {

struct BlockCell {
  char32_t ch = U' ';
  std::uint8_t fg = 7;
  std::uint8_t bg = 0;
  bool operator==(const BlockCell&) const = default;
};

// The character for the cell (row, col) of the page, in the colours shown.
BlockCell FitBlock(const Screen& screen, int row, int col);

// The sextant character with these blocks set: bit 0 top left, 1 top right,
// 2 middle left, 3 middle right, 4 bottom left, 5 bottom right.
char32_t SextantChar(unsigned blocks);

}  // namespace qw
