/*
 * Turns the screen model into a picture of one colour number per byte, either whole or by
 * redrawing only what changed. UpdatePicture falls back to RenderPicture when the old picture
 * cannot be reused; otherwise it shifts the scrolled rows and redraws changed cells through
 * RenderCell. The picture carries over between calls, so each set of changes has to be applied to
 * it once and in order.
 */
#include "platform/Picture.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/Font.h"
#include "platform/PixelWords.h"

namespace qw {
namespace {

static_assert(Screen::kCellWidth == 8, "a glyph row is one byte, a cell row eight pixels");

// For each glyph row byte, its eight pixels in order: 0xFF where the bit is
// set, the leftmost pixel from the top bit.
constexpr std::array<std::array<std::uint8_t, 8>, 256> kPixelMasks = [] {
  std::array<std::array<std::uint8_t, 8>, 256> masks{};
  for (int bits = 0; bits < 256; ++bits)
    for (int x = 0; x < 8; ++x)
      masks[static_cast<std::size_t>(bits)][static_cast<std::size_t>(x)] = (bits & (0x80 >> x)) ? 0xFF : 0;
  return masks;
}();

}  // namespace

// Rows and columns count from 1, and the picture must already have its full size: nothing here
// resizes it.
void RenderCell(const Screen& screen, int row, int col, Picture& out) {
  const int x0 = (col - 1) * Screen::kCellWidth;
  const int y0 = (row - 1) * Screen::kCellHeight;
  if (screen.mode() == DisplayMode::kGraphics) {
    for (int y = y0; y < y0 + Screen::kCellHeight; ++y)
      for (int x = x0; x < x0 + Screen::kCellWidth; ++x)
        out[static_cast<std::size_t>(y * Screen::kWidth + x)] = static_cast<std::uint8_t>(screen.ShownPixelColor(x, y));
    return;
  }
  const Cell& c = screen.cell(row, col);
  const std::uint8_t* glyph = kGlyphs[c.ch];
  // The product repeats the colour in all eight bytes: 7 becomes 0x0707070707070707. Masks are
  // loaded and pixels stored in the same byte order, so the leftmost pixel comes first in memory
  // on any machine.
  const std::uint64_t fg = c.fg * kEveryByte;
  const std::uint64_t bg = c.bg * kEveryByte;
  for (int y = 0; y < Screen::kCellHeight; ++y) {
    // The glyph row's eight pixels at once, without a branch per pixel.
    const std::uint64_t mask = LoadWord(kPixelMasks[glyph[y]].data());
    StoreWord(&out[static_cast<std::size_t>((y0 + y) * Screen::kWidth + x0)], (fg & mask) | (bg & ~mask));
  }
}

void RenderPicture(const Screen& screen, Picture& out) {
  out.resize(static_cast<std::size_t>(Screen::kWidth * Screen::kHeight));
  if (screen.mode() == DisplayMode::kGraphics) {
    for (int y = 0; y < Screen::kHeight; ++y)
      screen.ShownPixels(y, 0, Screen::kWidth, &out[static_cast<std::size_t>(y * Screen::kWidth)]);
    return;
  }
  for (int row = 1; row <= Screen::kRows; ++row)
    for (int col = 1; col <= Screen::kCols; ++col) RenderCell(screen, row, col, out);
}

std::vector<PictureArea> UpdatePicture(const Screen& screen, const ScreenChanges& changes, Picture& picture) {
  constexpr std::size_t kPixels = static_cast<std::size_t>(Screen::kWidth * Screen::kHeight);
  // After kScrollRows scrolls no old row is left to move, and the copy below would start at or
  // past its end.
  if (picture.size() != kPixels || changes.full || changes.scrolls >= Screen::kScrollRows) {
    RenderPicture(screen, picture);
    return {{0, 0, Screen::kWidth, Screen::kHeight}};
  }
  std::vector<PictureArea> areas;
  constexpr int kRowPixels = Screen::kCellHeight * Screen::kWidth;
  if (changes.scrolls > 0) {
    // The rows that stayed move up with the model's; the rows it cleared are
    // among the changed cells.
    const auto shift = static_cast<std::ptrdiff_t>(changes.scrolls * kRowPixels);
    // The shift has to come before the cells are drawn, as their positions are those after the
    // scroll. Two scrolls move the pixels up 28 lines, or 17920 bytes; the target starts before
    // the source, so a forward copy may overlap.
    std::copy(picture.begin() + shift, picture.begin() + Screen::kScrollRows * kRowPixels, picture.begin());
    areas.push_back({0, 0, Screen::kWidth, Screen::kScrollRows * Screen::kCellHeight});
  }
  for (int row = 1; row <= Screen::kRows; ++row) {
    int first = 0;
    int last = 0;
    for (int col = 1; col <= Screen::kCols; ++col) {
      if (!changes.cells[static_cast<std::size_t>((row - 1) * Screen::kCols + (col - 1))]) continue;
      RenderCell(screen, row, col, picture);
      if (first == 0) first = col;
      last = col;
    }
    // Columns start at 1, so a first of 0 means that no cell changed; scrolled rows are already
    // covered by the area added above. Otherwise changes in columns 3 and 7 give x 16 and width
    // 40, including the unchanged cells between them.
    if (first == 0 || (changes.scrolls > 0 && row <= Screen::kScrollRows)) continue;
    areas.push_back({(first - 1) * Screen::kCellWidth, (row - 1) * Screen::kCellHeight,
                     (last - first + 1) * Screen::kCellWidth, Screen::kCellHeight});
  }
  return areas;
}

}  // namespace qw
