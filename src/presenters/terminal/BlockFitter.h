// Shows an 8x14 cell of the graphics page as one character in two colours:
// a box-drawing character, a half block or a blank, or where the terminal
// draws them, a sextant (2x3 blocks) character. Used by the terminal
// renderer where the terminal cannot show pixels.
//
// Made for pages of lines and fills: a line (a colour at most two pixels
// thick) is drawn in its own colour, as the box-drawing character of the
// sides it runs on across or as every sextant block it touches, so a rule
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

// The characters the fitter may use.
enum class BlockSet {
  // What DejaVu Sans Mono, Liberation Mono and Noto Sans Mono all have: the
  // half blocks U+2580, U+2584, U+258C, U+2590 and the light box drawing
  // (─ │ ┌ ┐ └ ┘ ├ ┤ ┬ ┴ ┼) for one-pixel rules.
  kCommon,
  // Sextants U+1FB00-1FB3B (2x3 blocks) and the half blocks: for terminals
  // that draw them themselves, as no common font has them.
  kSextants,
};

// The character for the cell (row, col) of the page, in the colours shown.
BlockCell FitBlock(const Screen& screen, int row, int col, BlockSet set);

// The sextant character with these blocks set: bit 0 top left, 1 top right,
// 2 middle left, 3 middle right, 4 bottom left, 5 bottom right.
char32_t SextantChar(unsigned blocks);

}  // namespace qw
