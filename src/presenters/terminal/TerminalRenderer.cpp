#include "presenters/terminal/TerminalRenderer.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "platform/CodePage437.h"
#include "platform/Picture.h"
#include "presenters/terminal/EscapeSequences.h"
#include "presenters/terminal/KittyEncoder.h"
#include "presenters/terminal/SixelEncoder.h"

namespace qw {
namespace {

// A move of a few columns left is sent as this many backspaces at most;
// further, CUB is as short.
constexpr int kMostBackspaces = 4;

bool IsDefaultPair(int fg, int bg) { return fg == 7 && bg == 0; }

// The PC numbers its colours blue, green, red from bit 0; ANSI red, green, blue.
int AnsiIndex(int pc) { return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2); }

int Digits(int n) { return n >= 100 ? 3 : (n >= 10 ? 2 : 1); }

// CSI n <final>, with n left out where it is the default 1.
int StepLength(int n) { return static_cast<int>(std::string_view(esc::kCsi).size()) + (n == 1 ? 0 : Digits(n)) + 1; }

void AppendStep(std::string& out, int n, char final_char) {
  out += esc::kCsi;
  if (n != 1) esc::AppendNumber(out, n);
  out += final_char;
}

int CursorPositionLength(int row, int col) {
  int n = static_cast<int>(std::string_view(esc::kCsi).size()) + 1;
  if (row != 1 || col != 1) n += Digits(row);
  if (col != 1) n += 1 + Digits(col);
  return n;
}

void AppendCursorPosition(std::string& out, int row, int col) {
  out += esc::kCsi;
  if (row != 1 || col != 1) esc::AppendNumber(out, row);
  if (col != 1) {
    out += esc::kParameterSeparator;
    esc::AppendNumber(out, col);
  }
  out += esc::kCursorPosition;
}

}  // namespace

TerminalRenderer::TerminalRenderer(ColorDepth colors, PageOutput page, BlockSet blocks)
    : colors_(colors), page_(page), blocks_(blocks) {}

void TerminalRenderer::SetPageOutput(PageOutput page) {
  if (page == page_) return;
  page_ = page;
  valid_ = false;
}

void TerminalRenderer::SetTerminalSize(int rows, int cols) {
  const bool small = rows < Screen::kRows || cols < Screen::kCols;
  if (small != too_small_ || rows != term_rows_ || cols != term_cols_) {
    valid_ = false;
    notice_shown_ = false;
  }
  too_small_ = small;
  term_rows_ = rows;
  term_cols_ = cols;
}

void TerminalRenderer::Render(Screen& screen, std::string& out) {
  if (too_small_) {
    screen.TakeChanges();
    valid_ = false;
    if (notice_shown_) return;
    notice_shown_ = true;
    HideCursor(out);
    if (picture_on_ && page_ == PageOutput::kKitty) out += esc::kKittyDelete;
    picture_on_ = false;
    out += esc::kResetAttributes;
    out += esc::kCursorHome;
    out += esc::kClearScreen;
    std::string notice = "qwizard needs a terminal of at least 80x25 (now " + std::to_string(term_cols_) + "x" +
                         std::to_string(term_rows_) + ")";
    if (static_cast<int>(notice.size()) > term_cols_) notice.resize(static_cast<std::size_t>(std::max(term_cols_, 0)));
    out += notice;
    sgr_fg_ = 7;
    sgr_bg_ = 0;
    cursor_row_ = cursor_col_ = 0;
    return;
  }
  const ScreenChanges changes = screen.TakeChanges();
  if (!valid_ || changes.full) {
    Repaint(screen, out);
    return;
  }
  if (PixelsShown(screen)) {
    ScreenChanges::Cells cells = changes.cells;
    // A scroll moves the whole of rows 1 to 24.
    if (changes.scrolls > 0)
      for (std::size_t i = 0; i < static_cast<std::size_t>(Screen::kScrollRows * Screen::kCols); ++i) cells.set(i);
    const PageCursor cursor = PageCursor::Of(screen);
    if (cursor != page_cursor_) {
      for (const PageCursor& c : {page_cursor_, cursor})
        if (c.shown) cells.set(static_cast<std::size_t>((c.row - 1) * Screen::kCols + (c.col - 1)));
    }
    if (cells.any()) SendPicture(screen, cells, out);
    PlaceCursor(screen, out);
    return;
  }
  if (!changes.any()) return;
  if (changes.scrolls > 0) Scroll(std::min(changes.scrolls, Screen::kScrollRows), out);
  UpdateWanted(screen, changes);
  SendCells(screen, out);
  PlaceCursor(screen, out);
}

