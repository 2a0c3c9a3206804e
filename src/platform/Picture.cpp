#include "platform/Picture.h"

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

}  // namespace qw
