#include "presenters/terminal/BlockFitter.h"

#include <algorithm>
#include <array>
#include <bit>

#include "platform/PixelWords.h"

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

Window WindowAround(const Screen& screen, int x0, int y0) {
  Window w;
  const int left = x0 - kMargin;
  const int width = static_cast<int>(w[0].size());
  const int from = std::max(left, 0), to = std::min(left + width, Screen::kWidth);
  for (int wy = 0; wy < static_cast<int>(w.size()); ++wy) {
    const int y = y0 - kMargin + wy;
    auto& line = w[static_cast<std::size_t>(wy)];
    line.fill(kOutside);
    if (y >= 0 && y < Screen::kHeight) screen.ShownPixels(y, from, to, line.data() + (from - left));
  }
  return w;
}

// Eight pixels of the window side by side, from row wy and column wx on.
std::uint64_t Pixels(const Window& w, int wy, int wx) { return LoadWord(w[static_cast<std::size_t>(wy)].data() + wx); }

// The top bits of the bytes of the cell's left half (its first four pixels).
constexpr std::uint64_t kLeftHalf =
    std::bit_cast<std::uint64_t>(std::array<std::uint8_t, 8>{0x80, 0x80, 0x80, 0x80, 0, 0, 0, 0});
static_assert(kBlockColStart[1] == 4, "the blocks split a cell's row in halves of four pixels");

// How many bytes have their top bit set in m (which has no other bits).
int Marked(std::uint64_t m) { return static_cast<int>((((m >> 7) * kEveryByte) >> 56) & 0xFF); }

// For eight pixels c side by side: which are one of three in a row of their
// colour, given the pixels one and two places before (b1, b2) and after
// (a1, a2) them along the row or the column.
std::uint64_t InRunOfThree(std::uint64_t b2, std::uint64_t b1, std::uint64_t c, std::uint64_t a1, std::uint64_t a2) {
  const std::uint64_t before = SameBytes(b1, c), after = SameBytes(a1, c);
  return (before & after) | (before & SameBytes(b2, c)) | (after & SameBytes(a2, c));
}

// The one value every pixel of the cell at (x0, y0) holds, or -1. Most cells
// of a page are of one colour: eight bytes of a pixel row at a time.
int UniformValue(const std::uint8_t* page, int x0, int y0) {
  const std::uint64_t first = LoadWord(page + static_cast<std::size_t>(y0 * Screen::kWidth + x0));
  if (first != (first & 0xFF) * kEveryByte) return -1;
  for (int y = 1; y < Screen::kCellHeight; ++y)
    if (LoadWord(page + static_cast<std::size_t>((y0 + y) * Screen::kWidth + x0)) != first) return -1;
  return static_cast<int>(first & 0xFF);
}

// The halves of a cell that the half blocks show: seven pixel rows each,
// or four pixel columns.
enum class Half { kTop, kBottom, kLeft, kRight };
constexpr int kHalfHeight = Screen::kCellHeight / 2;
constexpr int kHalfPixels = Screen::kCellWidth * Screen::kCellHeight / 2;
// The half blocks, each showing its half in the foreground colour.
constexpr char32_t kHalfBlock[4] = {U'\u2580', U'\u2584', U'\u258C', U'\u2590'};  // upper, lower, left, right

// The sides of a cell across which a line runs on into the next cell.
enum Arm : unsigned { kArmLeft = 1, kArmRight = 2, kArmUp = 4, kArmDown = 8 };

// The light box-drawing character with these arms. A line that runs out
// through one side only is drawn straight across the cell.
constexpr char32_t kBoxChar[16] = {
    U' ',      U'\u2500', U'\u2500', U'\u2500',  // none; left, right, both: ─
    U'\u2502', U'\u2518', U'\u2514', U'\u2534',  // up │, up left ┘, up right └, up left right ┴
    U'\u2502', U'\u2510', U'\u250C', U'\u252C',  // down │, ┐, ┌, ┬
    U'\u2502', U'\u2524', U'\u251C', U'\u253C',  // up and down │, ┤, ├, ┼
};