void TerminalRenderer::Repaint(Screen& screen, std::string& out) {
  HideCursor(out);
  if (picture_on_ && page_ == PageOutput::kKitty) out += esc::kKittyDelete;
  picture_on_ = false;
  out += esc::kResetAttributes;
  out += esc::kCursorHome;
  out += esc::kClearScreen;
  sgr_fg_ = 7;
  sgr_bg_ = 0;
  cursor_row_ = 1;
  cursor_col_ = 1;
  shown_.fill(Shown{});
  valid_ = true;
  if (PixelsShown(screen)) {
    ScreenChanges::Cells all;
    all.set();
    SendPicture(screen, all, out);
  } else {
    ScreenChanges all;
    all.cells.set();
    UpdateWanted(screen, all);
    SendCells(screen, out);
  }
  PlaceCursor(screen, out);
}

void TerminalRenderer::Scroll(int count, std::string& out) {
  HideCursor(out);
  // New rows come in the terminal's default background; the model marks
  // them, so they are drawn right after.
  SetColors(7, 0, out);
  out += esc::kCsi;
  out += '1';
  out += esc::kParameterSeparator;
  esc::AppendNumber(out, Screen::kScrollRows);
  out += esc::kScrollRegion;
  AppendStep(out, count, esc::kScrollUp);
  out += esc::kResetScrollRegion;
  cursor_row_ = 1;  // setting the scroll region homes the cursor
  cursor_col_ = 1;
  const auto region = static_cast<std::ptrdiff_t>(Screen::kScrollRows * Screen::kCols);
  const auto moved = static_cast<std::ptrdiff_t>(count * Screen::kCols);
  for (auto* rows : {&shown_, &wanted_}) {
    std::copy(rows->begin() + moved, rows->begin() + region, rows->begin());
    std::fill(rows->begin() + (region - moved), rows->begin() + region, Shown{});
  }
}

TerminalRenderer::Shown TerminalRenderer::WantedCell(const Screen& screen, int row, int col) const {
  const Cell& c = screen.cell(row, col);
  if (screen.mode() == DisplayMode::kText) return {Cp437ToUnicode(c.ch), c.fg, c.bg};
  if (c.printed) return {Cp437ToUnicode(c.ch), c.fg, static_cast<std::uint8_t>(screen.background())};
  const BlockCell b = FitBlock(screen, row, col, blocks_);
  return {b.ch, b.fg, b.bg};
}

// Outside the cells the model marks (and, on the page as blocks, their
// neighbours), what the terminal shows is what the model asks for (a scroll
// moves both alike): only those cells can differ.
void TerminalRenderer::UpdateWanted(const Screen& screen, const ScreenChanges& changes) {
  differing_.clear();
  ScreenChanges::Cells cells = changes.cells;
  // On the page as blocks a cell's character also depends on the pixels just
  // past its edges (whether a line is thin looks two pixels across), so the
  // cells beside a changed one are fitted again too.
  if (screen.mode() == DisplayMode::kGraphics) {
    // A scroll takes away what stood above the new top row.
    if (changes.scrolls > 0)
      for (int i = 0; i < Screen::kCols; ++i) cells.set(static_cast<std::size_t>(i));
    ForEachMarked(changes.cells, [&cells](int i) {
      const int row = i / Screen::kCols, col = i % Screen::kCols;
      if (col > 0) cells.set(static_cast<std::size_t>(i - 1));
      if (col + 1 < Screen::kCols) cells.set(static_cast<std::size_t>(i + 1));
      if (row > 0) cells.set(static_cast<std::size_t>(i - Screen::kCols));
      if (row + 1 < Screen::kRows) cells.set(static_cast<std::size_t>(i + Screen::kCols));
    });
  }
  ForEachMarked(cells, [&](int i) {
    const auto at = static_cast<std::size_t>(i);
    wanted_[at] = WantedCell(screen, i / Screen::kCols + 1, i % Screen::kCols + 1);
    if (wanted_[at] != shown_[at]) differing_.push_back(static_cast<std::int16_t>(i));
  });
}

