#include "platform/Picture.h"

#include <algorithm>

#include "platform/Font.h"

namespace qw {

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
  for (int y = 0; y < Screen::kCellHeight; ++y) {
    const std::uint8_t bits = kGlyphs[c.ch][y];
    std::uint8_t* line = &out[static_cast<std::size_t>((y0 + y) * Screen::kWidth + x0)];
    for (int x = 0; x < Screen::kCellWidth; ++x) line[x] = (bits & (0x80 >> x)) ? c.fg : c.bg;
  }
}

void RenderPicture(const Screen& screen, Picture& out) {
  out.resize(static_cast<std::size_t>(Screen::kWidth * Screen::kHeight));
  for (int row = 1; row <= Screen::kRows; ++row)
    for (int col = 1; col <= Screen::kCols; ++col) RenderCell(screen, row, col, out);
}

std::vector<PictureArea> UpdatePicture(const Screen& screen, const ScreenChanges& changes, Picture& picture) {
  constexpr std::size_t kPixels = static_cast<std::size_t>(Screen::kWidth * Screen::kHeight);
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
    if (first == 0 || (changes.scrolls > 0 && row <= Screen::kScrollRows)) continue;
    areas.push_back({(first - 1) * Screen::kCellWidth, (row - 1) * Screen::kCellHeight,
                     (last - first + 1) * Screen::kCellWidth, Screen::kCellHeight});
  }
  return areas;
}

}  // namespace qw