// The sides across which the line colour runs straight on: three pixels in
// a row of it, across the side (a rule two pixels thick along a side does
// not count: it runs along, not across).
unsigned LineArms(const Window& w, int line) {
  const auto at = [&](int x, int y) {
    return w[static_cast<std::size_t>(y + kMargin)][static_cast<std::size_t>(x + kMargin)] == line;
  };
  const auto crosses = [&](int x0, int y0, int dx, int dy) {
    // Pixels (x0, y0) and one step on, and one more before or after them.
    return at(x0, y0) && at(x0 + dx, y0 + dy) && (at(x0 - dx, y0 - dy) || at(x0 + 2 * dx, y0 + 2 * dy));
  };
  constexpr int kRight = Screen::kCellWidth - 1, kBottom = Screen::kCellHeight - 1;
  unsigned arms = 0;
  for (int y = 0; y < Screen::kCellHeight; ++y) {
    if (crosses(-1, y, 1, 0)) arms |= kArmLeft;
    if (crosses(kRight, y, 1, 0)) arms |= kArmRight;
  }
  for (int x = 0; x < Screen::kCellWidth; ++x) {
    if (crosses(x, -1, 0, 1)) arms |= kArmUp;
    if (crosses(x, kBottom, 0, 1)) arms |= kArmDown;
  }
  return arms;
}