// Whether the cells to send are one or two beside the cursor, which is shown
// and stays: an echo or a rub-out, sent with the cursor left on, since the
// cursor would only blink off and on again in the same place.
bool TerminalRenderer::OnlyAtTheCursor(const Screen& screen) const {
  if (!cursor_shown_ || !screen.cursor_visible()) return false;
  const int row = screen.cursor_row();
  const int col = std::min(screen.cursor_col(), Screen::kCols);
  if (differing_.size() > 2) return false;
  for (const int i : differing_)
    if (i / Screen::kCols + 1 != row || std::abs(i % Screen::kCols + 1 - col) > 2) return false;
  return true;
}

void TerminalRenderer::SendCells(const Screen& screen, std::string& out) {
  const bool cursor_stays = OnlyAtTheCursor(screen);
  for (const int i : differing_) {
    const Shown& want = wanted_[static_cast<std::size_t>(i)];
    Shown& have = shown_[static_cast<std::size_t>(i)];
    if (!cursor_stays) HideCursor(out);
    if (!WriteUpTo(i, out)) MoveTo(i / Screen::kCols + 1, i % Screen::kCols + 1, out);
    SetColors(want.fg, want.bg, out);
    AppendUtf8(out, want.ch);
    have = want;
    // After column 80 the terminal waits to wrap: its column is not known
    // until the cursor is placed again.
    if (++cursor_col_ > Screen::kCols) cursor_row_ = cursor_col_ = 0;
  }
}

void TerminalRenderer::SendPicture(const Screen& screen, const ScreenChanges::Cells& cells, std::string& out) {
  HideCursor(out);
  const PageCursor cursor = PageCursor::Of(screen);
  if (page_ == PageOutput::kSixel) {
    // In sixel display mode the image starts at the top-left and never
    // scrolls the terminal; the cursor is put there too for a terminal that
    // places images at the cursor all the same.
    MoveTo(1, 1, out);
    out += esc::kSixelDisplayModeOn;
    AppendSixelCells(screen, cursor, cells, out);
    out += esc::kSixelDisplayModeOff;
    cursor_row_ = cursor_col_ = 0;
  } else if (!picture_on_ || cells.all()) {
    if (picture_on_) out += esc::kKittyDelete;
    MoveTo(1, 1, out);
    AppendKittyPage(screen, cursor, out);
  } else {
    // The image is changed in place: the rectangle around the changed cells.
    int first_row = Screen::kRows, last_row = 1, first_col = Screen::kCols, last_col = 1;
    ForEachMarked(cells, [&](int i) {
      const int row = i / Screen::kCols + 1, col = i % Screen::kCols + 1;
      first_row = std::min(first_row, row);
      last_row = std::max(last_row, row);
      first_col = std::min(first_col, col);
      last_col = std::max(last_col, col);
    });
    std::string edits;
    const int cursor_row = cursor_row_, cursor_col = cursor_col_;
    if (AppendKittyCells(screen, cursor, first_row, first_col, last_row, last_col, edits) > 1) {
      // Edits of several bands: the page sent anew may be shorter.
      std::string anew(esc::kKittyDelete);
      MoveTo(1, 1, anew);
      AppendKittyPage(screen, cursor, anew);
      if (anew.size() < edits.size()) {
        edits.swap(anew);
      } else {
        cursor_row_ = cursor_row;
        cursor_col_ = cursor_col;
      }
    }
    out += edits;
  }
  picture_on_ = true;
  page_cursor_ = cursor;
}

