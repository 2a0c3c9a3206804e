#include "presenters/terminal/ShownPage.h"

#include <algorithm>

namespace qw {

PageCursor PageCursor::Of(const Screen& screen) {
  PageCursor c;
  c.shown = screen.cursor_visible();
  if (!c.shown) return c;
  // Past column 80 the next character goes to the next row: the cursor
  // stays shown in column 80 until then, as on the block-character page.
  c.row = screen.cursor_row();
  c.col = std::min(screen.cursor_col(), Screen::kCols);
  c.color = static_cast<std::uint8_t>(screen.foreground());
  return c;
}

void ShownRow(const Screen& screen, const PageCursor& cursor, int y, int x_begin, int x_end, std::uint8_t* out) {
  screen.ShownPixels(y, x_begin, x_end, out + x_begin);
  if (!cursor.shown || y / Screen::kCellHeight + 1 != cursor.row ||
      y % Screen::kCellHeight < PageCursor::kFirstPixelRow)
    return;
  const int left = std::max(x_begin, (cursor.col - 1) * Screen::kCellWidth);
  const int right = std::min(x_end, cursor.col * Screen::kCellWidth);
  for (int x = left; x < right; ++x) out[x] = cursor.color;
}

}  // namespace qw
