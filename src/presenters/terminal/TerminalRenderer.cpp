#include "presenters/terminal/TerminalRenderer.h"

#include <algorithm>

#include "platform/CodePage437.h"
#include "presenters/terminal/BlockFitter.h"
#include "presenters/terminal/SixelEncoder.h"

namespace qw {
namespace {

constexpr char kHide[] = "\x1b[?25l";
constexpr char kShow[] = "\x1b[?25h";
constexpr char kKittyDelete[] = "\x1b_Ga=d,d=I,i=1,q=2\x1b\\";
constexpr int kKittyImageId = 1;
constexpr std::size_t kKittyChunk = 4096;

bool IsDefaultPair(int fg, int bg) { return fg == 7 && bg == 0; }

// The PC numbers its colours blue, green, red from bit 0; ANSI red, green, blue.
int AnsiIndex(int pc) { return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2); }

void AppendInt(std::string& out, int n) { out += std::to_string(n); }

void AppendBase64(const std::uint8_t* data, std::size_t size, std::string& out) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::size_t i = 0;
  for (; i + 3 <= size; i += 3) {
    const unsigned v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
    out += kDigits[(v >> 6) & 63];
    out += kDigits[v & 63];
  }
  if (i < size) {
    unsigned v = data[i] << 16;
    if (i + 1 < size) v |= data[i + 1] << 8;
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
    out += i + 1 < size ? kDigits[(v >> 6) & 63] : '=';
    out += '=';
  }
}

}  // namespace

TerminalRenderer::TerminalRenderer(ColorDepth colors, PageOutput page) : colors_(colors), page_(page) {}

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
    if (picture_on_ && page_ == PageOutput::kKitty) out += kKittyDelete;
    picture_on_ = false;
    out += "\x1b[0m\x1b[H\x1b[2J";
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
  if (!changes.any()) return;
  if (PixelsShown(screen)) {
    if (changes.scrolls > 0 || changes.cells.any()) SendPicture(screen, out);
    PlaceCursor(screen, out);
    return;
  }
  if (changes.scrolls > 0) Scroll(std::min(changes.scrolls, Screen::kScrollRows), out);
  UpdateWanted(screen, changes);
  SendCells(out);
  PlaceCursor(screen, out);
}

void TerminalRenderer::Repaint(Screen& screen, std::string& out) {
  HideCursor(out);
  if (picture_on_ && page_ == PageOutput::kKitty) out += kKittyDelete;
  picture_on_ = false;
  out += "\x1b[0m\x1b[H\x1b[2J";
  sgr_fg_ = 7;
  sgr_bg_ = 0;
  cursor_row_ = 1;
  cursor_col_ = 1;
  shown_.fill(Shown{});
  valid_ = true;
  if (PixelsShown(screen)) {
    SendPicture(screen, out);
  } else {
    ScreenChanges all;
    all.cells.set();
    UpdateWanted(screen, all);
    SendCells(out);
  }
  PlaceCursor(screen, out);
}

void TerminalRenderer::Scroll(int count, std::string& out) {
  HideCursor(out);
  // New rows come in the terminal's default background; the model marks
  // them, so they are drawn right after.
  SetColors(7, 0, out);
  out += "\x1b[1;";
  AppendInt(out, Screen::kScrollRows);
  out += "r\x1b[";
  AppendInt(out, count);
  out += "S\x1b[r";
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
  const BlockCell b = FitBlock(screen, row, col);
  return {b.ch, b.fg, b.bg};
}

void TerminalRenderer::UpdateWanted(const Screen& screen, const ScreenChanges& changes) {
  for (int i = 0; i < kCells; ++i) {
    if (!changes.cells.test(static_cast<std::size_t>(i))) continue;
    wanted_[static_cast<std::size_t>(i)] = WantedCell(screen, i / Screen::kCols + 1, i % Screen::kCols + 1);
  }
}

void TerminalRenderer::SendCells(std::string& out) {
  for (int i = 0; i < kCells; ++i) {
    const Shown& want = wanted_[static_cast<std::size_t>(i)];
    Shown& have = shown_[static_cast<std::size_t>(i)];
    if (want == have) continue;
    HideCursor(out);
    MoveTo(i / Screen::kCols + 1, i % Screen::kCols + 1, out);
    SetColors(want.fg, want.bg, out);
    AppendUtf8(out, want.ch);
    have = want;
    // After column 80 the terminal waits to wrap: its column is not known
    // until the cursor is placed again.
    if (++cursor_col_ > Screen::kCols) cursor_row_ = cursor_col_ = 0;
  }
}

