/*
 * Flattens the cell grid row by row into one string, each row closed by a newline.
 */
#include "platform/ScreenText.h"

#include "platform/CodePage437.h"

namespace qw {

std::string ScreenText(const Screen& screen) {
  std::string out;
  out.reserve(Screen::kRows * (Screen::kCols * 3 + 1));
  for (int row = 1; row <= Screen::kRows; ++row) {
    for (int col = 1; col <= Screen::kCols; ++col) {
      const Cell& c = screen.cell(row, col);
      // Drawing over a glyph clears `printed` but leaves `ch`, so the flag decides.
      AppendUtf8(out, c.printed ? Cp437ToUnicode(c.ch) : U' ');
    }
    out += '\n';
  }
  return out;
}

}  // namespace qw