// The cell in the characters every common monospace font has: a line as
// the light box-drawing character of the sides it runs on across, over the
// colour that covers most of the rest (a line that runs on nowhere takes
// the half it has most pixels in); areas only as the half block, or the
// blank, that fits the two largest best.
BlockCell FitCommon(const Window& w, int line, const std::array<int, 16>& count,
                    const std::array<std::array<int, 16>, 4>& half_count) {
  const auto largest_but = [&](int but) {
    int best = -1;
    for (int c = 0; c < 16; ++c) {
      if (c == but || count[static_cast<std::size_t>(c)] == 0) continue;
      if (best < 0 || count[static_cast<std::size_t>(c)] > count[static_cast<std::size_t>(best)]) best = c;
    }
    return best;
  };
  BlockCell out;
  if (line >= 0) {
    const int area = largest_but(line);
    out.fg = static_cast<std::uint8_t>(line);
    out.bg = static_cast<std::uint8_t>(area);
    if (const unsigned arms = LineArms(w, line); arms != 0) {
      out.ch = kBoxChar[arms];
      return out;
    }
    std::size_t most = 0;
    for (std::size_t h = 1; h < 4; ++h)
      if (half_count[h][static_cast<std::size_t>(line)] > half_count[most][static_cast<std::size_t>(line)]) most = h;
    out.ch = kHalfBlock[most];
    return out;
  }
  const int first = largest_but(-1);
  const int second = largest_but(first);
  // Pixels shown in a colour they are not: all in the first colour, or one
  // half in the second.
  int best_miss = kHalfPixels * 2 - count[static_cast<std::size_t>(first)];
  int best = -1;
  for (std::size_t h = 0; h < 4; ++h) {
    const std::size_t other = h ^ 1;  // top and bottom, left and right
    const int miss = (kHalfPixels - half_count[h][static_cast<std::size_t>(second)]) +
                     (kHalfPixels - half_count[other][static_cast<std::size_t>(first)]);
    if (miss < best_miss) best_miss = miss, best = static_cast<int>(h);
  }
  out.bg = static_cast<std::uint8_t>(first);
  if (best < 0) {
    out.fg = out.bg;
    return out;
  }
  out.fg = static_cast<std::uint8_t>(second);
  out.ch = kHalfBlock[best];
  return out;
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

BlockCell FitBlock(const Screen& screen, int row, int col, BlockSet set) {
  const int x0 = (col - 1) * Screen::kCellWidth;
  const int y0 = (row - 1) * Screen::kCellHeight;
  static_assert(Screen::kCellWidth == 8, "a cell's pixel row is read as one 64-bit word");

  BlockCell out;
  const std::uint8_t* page = screen.page_row(0);
  const int uniform = page && !screen.page_row_blank(row) ? UniformValue(page, x0, y0) : 0;
  if (uniform >= 0) {
    out.fg = out.bg = static_cast<std::uint8_t>(uniform == 0 ? screen.background() : uniform);
    return out;
  }

  const Window w = WindowAround(screen, x0, y0);
  unsigned present = 0;  // a bit a colour
  for (int wy = kMargin; wy < kMargin + Screen::kCellHeight; ++wy)
    for (int wx = kMargin; wx < kMargin + Screen::kCellWidth; ++wx)
      present |= 1u << (w[static_cast<std::size_t>(wy)][static_cast<std::size_t>(wx)] & 15);
  std::array<int, 16> count{};
  std::array<std::array<int, 16>, 6> block_count{};
  std::array<std::array<int, 16>, 4> half_count{};  // by Half
  for (int y = 0; y < Screen::kCellHeight; ++y) {
    const auto by = static_cast<std::size_t>(y < kBlockRowStart[1] ? 0 : (y < kBlockRowStart[2] ? 1 : 2));
    const auto half = static_cast<std::size_t>(y < kHalfHeight ? Half::kTop : Half::kBottom);
    const std::uint64_t c = Pixels(w, y + kMargin, kMargin);
    for (unsigned rest = present; rest != 0; rest &= rest - 1) {
      const auto k = static_cast<std::size_t>(std::countr_zero(rest));
      const std::uint64_t same = SameBytes(c, k * kEveryByte);
      const int left = Marked(same & kLeftHalf), right = Marked(same & ~kLeftHalf);
      block_count[by * 2][k] += left;
      block_count[by * 2 + 1][k] += right;
      half_count[half][k] += left + right;
      half_count[static_cast<std::size_t>(Half::kLeft)][k] += left;
      half_count[static_cast<std::size_t>(Half::kRight)][k] += right;
      count[k] += left + right;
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
    const std::uint64_t c = Pixels(w, wy, kMargin);
    const std::uint64_t across =
        InRunOfThree(Pixels(w, wy, 0), Pixels(w, wy, 1), c, Pixels(w, wy, 3), Pixels(w, wy, 4));
    const std::uint64_t down = InRunOfThree(Pixels(w, wy - 2, kMargin), Pixels(w, wy - 1, kMargin), c,
                                            Pixels(w, wy + 1, kMargin), Pixels(w, wy + 2, kMargin));
    const std::uint64_t thin_here = ~(across & down) & kHighBits;
    for (unsigned rest = present; rest != 0; rest &= rest - 1) {
      const auto k = static_cast<unsigned>(std::countr_zero(rest));
      thin[k] += Marked(SameBytes(c, k * kEveryByte) & thin_here);
    }
  }
  int line = -1;
  for (int c = 0; c < 16; ++c) {
    const auto i = static_cast<std::size_t>(c);
    if (thin[i] == 0 || thin[i] * 4 < count[i] * 3) {
      // Where a line turns or meets another, its pixels are in runs of
      // three both ways: a box's corner may leave a cell one such pixel and
      // a few thin ones, or none. Where rules are drawn as box drawing, a
      // colour that runs on across a side is a line too when it is thin but
      // for such a knot (of rules two pixels thick, two by two).
      constexpr int kMostKnotPixels = 4;
      if (set != BlockSet::kCommon || count[i] - thin[i] > kMostKnotPixels || LineArms(w, c) == 0) continue;
    }
    if (line < 0 || thin[i] > thin[static_cast<std::size_t>(line)]) line = c;
  }

  if (set == BlockSet::kCommon) return FitCommon(w, line, count, half_count);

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
