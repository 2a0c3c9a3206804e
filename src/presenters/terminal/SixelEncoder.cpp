#include "presenters/terminal/SixelEncoder.h"

#include <array>

#include "platform/Picture.h"
#include "presenters/terminal/EscapeSequences.h"

namespace qw {
namespace {

constexpr int kBandRows = 6;
constexpr int kBands = (Screen::kHeight + kBandRows - 1) / kBandRows;
constexpr int kColors = 16;

void AppendNumber(std::string& out, int n) { out += std::to_string(n); }

// A run of `count` sixels with the same six bits.
void AppendRun(std::string& out, char sixel, int count) {
  if (count <= 3) {
    out.append(static_cast<std::size_t>(count), sixel);
  } else {
    out += esc::kSixelRepeat;
    AppendNumber(out, count);
    out += sixel;
  }
}

int Percent(std::uint8_t v) { return (v * 100 + 127) / 255; }

// Selects colour register c, defining it the first time it is used.
void SelectColor(int c, std::array<bool, kColors>& defined, std::string& out) {
  out += esc::kSixelColor;
  AppendNumber(out, c);
  if (defined[static_cast<std::size_t>(c)]) return;
  defined[static_cast<std::size_t>(c)] = true;
  const Rgb& rgb = kPalette[static_cast<std::size_t>(c)];
  out += ";2;";
  AppendNumber(out, Percent(rgb.r));
  out += ';';
  AppendNumber(out, Percent(rgb.g));
  out += ';';
  AppendNumber(out, Percent(rgb.b));
}

// The sixels of one colour across the band, [first, last] being where the
// band has pixels to paint; trailing empty sixels are not sent.
void AppendSixels(const std::array<char, Screen::kWidth>& bits, int first, int last, std::string& out) {
  while (last >= first && bits[static_cast<std::size_t>(last)] == 0) --last;
  if (first > 0) AppendRun(out, esc::kSixelZero, first);
  for (int x = first; x <= last;) {
    const char b = bits[static_cast<std::size_t>(x)];
    int run = 1;
    while (x + run <= last && bits[static_cast<std::size_t>(x + run)] == b) ++run;
    AppendRun(out, static_cast<char>(esc::kSixelZero + b), run);
    x += run;
  }
}

}  // namespace

void AppendSixelCells(const Screen& screen, const PageCursor& cursor, const ScreenChanges::Cells& cells,
                      std::string& out) {
  if (cells.none()) return;
  constexpr int w = Screen::kWidth;
  constexpr int h = Screen::kHeight;
  out += esc::kSixelStart;
  // Pixels of aspect 1:1; the whole page gives its size too.
  out += esc::kSixelRaster;
  out += "1;1";
  if (cells.all()) {
    out += ';';
    AppendNumber(out, w);
    out += ';';
    AppendNumber(out, h);
  }
  std::array<bool, kColors> defined{};
  std::array<std::array<std::uint8_t, w>, kBandRows> band{};
  std::array<std::uint8_t, Screen::kCols> mask{};  // per cell column: the band's rows to paint
  std::array<char, w> bits{};
  int at_band = 0;  // the band the image's next sixels go to
  for (int b = 0; b < kBands; ++b) {
    const int y0 = b * kBandRows;
    const int rows = std::min(kBandRows, h - y0);
    // A band holds rows of at most two text rows.
    const int upper = y0 / Screen::kCellHeight;
    const int lower = (y0 + rows - 1) / Screen::kCellHeight;
    std::uint8_t upper_rows = 0, lower_rows = 0;
    for (int dy = 0; dy < rows; ++dy)
      ((y0 + dy) / Screen::kCellHeight == upper ? upper_rows : lower_rows) |= static_cast<std::uint8_t>(1 << dy);
    int first_col = -1, last_col = -1;
    for (int col = 0; col < Screen::kCols; ++col) {
      std::uint8_t m = cells.test(static_cast<std::size_t>(upper * Screen::kCols + col)) ? upper_rows : 0;
      if (lower != upper && cells.test(static_cast<std::size_t>(lower * Screen::kCols + col))) m |= lower_rows;
      mask[static_cast<std::size_t>(col)] = m;
      if (m == 0) continue;
      if (first_col < 0) first_col = col;
      last_col = col;
    }
    if (first_col < 0) continue;

    // The band's pixels under the mask, and how many of each colour.
    std::array<int, kColors> count{};
    for (int col = first_col; col <= last_col; ++col) {
      const std::uint8_t m = mask[static_cast<std::size_t>(col)];
      if (m == 0) continue;
      const int x0 = col * Screen::kCellWidth;
      for (int dy = 0; dy < rows; ++dy) {
        if (!(m & (1 << dy))) continue;
        std::uint8_t* line = band[static_cast<std::size_t>(dy)].data();
        ShownRow(screen, cursor, y0 + dy, x0, x0 + Screen::kCellWidth, line);
        for (int x = x0; x < x0 + Screen::kCellWidth; ++x) ++count[line[x] & 15];
      }
    }
    // The commonest colour paints every pixel under the mask; the others
    // then paint over it, each its own pixels.
    int common = 0;
    for (int c = 1; c < kColors; ++c)
      if (count[static_cast<std::size_t>(c)] > count[static_cast<std::size_t>(common)]) common = c;

    for (; at_band < b; ++at_band) out += esc::kSixelNextBand;
    const int first_x = first_col * Screen::kCellWidth;
    const int last_x = last_col * Screen::kCellWidth + Screen::kCellWidth - 1;
    bool first_color = true;
    for (int step = 0; step < kColors; ++step) {
      // The common colour first, then the others in order.
      const int c = step == 0 ? common : (step <= common ? step - 1 : step);
      if (count[static_cast<std::size_t>(c)] == 0) continue;
      for (int x = first_x; x <= last_x; ++x) {
        const std::uint8_t m = mask[static_cast<std::size_t>(x / Screen::kCellWidth)];
        std::uint8_t s = 0;
        if (c == common) {
          s = m;
        } else {
          for (int dy = 0; dy < rows; ++dy)
            if ((m & (1 << dy)) && (band[static_cast<std::size_t>(dy)][static_cast<std::size_t>(x)] & 15) == c)
              s = static_cast<std::uint8_t>(s | (1 << dy));
        }
        bits[static_cast<std::size_t>(x)] = static_cast<char>(s);
      }
      if (!first_color) out += esc::kSixelCarriageReturn;
      first_color = false;
      SelectColor(c, defined, out);
      AppendSixels(bits, first_x, last_x, out);
    }
  }
  out += esc::kStringTerminator;
}

}  // namespace qw
