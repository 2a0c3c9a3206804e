#include "platform/Screen.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "platform/Font.h"
#include "platform/Numbers.h"
#include "platform/PixelWords.h"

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

PageBuffer::PageBuffer(std::size_t size)
    : bytes_(static_cast<std::uint8_t*>(std::calloc(size, 1))), size_(bytes_ ? size : 0) {
  if (!bytes_) throw std::bad_alloc();
}

PageBuffer::PageBuffer(const PageBuffer& other) : PageBuffer() {
  if (other.empty()) return;
  *this = PageBuffer(other.size_);
  std::memcpy(bytes_, other.bytes_, size_);
}

PageBuffer::PageBuffer(PageBuffer&& other) noexcept
    : bytes_(std::exchange(other.bytes_, nullptr)), size_(std::exchange(other.size_, 0)) {}

PageBuffer& PageBuffer::operator=(PageBuffer other) noexcept {
  std::swap(bytes_, other.bytes_);
  std::swap(size_, other.size_);
  return *this;
}

PageBuffer::~PageBuffer() { std::free(bytes_); }

Screen::Screen() = default;

void Screen::SetDisplayMode(DisplayMode mode) {
  if (mode == mode_) return;
  mode_ = mode;
  // The page is made when the graphics mode is first used: the text
  // flavours never need it.
  if (mode == DisplayMode::kGraphics && page_.empty()) page_ = PageBuffer(static_cast<std::size_t>(kWidth * kHeight));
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
  // Only the rows drawn on: the others hold 0 already.
  for (std::size_t r = 0; r < drawn_rows_.size(); ++r)
    if (drawn_rows_[r]) std::memset(page_.data() + r * kRowBytes, 0, kRowBytes);
  drawn_rows_.reset();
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
    drawn_rows_.set(static_cast<std::size_t>(row_ - 1));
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
  if (drawn_rows_.any()) {
    std::uint8_t* page = page_.data();
    std::memmove(page, page + kRowBytes, (kScrollRows - 1) * kRowBytes);
    std::memset(page + (kScrollRows - 1) * kRowBytes, 0, kRowBytes);
    // The rows' marks move with them; the new row 24 is blank.
    constexpr auto kLast = static_cast<std::size_t>(kScrollRows - 1);
    for (std::size_t r = 0; r < kLast; ++r) drawn_rows_[r] = drawn_rows_[r + 1];
    drawn_rows_[kLast] = false;
  }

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

void Screen::ShownPixels(int y, int x_begin, int x_end, std::uint8_t* out) const {
  const auto bg = static_cast<std::uint8_t>(bg_);
  const int n = x_end - x_begin;
  if (page_.empty() || !drawn_rows_[static_cast<std::size_t>(y / kCellHeight)]) {
    std::fill(out, out + n, bg);
    return;
  }
  const std::uint8_t* row = page_.data() + static_cast<std::size_t>(y * kWidth + x_begin);
  const std::uint64_t bgs = bg * kEveryByte;
  int x = 0;
  for (; x + 8 <= n; x += 8) {
    const std::uint64_t w = LoadWord(row + x);
    StoreWord(out + x, w | (((SameBytes(w, 0) >> 7) * 0xFF) & bgs));
  }
  for (; x < n; ++x) out[x] = row[x] == 0 ? bg : row[x];
}

void Screen::DrawOnRow(int row) {
  const auto r = static_cast<std::size_t>(row - 1);
  if (drawn_rows_[r]) return;
  drawn_rows_.set(r);
  // Written once before anything reads it: a row never written is not in
  // memory yet, and a read first would bring each of its pages in twice
  // (once to read, once to write).
  std::memset(page_.data() + r * kRowBytes, 0, kRowBytes);
}

void Screen::SetPixel(int x, int y, int color) {
  if (x < 0 || x >= kWidth || y < 0 || y >= kHeight) return;
  const int row = y / kCellHeight + 1;
  if (color == 0 && page_row_blank(row)) return;  // it holds 0 already
  DrawOnRow(row);
  std::uint8_t& p = page_[static_cast<std::size_t>(y * kWidth + x)];
  if (p == color) return;
  p = static_cast<std::uint8_t>(color);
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

// The fill marks the pixels it has taken with a spare bit of the page byte
// (colours use the low four), so it needs no map of its own; the marks are
// gone again when it returns. Long runs of pixels are tested and written
// sixteen at a time where the host has vectors, and otherwise (and in
// shorter runs) eight at a time as one 64-bit word.
namespace {

constexpr std::uint8_t kTaken = 0x80;

// A pixel the fill may still take: not taken yet and not the border.
bool Open(std::uint8_t p, std::uint8_t border) { return p != border && p < kTaken; }

// The high bit of each byte of `w` set where that pixel is open.
std::uint64_t OpenBytes(std::uint64_t w, std::uint64_t border_bytes) {
  const std::uint64_t diff = w ^ border_bytes;                              // 0 where the border is
  const std::uint64_t nonzero = ((diff & ~kHighBits) + ~kHighBits) | diff;  // high bit: byte is not 0
  return nonzero & ~w & kHighBits;
}

// Sixteen pixels, two cells side by side, tested as one of the compiler's
// vectors where the host has them (SSE2 on x86-64, NEON on arm64, SIMD in
// WebAssembly). Elsewhere the compiler would build each vector from its
// bytes, slower than the words (twice as slow in WebAssembly without SIMD),
// so there the fill keeps to words. A compare gives 0xFF in each byte where
// it holds. The helpers take and give bytes and words only: a vector passed
// to or returned from a function would change the calling convention on
// hosts without vectors.
#if defined(__SSE2__) || defined(__ARM_NEON) || defined(__wasm_simd128__)
constexpr bool kPixelBlocks = true;
#else
constexpr bool kPixelBlocks = false;
#endif
using PixelBlock [[gnu::vector_size(16)]] = std::int8_t;
using BlockWords = std::array<std::uint64_t, 2>;  // the first eight pixels, then the rest

BlockWords Words(const PixelBlock& compare) {
  BlockWords w;
  std::memcpy(w.data(), &compare, sizeof w);
  return w;
}

// 0xFF for each of the sixteen pixels from p that is not open: the border,
// or taken (the high bit, which makes the byte negative).
BlockWords ClosedPixels(const std::uint8_t* p, std::uint8_t border) {
  PixelBlock b;
  std::memcpy(&b, p, sizeof b);
  return Words((b == static_cast<std::int8_t>(border)) | (b < 0));
}

// 0xFF for each of the sixteen pixels from p that is not `value`.
BlockWords OtherPixels(const std::uint8_t* p, std::uint8_t value) {
  PixelBlock b;
  std::memcpy(&b, p, sizeof b);
  return Words(b != static_cast<std::int8_t>(value));
}

}  // namespace

void Screen::PaintRegion(double xd, double yd, int fill, int border) {
  if (mode_ != DisplayMode::kGraphics) throw ServiceError{ErrorCode::kIllegalFunctionCall};
  CheckColor(fill);
  CheckColor(border);
  const int x0 = PageCoordinate(xd), y0 = PageCoordinate(yd);
  if (x0 < 0 || x0 >= kWidth || y0 < 0 || y0 >= kHeight) return;
  const auto border_byte = static_cast<std::uint8_t>(border);
  const std::uint64_t border_bytes = border_byte * kEveryByte;

  // Scanline fill with an explicit stack of seeds: the stack of calls stays
  // flat however large or open the area is. A pixel is taken once, whatever
  // colour it had, so filling with a colour the area already has in places
  // still covers all of it. A seed remembers the span it came from: that
  // span's row is all taken under the span, so only the parts beside it are
  // looked at again.
  struct Seed {
    int x, y;
    int from_y;               // the row of the span that found it (-1: none)
    int from_left, from_end;  // that span, [left, end)
  };
  std::vector<Seed> seeds;
  seeds.reserve(64);
  seeds.push_back({x0, y0, -1, 0, 0});
  int top = kHeight, bottom = -1;  // the rows that hold marks
  // The cells whose pixels changed, noted per span and marked once at the
  // end (a cell has fourteen pixel rows).
  std::array<CellRowMask, kRows> changed_cells{};
  // Every row the fill reads is drawn on first (that also marks every row it
  // fills). A blank row is all open unless 0 is the border: it is about to
  // be filled; where 0 is the border, a blank row has nothing to fill.
  const auto reading = [&](int y) {
    if (border_byte != 0) DrawOnRow(y / kCellHeight + 1);
  };
  // Pushes a seed at the start of every run of open pixels in [left, end) of
  // row ny.
  auto find_runs = [&](int ny, int left, int end, int from_y, int from_left, int from_end) {
    reading(ny);
    const std::uint8_t* next = &page_[static_cast<std::size_t>(ny * kWidth)];
    bool in_run = false;
    int x = left;
    auto one = [&] {
      const bool o = Open(next[x], border_byte);
      if (o && !in_run) seeds.push_back({x, ny, from_y, from_left, from_end});
      in_run = o;
      ++x;
    };
    auto word = [&] {
      const std::uint64_t open = OpenBytes(LoadWord(next + x), border_bytes);
      if (open == kHighBits) {
        if (!in_run) seeds.push_back({x, ny, from_y, from_left, from_end});
        in_run = true;
        x += 8;
      } else if (open == 0) {
        in_run = false;
        x += 8;
      } else {
        for (int k = 0; k < 8; ++k) one();
      }
    };
    while (x < end && x % 8 != 0) one();
    while (kPixelBlocks && x + 16 <= end) {
      const BlockWords closed = ClosedPixels(next + x, border_byte);
      if ((closed[0] | closed[1]) == 0) {
        if (!in_run) seeds.push_back({x, ny, from_y, from_left, from_end});
        in_run = true;
        x += 16;
      } else if ((closed[0] & closed[1]) == ~std::uint64_t{0}) {
        in_run = false;
        x += 16;
      } else {
        word();
        word();
      }
    }
    while (x + 8 <= end) word();
    while (x < end) one();
  };
  reading(y0);
  while (!seeds.empty()) {
    const Seed seed = seeds.back();
    seeds.pop_back();
    const int y = seed.y;
    std::uint8_t* line = &page_[static_cast<std::size_t>(y * kWidth)];
    if (!Open(line[seed.x], border_byte)) continue;

    int left = seed.x;
    while (left % 8 != 0 && Open(line[left - 1], border_byte)) --left;
    if (left % 8 == 0) {
      while (left >= 8 && OpenBytes(LoadWord(line + left - 8), border_bytes) == kHighBits) left -= 8;
      while (left > 0 && Open(line[left - 1], border_byte)) --left;
    }
    const int end = FillSpan(y, left, border_byte, fill, changed_cells.data());
    top = std::min(top, y);
    bottom = std::max(bottom, y);

    for (int ny : {y - 1, y + 1}) {
      if (ny < 0 || ny >= kHeight) continue;
      if (ny != seed.from_y) {
        find_runs(ny, left, end, y, left, end);
        continue;
      }
      // Back towards the span that found this one: only beside it.
      if (left < seed.from_left) find_runs(ny, left, std::min(end, seed.from_left), y, left, end);
      if (end > seed.from_end) find_runs(ny, std::max(left, seed.from_end), end, y, left, end);
    }
  }
  for (int y = top; y <= bottom; ++y) {
    std::uint8_t* line = &page_[static_cast<std::size_t>(y * kWidth)];
    for (int x = 0; x < kWidth; ++x) line[x] = static_cast<std::uint8_t>(line[x] & ~kTaken);
  }
  for (int row = 1; row <= kRows; ++row) {
    for (int half = 0; half < 2; ++half) {
      for (std::uint64_t bits = changed_cells[static_cast<std::size_t>(row - 1)][half]; bits != 0; bits &= bits - 1) {
        const int col = half * 64 + std::countr_zero(bits) + 1;
        cells_[Index(row, col)].printed = false;
        MarkCell(row, col);
      }
    }
  }
}

// Fills the open pixels of row y from `left` (open) rightwards up to the
// first that is not, marks them taken, and returns one past the last.
int Screen::FillSpan(int y, int left, std::uint8_t border, int color, CellRowMask* changed_cells) {
  std::uint8_t* line = &page_[static_cast<std::size_t>(y * kWidth)];
  const auto value = static_cast<std::uint8_t>(color);
  const auto taken = static_cast<std::uint8_t>(value | kTaken);
  const std::uint64_t values = value * kEveryByte;
  const std::uint64_t taken_word = taken * kEveryByte;
  const std::uint64_t border_bytes = border * kEveryByte;
  // The cells that change, one bit a cell from column 1: kept in two words
  // of their own (not an array) so that they stay in registers.
  std::uint64_t changed_low = 0, changed_high = 0;
  // Notes the cell of pixel x if `changed`, with no branch to mispredict.
  auto note = [&](int x, bool changed) {
    const auto cell = static_cast<unsigned>(x) / kCellWidth;
    const std::uint64_t bit = std::uint64_t{changed} << (cell % 64);
    changed_low |= cell < 64 ? bit : 0;
    changed_high |= cell < 64 ? 0 : bit;
  };
  int x = left;
  for (; x % 8 != 0 && Open(line[x], border); ++x) {
    note(x, line[x] != value);
    line[x] = taken;
  }
  if (x % 8 == 0) {
    for (; kPixelBlocks && x + 16 <= kWidth; x += 16) {
      const BlockWords closed = ClosedPixels(line + x, border);
      if ((closed[0] | closed[1]) != 0) break;
      const BlockWords changed = OtherPixels(line + x, value);
      note(x, changed[0] != 0);
      note(x + 8, changed[1] != 0);
      StoreWord(line + x, taken_word);
      StoreWord(line + x + 8, taken_word);
    }
    for (; x + 8 <= kWidth; x += 8) {
      const std::uint64_t w = LoadWord(line + x);
      if (OpenBytes(w, border_bytes) != kHighBits) break;
      note(x, w != values);
      StoreWord(line + x, taken_word);
    }
    for (; x < kWidth && Open(line[x], border); ++x) {
      note(x, line[x] != value);
      line[x] = taken;
    }
  }
  CellRowMask& row_changed = changed_cells[y / kCellHeight];
  row_changed[0] |= changed_low;
  row_changed[1] |= changed_high;
  return x;
}

ScreenChanges Screen::TakeChanges() {
  ScreenChanges taken = changes_;
  changes_ = ScreenChanges{};
  return taken;
}

}  // namespace qw