// A step of one or two cells to the right, over cells the terminal already
// shows in the colours in force, is shorter as those cells written again
// (a blank between two words: one byte in place of three).
bool TerminalRenderer::WriteUpTo(int cell, std::string& out) {
  const int row = cell / Screen::kCols + 1;
  const int col = cell % Screen::kCols + 1;
  if (row != cursor_row_ || cursor_col_ <= 0 || col <= cursor_col_ || col - cursor_col_ > 2) return false;
  std::string again;
  for (int c = cursor_col_; c < col; ++c) {
    const Shown& have = shown_[static_cast<std::size_t>((row - 1) * Screen::kCols + (c - 1))];
    if (have.fg != sgr_fg_ || have.bg != sgr_bg_) return false;
    AppendUtf8(again, have.ch);
  }
  if (static_cast<int>(again.size()) >= StepLength(col - cursor_col_)) return false;
  out += again;
  cursor_col_ = col;
  return true;
}

// The cursor to (row, col) by the shortest sequence: an absolute position,
// or a step up or down (or to a row) with a step left or right (backspaces,
// a carriage return, or to a column).
void TerminalRenderer::MoveTo(int row, int col, std::string& out) {
  if (row == cursor_row_ && col == cursor_col_) return;
  enum class Vertical { kNone, kUp, kDown, kToRow };
  enum class Horizontal { kNone, kBackspaces, kBack, kForward, kReturn, kReturnForward, kToColumn };
  int best = CursorPositionLength(row, col);
  bool absolute = true;
  Vertical best_v = Vertical::kNone;
  Horizontal best_h = Horizontal::kNone;
  if (cursor_row_ > 0 && cursor_col_ > 0) {
    const int up = cursor_row_ - row;
    const int left = cursor_col_ - col;
    struct Option {
      int length;
      int kind;
    };
    Option vertical[3] = {{-1, 0}, {-1, 0}, {-1, 0}};
    if (up == 0) vertical[0] = {0, static_cast<int>(Vertical::kNone)};
    if (up > 0) vertical[1] = {StepLength(up), static_cast<int>(Vertical::kUp)};
    if (up < 0) vertical[1] = {StepLength(-up), static_cast<int>(Vertical::kDown)};
    if (up != 0) vertical[2] = {StepLength(row), static_cast<int>(Vertical::kToRow)};
    Option horizontal[5] = {{-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}};
    if (left == 0) horizontal[0] = {0, static_cast<int>(Horizontal::kNone)};
    if (left > 0 && left <= kMostBackspaces) horizontal[1] = {left, static_cast<int>(Horizontal::kBackspaces)};
    if (left > 0) horizontal[2] = {StepLength(left), static_cast<int>(Horizontal::kBack)};
    if (left < 0) horizontal[2] = {StepLength(-left), static_cast<int>(Horizontal::kForward)};
    if (left != 0 && col == 1) horizontal[3] = {1, static_cast<int>(Horizontal::kReturn)};
    if (col > 1 && left > 0) horizontal[3] = {1 + StepLength(col - 1), static_cast<int>(Horizontal::kReturnForward)};
    if (left != 0) horizontal[4] = {StepLength(col), static_cast<int>(Horizontal::kToColumn)};
    for (const Option& v : vertical) {
      if (v.length < 0) continue;
      for (const Option& h : horizontal) {
        if (h.length < 0 || v.length + h.length >= best) continue;
        best = v.length + h.length;
        absolute = false;
        best_v = static_cast<Vertical>(v.kind);
        best_h = static_cast<Horizontal>(h.kind);
      }
    }
  }
  if (absolute) {
    AppendCursorPosition(out, row, col);
  } else {
    switch (best_v) {
      case Vertical::kNone: break;
      case Vertical::kUp: AppendStep(out, cursor_row_ - row, esc::kCursorUp); break;
      case Vertical::kDown: AppendStep(out, row - cursor_row_, esc::kCursorDown); break;
      case Vertical::kToRow: AppendStep(out, row, esc::kRowAbsolute); break;
    }
    switch (best_h) {
      case Horizontal::kNone: break;
      case Horizontal::kBackspaces: out.append(static_cast<std::size_t>(cursor_col_ - col), esc::kBackspace); break;
      case Horizontal::kBack: AppendStep(out, cursor_col_ - col, esc::kCursorBack); break;
      case Horizontal::kForward: AppendStep(out, col - cursor_col_, esc::kCursorForward); break;
      case Horizontal::kReturn: out += esc::kCarriageReturn; break;
      case Horizontal::kReturnForward:
        out += esc::kCarriageReturn;
        AppendStep(out, col - 1, esc::kCursorForward);
        break;
      case Horizontal::kToColumn: AppendStep(out, col, esc::kColumnAbsolute); break;
    }
  }
  cursor_row_ = row;
  cursor_col_ = col;
}

