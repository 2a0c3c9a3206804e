#include "presenters/terminal/BlockFitter.h"

#include <algorithm>
#include <array>

namespace qw {
namespace {

// The block rows of a cell: 5, 4 and 5 pixel rows, so that the middle block
// sits in the middle of the cell.
constexpr int kBlockRowStart[4] = {0, 5, 9, 14};
constexpr int kBlockColStart[3] = {0, 4, 8};

// How many pixels of colour `c` in a row through (x, y) along (dx, dy), up
// to 3.
int RunAcross(const Screen& screen, int x, int y, int c, int dx, int dy) {
  int run = 1;
  for (int step = 1; step <= 2 && run < 3; ++step) {
    const int ax = x + dx * step, ay = y + dy * step;
    if (ax >= Screen::kWidth || ay >= Screen::kHeight || screen.ShownPixelColor(ax, ay) != c) break;
    ++run;
  }
  for (int step = 1; step <= 2 && run < 3; ++step) {
    const int ax = x - dx * step, ay = y - dy * step;
    if (ax < 0 || ay < 0 || screen.ShownPixelColor(ax, ay) != c) break;
    ++run;
  }
  return run;
}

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
      const auto c = static_cast<std::size_t>(screen.ShownPixelColor(x0 + x, y0 + y));
      ++count[c];
      ++block_count[static_cast<std::size_t>(by * 2 + bx)][c];
    }
  }
  int colors = 0;
  int biggest = 0;
  for (int c = 0; c < 16; ++c) {
    if (count[static_cast<std::size_t>(c)] == 0) continue;
    ++colors;
    if (count[static_cast<std::size_t>(c)] > count[static_cast<std::size_t>(biggest)]) biggest = c;
  }
  BlockCell out;
  if (colors == 1) {
    out.fg = out.bg = static_cast<std::uint8_t>(biggest);
    return out;
  }

  // The line: the colour with most pixels in a run at most two pixels
  // across (looking past the cell's edges), if most of its pixels are. A
  // fill's sliver beside a rule is as wide as the gap to the next rule.
  std::array<int, 16> thin{};
  for (int y = 0; y < Screen::kCellHeight; ++y) {
    for (int x = 0; x < Screen::kCellWidth; ++x) {
      const int px = x0 + x;
      const int py = y0 + y;
      const int c = screen.ShownPixelColor(px, py);
      if (RunAcross(screen, px, py, c, 1, 0) <= 2 || RunAcross(screen, px, py, c, 0, 1) <= 2)
        ++thin[static_cast<std::size_t>(c)];
    }
  }
  int line = -1;
  for (int c = 0; c < 16; ++c) {
    const auto i = static_cast<std::size_t>(c);
    if (thin[i] == 0 || thin[i] * 4 < count[i] * 3) continue;
    if (line < 0 || thin[i] > thin[static_cast<std::size_t>(line)]) line = c;
  }

  std::array<int, 6> block_color{};
  int area = -1;
  if (line >= 0) {
    // Every block the line touches shows it; the rest show the colour that
    // covers most of the cell apart from the line.
    for (int c = 0; c < 16; ++c) {
      if (c == line || count[static_cast<std::size_t>(c)] == 0) continue;
      if (area < 0 || count[static_cast<std::size_t>(c)] > count[static_cast<std::size_t>(area)]) area = c;
    }
    for (std::size_t b = 0; b < 6; ++b)
      block_color[b] = block_count[b][static_cast<std::size_t>(line)] > 0 ? line : area;
  } else {
    // Areas only: the two biggest, each block in the one it has more of.
    for (int c = 0; c < 16; ++c) {
      if (c == biggest || count[static_cast<std::size_t>(c)] == 0) continue;
      if (area < 0 || count[static_cast<std::size_t>(c)] > count[static_cast<std::size_t>(area)]) area = c;
    }
    line = area;
    area = biggest;
    for (std::size_t b = 0; b < 6; ++b)
      block_color[b] =
          block_count[b][static_cast<std::size_t>(line)] > block_count[b][static_cast<std::size_t>(area)] ? line : area;
  }
  unsigned blocks = 0;
  for (unsigned b = 0; b < 6; ++b) {
    if (block_color[b] == line) blocks |= 1u << b;
  }
  if (blocks == 63) {
    out.fg = out.bg = static_cast<std::uint8_t>(line);
    return out;
  }
  out.ch = SextantChar(blocks);
  out.fg = static_cast<std::uint8_t>(line);
  out.bg = static_cast<std::uint8_t>(area);
  return out;
}

}  // namespace qw
