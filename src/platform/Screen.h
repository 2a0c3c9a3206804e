// The emulated PC display as plain data: the 80x25 text grid with colours per
// cell, the 640x350 page of 16 colours for the graphics mode, the cursor, the
// current colours, and every printing rule of the screen services.
//
// Screens draw on it through the Program's services; presenters read it
// (cells, pixels, cursor) and take its record of changes to redraw only
// what changed. It does no I/O.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/Errors.h"

namespace qw {

enum class DisplayMode { kText, kGraphics };

// The graphics page's bytes, zero when made. The memory comes zeroed from the
// system and is not written until drawn on, so the rows that stay blank take
// no memory of their own (and no time to make).
class PageBuffer {
 public:
  PageBuffer() = default;
  explicit PageBuffer(std::size_t size);
  PageBuffer(const PageBuffer& other);
  PageBuffer(PageBuffer&& other) noexcept;
  PageBuffer& operator=(PageBuffer other) noexcept;
  ~PageBuffer();

  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }
  std::uint8_t* data() { return bytes_; }
  const std::uint8_t* data() const { return bytes_; }
  std::uint8_t& operator[](std::size_t i) { return bytes_[i]; }
  std::uint8_t operator[](std::size_t i) const { return bytes_[i]; }

 private:
  std::uint8_t* bytes_ = nullptr;
  std::size_t size_ = 0;
};

// How a PrintText or PrintNumber ends: not at all, with a line end, or with
// the zone ending (blanks up to the next print zone).
enum class Ending { kNone, kLine, kZone };

// DrawLine draws a straight line or the outline of the rectangle with the two
// points as corners.
enum class LineKind { kLine, kBox };

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t fg = 7;
  std::uint8_t bg = 0;
  // In graphics mode: a character was printed here and its pixels are still
  // the glyph's. Always true in text mode.
  bool printed = true;
};

// What changed since the presenter last took the changes. Scrolls happened
// first: a presenter that scrolls rows 1 to 24 up `scrolls` times and then
// redraws the marked cells shows the model exactly.
struct ScreenChanges {
  static constexpr int kCells = 80 * 25;
  using Cells = std::bitset<kCells>;
  Cells cells;
  int scrolls = 0;
  bool full = false;    // redraw everything (mode change)
  bool cursor = false;  // cursor moved or was shown or hidden
  bool any() const { return full || scrolls > 0 || cursor || cells.any(); }
};

// Calls f(i) for each cell index i marked in `cells`, in order. A key's frame
// marks one or two of the 2,000 cells: the GNU library finds them a word at a
// time; elsewhere every cell is looked at.
template <class F>
void ForEachMarked(const ScreenChanges::Cells& cells, F f) {
#if defined(__GLIBCXX__)
  for (std::size_t i = cells._Find_first(); i < cells.size(); i = cells._Find_next(i)) f(static_cast<int>(i));
#else
  for (std::size_t i = 0; i < cells.size(); ++i)
    if (cells[i]) f(static_cast<int>(i));
#endif
}

class Screen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;
  static constexpr int kScrollRows = 24;  // rows 1 to 24 scroll; 25 never does
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 350;
  static constexpr int kCellWidth = 8;
  static constexpr int kCellHeight = 14;

  Screen();

  // --- services ---
  void SetDisplayMode(DisplayMode mode);
  void SetWidth(int columns);
  void SetColor(int fg);
  void SetColor(int fg, int bg);
  void ClearScreen();
  void Locate(int row, int col);
  void PrintText(std::string_view text, Ending ending);
  void PrintNumber(double x, Ending ending);
  void TabTo(int col);
  void LineEnd();
  void DrawLine(double x1, double y1, double x2, double y2, LineKind kind);
  void PaintRegion(double x, double y, int fill, int border);

  // --- state, for line input, presenters and tests ---
  DisplayMode mode() const { return mode_; }
  int width() const { return kCols; }
  int foreground() const { return fg_; }
  int background() const { return bg_; }
  int cursor_row() const { return row_; }
  // 81 when the last character went into column 80: the next one ends the line.
  int cursor_col() const { return col_; }
  bool cursor_visible() const { return cursor_visible_; }
  void SetCursorVisible(bool visible);
  // Moves the cursor without the range checks of Locate (line input uses it to
  // step back over what it echoed).
  void PlaceCursor(int row, int col);

  const Cell& cell(int row, int col) const { return cells_[Index(row, col)]; }
  // The value stored at a page pixel, 0 to 15 (0 shows the background colour).
  // A page never used in graphics mode holds 0 everywhere.
  std::uint8_t pixel(int x, int y) const {
    return page_.empty() ? std::uint8_t{0} : page_[static_cast<std::size_t>(y * kWidth + x)];
  }
  // Pixel row y of the page, kWidth values as `pixel` gives them; null while
  // the page has never been used (then every pixel holds 0).
  const std::uint8_t* page_row(int y) const {
    return page_.empty() ? nullptr : page_.data() + static_cast<std::size_t>(y * kWidth);
  }
  // Text row `row` (1 to 25) of the page holds 0 in every pixel: nothing was
  // drawn there since the page was made or cleared.
  bool page_row_blank(int row) const { return !drawn_rows_[static_cast<std::size_t>(row - 1)]; }
  // The colour a page pixel shows.
  int ShownPixelColor(int x, int y) const {
    const int v = pixel(x, y);
    return v == 0 ? bg_ : v;
  }
  // The colours pixels [x_begin, x_end) of page row y show, to out[0]
  // onwards; eight at a time.
  void ShownPixels(int y, int x_begin, int x_end, std::uint8_t* out) const;

  // How many times rows 1 to 24 have scrolled since the screen was made.
  std::uint64_t scroll_count() const { return scroll_count_; }

  const ScreenChanges& changes() const { return changes_; }
  ScreenChanges TakeChanges();

 private:
  static constexpr auto kRowBytes = static_cast<std::size_t>(kCellHeight * kWidth);  // a text row's pixels
  static std::size_t Index(int row, int col) { return static_cast<std::size_t>((row - 1) * kCols + (col - 1)); }
  void PutChar(std::uint8_t ch);
  void ZoneEnd();
  void ScrollUp();
  // Text row `row` of the page is about to be drawn on.
  void DrawOnRow(int row);
  void SetPixel(int x, int y, int color);
  // One bit a cell of a text row, column 1 in bit 0 of the first word.
  using CellRowMask = std::array<std::uint64_t, 2>;
  int FillSpan(int y, int left, std::uint8_t border, int color, CellRowMask* changed_cells);
  void Plot(int x1, int y1, int x2, int y2);
  void MarkCell(int row, int col) { changes_.cells.set(Index(row, col)); }
  void MarkAll() { changes_.full = true; }

  DisplayMode mode_ = DisplayMode::kText;
  int fg_ = 7;
  int bg_ = 0;
  int row_ = 1;
  int col_ = 1;
  bool cursor_visible_ = false;
  std::array<Cell, kRows * kCols> cells_{};
  PageBuffer page_;  // empty until the graphics mode is first set
  // The text rows of the page drawn on since it was made or cleared. The
  // others hold 0 in every pixel: a clear writes nothing there, and readers
  // need not read them (a row of the page never written is not yet in
  // memory, and reading it would bring it in).
  std::bitset<kRows> drawn_rows_;
  std::uint64_t scroll_count_ = 0;
  ScreenChanges changes_;
};

}  // namespace qw
