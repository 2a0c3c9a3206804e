#include "platform/Screen.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/Font.h"
#include "platform/Numbers.h"

namespace qw {
namespace {

constexpr std::array<int, 5> kZoneColumns = {15, 29, 43, 57, 71};
constexpr int kZoneWidth = 14;

// Graphics coordinates are whole numbers: halves round to even. Far-off
// values are held to the range of a 16-bit coordinate so that a line never
// takes more than 65536 steps.
int PageCoordinate(double v) {
  const double r = std::nearbyint(v);
  if (!(r > -32768.0)) return -32768;
  if (r > 32767.0) return 32767;
  return static_cast<int>(r);
}

void CheckColor(int c) {
  if (c < 0 || c > 15) throw ServiceError{ErrorCode::kIllegalFunctionCall};
}

}  // namespace

Screen::Screen() : page_(static_cast<std::size_t>(kWidth * kHeight), 0) {}

void Screen::SetDisplayMode(DisplayMode mode) {
  if (mode == mode_) return;
  mode_ = mode;
  // A mode change clears the display and starts from the mode's own colours.
  fg_ = mode == DisplayMode::kText ? 7 : 15;
  bg_ = 0;
  ClearScreen();
  MarkAll();
}

void Screen::SetWidth(int columns) {
  if (columns != kCols) throw ServiceError{ErrorCode::kIllegalFunctionCall};
}

void Screen::SetColor(int fg) {
  CheckColor(fg);
  fg_ = fg;
}

void Screen::SetColor(int fg, int bg) {
  CheckColor(fg);
  CheckColor(bg);
  if (mode_ == DisplayMode::kText && bg > 7) throw ServiceError{ErrorCode::kIllegalFunctionCall};
  fg_ = fg;
  if (bg != bg_) {
    bg_ = bg;
    // On the graphics page value 0 shows the background everywhere at once.
    if (mode_ == DisplayMode::kGraphics) MarkAll();
  }
}

void Screen::ClearScreen() {
  const Cell blank{' ', static_cast<std::uint8_t>(fg_), static_cast<std::uint8_t>(bg_), mode_ == DisplayMode::kText};
  cells_.fill(blank);
  std::fill(page_.begin(), page_.end(), std::uint8_t{0});
  row_ = 1;
  col_ = 1;
  changes_.cells.set();
  changes_.cursor = true;
}

void Screen::Locate(int row, int col) {
  if (row < 1 || row > kRows || col < 1 || col > kCols) throw ServiceError{ErrorCode::kIllegalFunctionCall};
  PlaceCursor(row, col);
}

void Screen::PlaceCursor(int row, int col) {
  row_ = row;
  col_ = col;
  changes_.cursor = true;
}

void Screen::SetCursorVisible(bool visible) {
  if (visible != cursor_visible_) changes_.cursor = true;
  cursor_visible_ = visible;
}

void Screen::PutChar(std::uint8_t ch) {
  if (col_ > kCols) LineEnd();
  Cell& c = cells_[Index(row_, col_)];
  c.ch = ch;
  if (mode_ == DisplayMode::kText) {
    c.fg = static_cast<std::uint8_t>(fg_);
    c.bg = static_cast<std::uint8_t>(bg_);
  } else {
    // The glyph replaces the whole cell: foreground where it is set, value 0
    // everywhere else.
    const int x0 = (col_ - 1) * kCellWidth;
    const int y0 = (row_ - 1) * kCellHeight;
    for (int y = 0; y < kCellHeight; ++y) {
      const std::uint8_t bits = kGlyphs[ch][y];
      std::uint8_t* line = &page_[static_cast<std::size_t>((y0 + y) * kWidth + x0)];
      for (int x = 0; x < kCellWidth; ++x) line[x] = (bits & (0x80 >> x)) ? static_cast<std::uint8_t>(fg_) : 0;
    }
    c.fg = static_cast<std::uint8_t>(fg_);
    c.bg = 0;
    c.printed = true;
  }
  MarkCell(row_, col_);
  ++col_;
  changes_.cursor = true;
}

void Screen::PrintText(std::string_view text, Ending ending) {
  for (char ch : text) PutChar(static_cast<std::uint8_t>(ch));
  if (ending == Ending::kLine) LineEnd();
  if (ending == Ending::kZone) ZoneEnd();
}

void Screen::PrintNumber(double x, Ending ending) {
  const std::string item = NumberText(ToSingle(x)) + " ";
  // A number with its blank that does not fit on the rest of the row starts
  // on the next one, unless it already stands at the start of a row.
  if (col_ != 1 && static_cast<int>(item.size()) > kCols + 1 - col_) LineEnd();
  PrintText(item, ending);
}

void Screen::LineEnd() {
  if (row_ >= kScrollRows) {
    ScrollUp();
    row_ = kScrollRows;
  } else {
    ++row_;
  }
  col_ = 1;
  changes_.cursor = true;
}

void Screen::ZoneEnd() {
  for (int zone : kZoneColumns) {
    if (zone > col_) {
      if (zone + kZoneWidth - 1 > kCols) break;
      while (col_ < zone) PutChar(' ');
      return;
    }
  }
  LineEnd();
}

void Screen::TabTo(int col) {
  if (col < 1 || col > kCols) throw ServiceError{ErrorCode::kIllegalFunctionCall};
  if (col_ > col) LineEnd();
  while (col_ < col) PutChar(' ');
}

void Screen::ScrollUp() {
  const auto first = cells_.begin();
  std::copy(first + kCols, first + kScrollRows * kCols, first);
  const Cell blank{' ', static_cast<std::uint8_t>(fg_), static_cast<std::uint8_t>(bg_), mode_ == DisplayMode::kText};
  std::fill(first + (kScrollRows - 1) * kCols, first + kScrollRows * kCols, blank);
  const auto rows = static_cast<std::ptrdiff_t>(kCellHeight * kWidth);
  std::copy(page_.begin() + rows, page_.begin() + kScrollRows * rows, page_.begin());
  std::fill(page_.begin() + (kScrollRows - 1) * rows, page_.begin() + kScrollRows * rows, std::uint8_t{0});

  // The marks move with the rows they belong to; the new row 24 is all new.
  ScreenChanges::Cells moved;
  for (int i = kCols; i < kScrollRows * kCols; ++i)
    moved[static_cast<std::size_t>(i - kCols)] = changes_.cells[static_cast<std::size_t>(i)];
  for (int i = kScrollRows * kCols; i < kRows * kCols; ++i)
    moved[static_cast<std::size_t>(i)] = changes_.cells[static_cast<std::size_t>(i)];
  for (int i = (kScrollRows - 1) * kCols; i < kScrollRows * kCols; ++i) moved.set(static_cast<std::size_t>(i));
  changes_.cells = moved;
  ++changes_.scrolls;
  ++scroll_count_;
}

void Screen::SetPixel(int x, int y, int color) {
  if (x < 0 || x >= kWidth || y < 0 || y >= kHeight) return;
  std::uint8_t& p = page_[static_cast<std::size_t>(y * kWidth + x)];
  if (p == color) return;
  p = static_cast<std::uint8_t>(color);
  const int row = y / kCellHeight + 1;
  const int col = x / kCellWidth + 1;
  cells_[Index(row, col)].printed = false;
  MarkCell(row, col);
}

void Screen::Plot(int x1, int y1, int x2, int y2) {
  // Bresenham: every step moves one pixel along the longer axis.
  const int dx = std::abs(x2 - x1);
  const int dy = -std::abs(y2 - y1);
  const int sx = x1 < x2 ? 1 : -1;
  const int sy = y1 < y2 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    SetPixel(x1, y1, fg_);
    if (x1 == x2 && y1 == y2) return;
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x1 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y1 += sy;
    }
  }
}