void TerminalRenderer::SetColors(std::uint8_t fg, std::uint8_t bg, std::string& out) {
  if (fg == sgr_fg_ && bg == sgr_bg_) return;
  if (IsDefaultPair(fg, bg)) {
    out += esc::kResetAttributes;
  } else {
    // Coming from the default pair, both colours must be set: only 7 on 0
    // together stands for the terminal's defaults.
    const bool both = sgr_fg_ < 0 || IsDefaultPair(sgr_fg_, sgr_bg_);
    out += esc::kCsi;
    bool first = true;
    auto part = [&](bool background, int c) {
      if (!first) out += esc::kParameterSeparator;
      first = false;
      if (colors_ == ColorDepth::kTrueColor) {
        const Rgb& rgb = kPalette[static_cast<std::size_t>(c)];
        out += background ? esc::kSgrBackgroundRgb : esc::kSgrForegroundRgb;
        esc::AppendNumber(out, rgb.r);
        out += esc::kParameterSeparator;
        esc::AppendNumber(out, rgb.g);
        out += esc::kParameterSeparator;
        esc::AppendNumber(out, rgb.b);
      } else {
        const int base = background ? (c >= 8 ? esc::kSgrBrightBackground : esc::kSgrBackground)
                                    : (c >= 8 ? esc::kSgrBrightForeground : esc::kSgrForeground);
        esc::AppendNumber(out, base + AnsiIndex(c & 7));
      }
    };
    if (both || fg != sgr_fg_) part(false, fg);
    if (both || bg != sgr_bg_) part(true, bg);
    out += esc::kSelectGraphicRendition;
  }
  sgr_fg_ = fg;
  sgr_bg_ = bg;
}

void TerminalRenderer::HideCursor(std::string& out) {
  if (!cursor_shown_) return;
  out += esc::kHideCursor;
  cursor_shown_ = false;
}

void TerminalRenderer::PlaceCursor(const Screen& screen, std::string& out) {
  // Over a picture the terminal's cells do not line up with the page's, so
  // the terminal's cursor stays hidden there: the picture has its own.
  if (!screen.cursor_visible() || PixelsShown(screen)) {
    HideCursor(out);
    return;
  }
  MoveTo(screen.cursor_row(), std::min(screen.cursor_col(), Screen::kCols), out);
  if (!cursor_shown_) {
    out += esc::kShowCursor;
    cursor_shown_ = true;
  }
}

void TerminalRenderer::AppendRestore(const Screen& screen, std::string& out) const {
  out += esc::kResetAttributes;
  if (picture_on_) {
    if (page_ == PageOutput::kKitty) out += esc::kKittyDelete;
    out += esc::kCursorHome;
    out += esc::kClearScreen;
  } else if (!too_small_) {
    const int row = screen.cursor_row();
    const int col = std::min(screen.cursor_col(), Screen::kCols);
    out += esc::kCsi;
    esc::AppendNumber(out, row);
    out += esc::kParameterSeparator;
    esc::AppendNumber(out, col);
    out += esc::kCursorPosition;
  } else {
    out += esc::kNextLine;
  }
  out += esc::kShowCursor;
}

std::string TerminalRenderer::EmergencyRestore(bool kitty) {
  std::string out(esc::kResetAttributes);
  out += esc::kResetScrollRegion;
  out += esc::kSixelDisplayModeOff;
  if (kitty) out += esc::kKittyDelete;
  out += esc::kShowCursor;
  out += esc::kNextLine;
  return out;
}

}  // namespace qw
