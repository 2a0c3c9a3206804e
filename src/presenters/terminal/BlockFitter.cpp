#include "presenters/terminal/BlockFitter.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace qw {
namespace {

// The block rows of a cell: 5, 4 and 5 pixel rows, so that the middle block
// sits in the middle of the cell.
constexpr int kBlockRowStart[4] = {0, 5, 9, 14};
constexpr int kBlockColStart[3] = {0, 4, 8};

// The cell's pixels with two pixels around it, in the colours they show; a
// place past the page's edge holds kOutside, which no pixel shows.
constexpr int kMargin = 2;
constexpr std::uint8_t kOutside = 0xFF;
using Window =
    std::array<std::array<std::uint8_t, Screen::kCellWidth + 2 * kMargin>, Screen::kCellHeight + 2 * kMargin>;

Window WindowAround(const std::uint8_t* page, int bg, int x0, int y0) {
  Window w;
  for (int wy = 0; wy < static_cast<int>(w.size()); ++wy) {
    const int y = y0 - kMargin + wy;
    auto& line = w[static_cast<std::size_t>(wy)];
    if (y < 0 || y >= Screen::kHeight) {
      line.fill(kOutside);
      continue;
    }
    const std::uint8_t* row = page + static_cast<std::size_t>(y * Screen::kWidth);
    for (int wx = 0; wx < static_cast<int>(line.size()); ++wx) {
      const int x = x0 - kMargin + wx;
      const std::uint8_t v = x < 0 || x >= Screen::kWidth ? kOutside : row[x];
      line[static_cast<std::size_t>(wx)] = v == 0 ? static_cast<std::uint8_t>(bg) : v;
    }
  }
  return w;
}

// Whether the pixel at (wx, wy) of the window, of colour c, is one of three
// in a row of its colour along (dx, dy), looking two pixels either way.
bool InRunOfThree(const Window& w, int wx, int wy, int dx, int dy, std::uint8_t c) {
  const auto at = [&](int k) {
    return w[static_cast<std::size_t>(wy + k * dy)][static_cast<std::size_t>(wx + k * dx)] == c;
  };
  const bool before = at(-1), after = at(1);
  return (before && after) || (before && at(-2)) || (after && at(2));
}

// The one value every pixel of the cell at (x0, y0) holds, or -1. Most cells
// of a page are of one colour: eight bytes of a pixel row at a time.
int UniformValue(const std::uint8_t* page, int x0, int y0) {
  std::uint64_t first = 0;
  std::memcpy(&first, page + static_cast<std::size_t>(y0 * Screen::kWidth + x0), sizeof first);
  if (first != (first & 0xFF) * 0x0101010101010101ULL) return -1;
  for (int y = 1; y < Screen::kCellHeight; ++y) {
    std::uint64_t row = 0;
    std::memcpy(&row, page + static_cast<std::size_t>((y0 + y) * Screen::kWidth + x0), sizeof row);
    if (row != first) return -1;
  }
  return static_cast<int>(first & 0xFF);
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
  static_assert(Screen::kCellWidth == 8, "a cell's pixel row is read as one 64-bit word");

  BlockCell out;
  const std::uint8_t* page = screen.page_row(0);
  const int uniform = page ? UniformValue(page, x0, y0) : 0;
  if (uniform >= 0) {
    out.fg = out.bg = static_cast<std::uint8_t>(uniform == 0 ? screen.background() : uniform);
    return out;
  }

  const Window w = WindowAround(page, screen.background(), x0, y0);
  std::array<int, 16> count{};
  std::array<std::array<int, 16>, 6> block_count{};
  for (int y = 0; y < Screen::kCellHeight; ++y) {
    const int by = y < kBlockRowStart[1] ? 0 : (y < kBlockRowStart[2] ? 1 : 2);
    for (int x = 0; x < Screen::kCellWidth; ++x) {
      const int bx = x < kBlockColStart[1] ? 0 : 1;
      const auto c =
          static_cast<std::size_t>(w[static_cast<std::size_t>(y + kMargin)][static_cast<std::size_t>(x + kMargin)]);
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
  if (colors == 1) {
    out.fg = out.bg = static_cast<std::uint8_t>(biggest);
    return out;
  }

  // The line: the colour with most pixels in a run at most two pixels
  // across (looking past the cell's edges), if most of its pixels are. A
  // fill's sliver beside a rule is as wide as the gap to the next rule.
  std::array<int, 16> thin{};
  for (int wy = kMargin; wy < kMargin + Screen::kCellHeight; ++wy) {
    for (int wx = kMargin; wx < kMargin + Screen::kCellWidth; ++wx) {
      const std::uint8_t c = w[static_cast<std::size_t>(wy)][static_cast<std::size_t>(wx)];
      if (!InRunOfThree(w, wx, wy, 1, 0, c) || !InRunOfThree(w, wx, wy, 0, 1, c)) ++thin[c];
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
