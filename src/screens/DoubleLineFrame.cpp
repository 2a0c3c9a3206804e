/*
 * Draws a rectangle of box characters from top to bottom: the top edge in one print, then a pair
 * of side bars per row, then the bottom edge.
 */
#include "screens/DoubleLineFrame.h"
#include "control/Program.h"

namespace qw {
namespace {

constexpr int kTopLeft = 201;      // ╔
constexpr int kTopRight = 187;     // ╗
constexpr int kBottomLeft = 200;   // ╚
constexpr int kBottomRight = 188;  // ╝
constexpr int kHorizontal = 205;   // ═
constexpr int kVertical = 186;     // ║

}  // namespace

void DrawDoubleLineFrame(Program& p, int top_row, int bottom_row, int left_col, int right_col) {
  // The columns strictly between the sides: 24 and 56 leave 31, which puts the right corner on
  // column 56.
  const int inside = right_col - left_col - 1;
  p.Locate(top_row, left_col);
  p.PrintText(Chars(kTopLeft) + Chars(kHorizontal, inside) + Chars(kTopRight), Ending::kLine);
  // Both edge rows are left out: a frame over rows 12 to 15 gets bars on 13 and 14.
  for (int row = top_row + 1; row < bottom_row; ++row) {
    p.Locate(row, left_col);
    p.PrintText(Chars(kVertical), Ending::kNone);
    p.TabTo(right_col);
    p.PrintText(Chars(kVertical), Ending::kLine);
  }
  p.Locate(bottom_row, left_col);
  p.PrintText(Chars(kBottomLeft) + Chars(kHorizontal, inside) + Chars(kBottomRight), Ending::kLine);
}

}  // namespace qw
