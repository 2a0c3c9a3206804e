#include "presenters/terminal/ShownPage.h"

#include <algorithm>
#include <cstring>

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
  const auto bg = static_cast<std::uint8_t>(screen.background());
  if (const std::uint8_t* row = screen.page_row(y)) {
    int x = x_begin;
    // Eight pixels at a time: the zero bytes of a word found exactly (no
    // carry crosses a byte) and given the background.
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
    const std::uint64_t bgs = bg * 0x0101010101010101ULL;
    for (; x + 8 <= x_end; x += 8) {
      std::uint64_t w = 0;
      std::memcpy(&w, row + x, sizeof w);
      const std::uint64_t zero_high = ~(((w & kLow7) + kLow7) | w | kLow7);
      w |= ((zero_high >> 7) * 0xFF) & bgs;
      std::memcpy(out + x, &w, sizeof w);
    }
    for (; x < x_end; ++x) out[x] = row[x] == 0 ? bg : row[x];
  } else {
    std::fill(out + x_begin, out + x_end, bg);
  }
  if (!cursor.shown || y / Screen::kCellHeight + 1 != cursor.row ||
      y % Screen::kCellHeight < PageCursor::kFirstPixelRow)
    return;
  const int left = std::max(x_begin, (cursor.col - 1) * Screen::kCellWidth);
  const int right = std::min(x_end, cursor.col * Screen::kCellWidth);
  for (int x = left; x < right; ++x) out[x] = cursor.color;
}

}  // namespace qw
