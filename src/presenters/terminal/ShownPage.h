// The graphics page as a pixel terminal is to show it: the screen's colours
// with the line-input cursor drawn over them. The sixel and kitty encoders
// read their pixels from here, straight from the screen model, so that no
// copy of the picture is kept.
#pragma once

#include <cstdint>

#include "platform/Screen.h"

namespace qw {

// The cursor as drawn on the page: the PC's underline, the two bottom pixel
// rows of the cell it stands in, in the foreground colour.
struct PageCursor {
  static constexpr int kFirstPixelRow = Screen::kCellHeight - 2;

  bool shown = false;
  int row = 1;
  int col = 1;
  std::uint8_t color = 15;
  bool operator==(const PageCursor&) const = default;

  // The cursor the model asks for: shown while line input waits.
  static PageCursor Of(const Screen& screen);
};

// Writes the colour numbers of pixels [x_begin, x_end) of pixel row y to
// out[x_begin] onwards.
void ShownRow(const Screen& screen, const PageCursor& cursor, int y, int x_begin, int x_end, std::uint8_t* out);

}  // namespace qw
