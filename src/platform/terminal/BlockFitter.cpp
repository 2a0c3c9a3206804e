#include "platform/terminal/BlockFitter.h"

#include <array>

namespace qw {
namespace {

// The block rows of a cell: 5, 4 and 5 pixel rows, so that the middle block
// sits in the middle of the cell.
constexpr int kBlockRowStart[4] = {0, 5, 9, 14};
constexpr int kBlockColStart[3] = {0, 4, 8};

}  // namespace

char32_t SextantChar(unsigned blocks) {
  blocks &= 63;
  if (blocks == 0) return U' ';
  if (blocks == 63) return U'\u2588';  // full block
  if (blocks == 21) return U'\u258C';  // left half
  if (blocks == 42) return U'\u2590';  // right half
  // The sextant range leaves out the four patterns above.
  unsigned index = blocks - 1;
  if (blocks > 21) --index;
  if (blocks > 42) --index;
  return static_cast<char32_t>(0x1FB00 + index);
}

BlockCell FitBlock(const Screen& screen, int row, int col) {
  const int x0 = (col - 1) * Screen::kCellWidth;
  const int y0 = (row - 1) * Screen::kCellHeight;

  std::array<int, 16> count{};
  std::array<std::array<int, 16>, 6> block_count{};
  for (int y = 0; y < Screen::kCellHeight; ++y) {
    const int by = y < kBlockRowStart[1] ? 0 : (y < kBlockRowStart[2] ? 1 : 2);
    for (int x = 0; x < Screen::kCellWidth; ++x) {
      const int bx = x < kBlockColStart[1] ? 0 : 1;
      const int c = screen.ShownPixelColor(x0 + x, y0 + y);
      ++count[static_cast<std::size_t>(c)];
      ++block_count[static_cast<std::size_t>(by * 2 + bx)][static_cast<std::size_t>(c)];
    }
  }

  // Each block takes the colour in it that covers least of the whole cell:
  // thin things (rules, dots) win over the areas around them.
  std::array<int, 6> block_color{};
  for (std::size_t b = 0; b < 6; ++b) {
    int best = -1;
    for (int c = 0; c < 16; ++c) {
      if (block_count[b][static_cast<std::size_t>(c)] == 0) continue;
      if (best < 0 || count[static_cast<std::size_t>(c)] < count[static_cast<std::size_t>(best)]) best = c;
    }
    block_color[b] = best;
  }

  // At most two colours: the thinnest one the blocks took, and of the others
  // the one covering most of the cell; blocks of a third colour take that one.
  int thin = -1;
  for (int c : block_color) {
    if (thin < 0 || count[static_cast<std::size_t>(c)] < count[static_cast<std::size_t>(thin)]) thin = c;
  }
  int area = -1;
  for (int c : block_color) {
    if (c == thin) continue;
    if (area < 0 || count[static_cast<std::size_t>(c)] > count[static_cast<std::size_t>(area)]) area = c;
  }
  BlockCell out;
  if (area < 0) {
    out.ch = U' ';
    out.fg = static_cast<std::uint8_t>(thin);
    out.bg = static_cast<std::uint8_t>(thin);
    return out;
  }
  unsigned blocks = 0;
  for (unsigned b = 0; b < 6; ++b) {
    if (block_color[b] == thin) blocks |= 1u << b;
  }
  out.ch = SextantChar(blocks);
  out.fg = static_cast<std::uint8_t>(thin);
  out.bg = static_cast<std::uint8_t>(area);
  return out;
}

}  // namespace qw