void TerminalRenderer::SendPicture(const Screen& screen, std::string& out) {
  HideCursor(out);
  RenderPicture(screen, picture_);
  MoveTo(1, 1, out);
  if (page_ == PageOutput::kSixel) {
    // Sixel display mode: the image starts at the top-left and never
    // scrolls the terminal.
    out += "\x1b[?80h";
    AppendSixelImage(picture_, out);
    out += "\x1b[?80l";
    cursor_row_ = cursor_col_ = 0;
  } else {
    if (picture_on_) out += kKittyDelete;
    std::vector<std::uint8_t> rgb;
    rgb.reserve(picture_.size() * 3);
    for (std::uint8_t v : picture_) {
      const Rgb& c = kPalette[v & 15];
      rgb.push_back(c.r);
      rgb.push_back(c.g);
      rgb.push_back(c.b);
    }
    std::string data;
    AppendBase64(rgb.data(), rgb.size(), data);
    for (std::size_t at = 0; at < data.size(); at += kKittyChunk) {
      const bool last = at + kKittyChunk >= data.size();
      out += "\x1b_G";
      if (at == 0) {
        // C=1: the cursor stays where it is, so the terminal never scrolls.
        out += "a=T,f=24,q=2,C=1,i=";
        AppendInt(out, kKittyImageId);
        out += ",s=";
        AppendInt(out, Screen::kWidth);
        out += ",v=";
        AppendInt(out, Screen::kHeight);
        out += ',';
      }
      out += last ? "m=0;" : "m=1;";
      out.append(data, at, kKittyChunk);
      out += "\x1b\\";
    }
  }
  picture_on_ = true;
}

void TerminalRenderer::MoveTo(int row, int col, std::string& out) {
  if (row == cursor_row_ && col == cursor_col_) return;
  if (row == cursor_row_ && cursor_col_ > 0 && col > cursor_col_) {
    out += "\x1b[";
    if (col - cursor_col_ > 1) AppendInt(out, col - cursor_col_);
    out += 'C';
  } else {
    out += "\x1b[";
    if (row != 1 || col != 1) AppendInt(out, row);
    if (col != 1) {
      out += ';';
      AppendInt(out, col);
    }
    out += 'H';
  }
  cursor_row_ = row;
  cursor_col_ = col;
}

void TerminalRenderer::SetColors(std::uint8_t fg, std::uint8_t bg, std::string& out) {
  if (fg == sgr_fg_ && bg == sgr_bg_) return;
  if (IsDefaultPair(fg, bg)) {
    out += "\x1b[0m";
  } else {
    // Coming from the default pair, both colours must be set: only 7 on 0
    // together stands for the terminal's defaults.
    const bool both = sgr_fg_ < 0 || IsDefaultPair(sgr_fg_, sgr_bg_);
    out += "\x1b[";
    bool first = true;
    auto part = [&](bool background, int c) {
      if (!first) out += ';';
      first = false;
      if (colors_ == ColorDepth::kTrueColor) {
        const Rgb& rgb = kPalette[static_cast<std::size_t>(c)];
        out += background ? "48;2;" : "38;2;";
        AppendInt(out, rgb.r);
        out += ';';
        AppendInt(out, rgb.g);
        out += ';';
        AppendInt(out, rgb.b);
      } else {
        const int base = background ? (c >= 8 ? 100 : 40) : (c >= 8 ? 90 : 30);
        AppendInt(out, base + AnsiIndex(c & 7));
      }
    };
    if (both || fg != sgr_fg_) part(false, fg);
    if (both || bg != sgr_bg_) part(true, bg);
    out += 'm';
  }
  sgr_fg_ = fg;
  sgr_bg_ = bg;
}

void TerminalRenderer::HideCursor(std::string& out) {
  if (!cursor_shown_) return;
  out += kHide;
  cursor_shown_ = false;
}

void TerminalRenderer::PlaceCursor(const Screen& screen, std::string& out) {
  // Over a picture the terminal's cells do not line up with the page's, so
  // a cursor there would stand in the wrong place.
  if (!screen.cursor_visible() || PixelsShown(screen)) {
    HideCursor(out);
    return;
  }
  MoveTo(screen.cursor_row(), std::min(screen.cursor_col(), Screen::kCols), out);
  if (!cursor_shown_) {
    out += kShow;
    cursor_shown_ = true;
  }
}

void TerminalRenderer::AppendRestore(const Screen& screen, std::string& out) const {
  out += "\x1b[0m";
  if (picture_on_) {
    if (page_ == PageOutput::kKitty) out += kKittyDelete;
    out += "\x1b[H\x1b[2J";
  } else if (!too_small_) {
    const int row = screen.cursor_row();
    const int col = std::min(screen.cursor_col(), Screen::kCols);
    out += "\x1b[";
    AppendInt(out, row);
    out += ';';
    AppendInt(out, col);
    out += 'H';
  } else {
    out += "\r\n";
  }
  out += kShow;
}

std::string TerminalRenderer::EmergencyRestore(bool kitty) {
  std::string out = "\x1b[0m\x1b[r\x1b[?80l";
  if (kitty) out += kKittyDelete;
  out += kShow;
  out += "\r\n";
  return out;
}

}  // namespace qw