void Screen::DrawLine(double x1, double y1, double x2, double y2, LineKind kind) {
  if (mode_ != DisplayMode::kGraphics) throw ServiceError{ErrorCode::kIllegalFunctionCall};
  const int ax = PageCoordinate(x1), ay = PageCoordinate(y1);
  const int bx = PageCoordinate(x2), by = PageCoordinate(y2);
  if (kind == LineKind::kLine) {
    Plot(ax, ay, bx, by);
    return;
  }
  Plot(ax, ay, bx, ay);
  Plot(ax, by, bx, by);
  Plot(ax, ay, ax, by);
  Plot(bx, ay, bx, by);
}

void Screen::PaintRegion(double xd, double yd, int fill, int border) {
  if (mode_ != DisplayMode::kGraphics) throw ServiceError{ErrorCode::kIllegalFunctionCall};
  CheckColor(fill);
  CheckColor(border);
  const int x0 = PageCoordinate(xd), y0 = PageCoordinate(yd);
  if (x0 < 0 || x0 >= kWidth || y0 < 0 || y0 >= kHeight) return;

  // Scanline fill with an explicit stack of seeds: the stack of calls stays
  // flat however large or open the area is. A pixel is taken once (the
  // visited map), whatever colour it had, so filling with a colour the area
  // already has in places still covers all of it.
  std::vector<std::uint8_t> visited(page_.size(), 0);
  auto open = [&](std::size_t i) { return visited[i] == 0 && page_[i] != border; };
  std::vector<std::pair<int, int>> seeds{{x0, y0}};
  while (!seeds.empty()) {
    const auto [sx, y] = seeds.back();
    seeds.pop_back();
    const std::size_t line = static_cast<std::size_t>(y * kWidth);
    if (!open(line + static_cast<std::size_t>(sx))) continue;
    int left = sx;
    while (left > 0 && open(line + static_cast<std::size_t>(left - 1))) --left;
    int right = sx;
    while (right < kWidth - 1 && open(line + static_cast<std::size_t>(right + 1))) ++right;
    FillSpan(y, left, right, fill);
    std::fill(visited.begin() + static_cast<std::ptrdiff_t>(line) + left,
              visited.begin() + static_cast<std::ptrdiff_t>(line) + right + 1, std::uint8_t{1});
    for (int ny : {y - 1, y + 1}) {
      if (ny < 0 || ny >= kHeight) continue;
      const std::size_t next = static_cast<std::size_t>(ny * kWidth);
      bool in_run = false;
      for (int x = left; x <= right; ++x) {
        const bool o = open(next + static_cast<std::size_t>(x));
        if (o && !in_run) seeds.emplace_back(x, ny);
        in_run = o;
      }
    }
  }
}

void Screen::FillSpan(int y, int left, int right, int color) {
  std::uint8_t* line = &page_[static_cast<std::size_t>(y * kWidth)];
  const int row = y / kCellHeight + 1;
  for (int x = left; x <= right;) {
    // One cell at a time: its pixels, then its marks once.
    const int cell_end = std::min(right, (x / kCellWidth + 1) * kCellWidth - 1);
    bool changed = false;
    for (int i = x; i <= cell_end; ++i) {
      if (line[i] != color) {
        line[i] = static_cast<std::uint8_t>(color);
        changed = true;
      }
    }
    if (changed) {
      const int col = x / kCellWidth + 1;
      cells_[Index(row, col)].printed = false;
      MarkCell(row, col);
    }
    x = cell_end + 1;
  }
}

ScreenChanges Screen::TakeChanges() {
  ScreenChanges taken = changes_;
  changes_ = ScreenChanges{};
  return taken;
}

}  // namespace qw
