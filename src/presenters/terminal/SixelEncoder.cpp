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

// Defines colour register c as colour number c.
void DefineColor(int c, std::string& out) {
  const Rgb& rgb = kPalette[static_cast<std::size_t>(c)];
  out += esc::kSixelColor;
  AppendNumber(out, c);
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

// What one band of the image holds: per cell column, the band's pixel rows
// that belong to given cells.
struct BandMask {
  std::array<std::uint8_t, Screen::kCols> rows{};
  int first_col = -1;
  int last_col = -1;
  int pixel_rows = 0;
};

BandMask MaskOf(const ScreenChanges::Cells& cells, int band) {
  BandMask m;
  const int y0 = band * kBandRows;
  m.pixel_rows = std::min(kBandRows, Screen::kHeight - y0);
  // A band holds rows of at most two text rows.
  const int upper = y0 / Screen::kCellHeight;
  const int lower = (y0 + m.pixel_rows - 1) / Screen::kCellHeight;
  std::uint8_t upper_rows = 0, lower_rows = 0;
  for (int dy = 0; dy < m.pixel_rows; ++dy)
    ((y0 + dy) / Screen::kCellHeight == upper ? upper_rows : lower_rows) |= static_cast<std::uint8_t>(1 << dy);
  for (int col = 0; col < Screen::kCols; ++col) {
    std::uint8_t rows = cells.test(static_cast<std::size_t>(upper * Screen::kCols + col)) ? upper_rows : 0;
    if (lower != upper && cells.test(static_cast<std::size_t>(lower * Screen::kCols + col))) rows |= lower_rows;
    m.rows[static_cast<std::size_t>(col)] = rows;
    if (rows == 0) continue;
    if (m.first_col < 0) m.first_col = col;
    m.last_col = col;
  }
  return m;
}

using Band = std::array<std::array<std::uint8_t, Screen::kWidth>, kBandRows>;

// Reads the band's pixels under the mask, and counts them by colour.
std::array<int, kColors> ReadBand(const Screen& screen, const PageCursor& cursor, int band, const BandMask& m,
                                  Band& pixels) {
  std::array<int, kColors> count{};
  for (int col = m.first_col; col <= m.last_col; ++col) {
    const std::uint8_t rows = m.rows[static_cast<std::size_t>(col)];
    if (rows == 0) continue;
    const int x0 = col * Screen::kCellWidth;
    for (int dy = 0; dy < m.pixel_rows; ++dy) {
      if (!(rows & (1 << dy))) continue;
      std::uint8_t* line = pixels[static_cast<std::size_t>(dy)].data();
      ShownRow(screen, cursor, band * kBandRows + dy, x0, x0 + Screen::kCellWidth, line);
      for (int x = x0; x < x0 + Screen::kCellWidth; ++x) ++count[line[x] & 15];
    }
  }
  return count;
}

// The commonest colour paints every pixel under the mask; the others then
// paint over it, each its own pixels.
int Commonest(const std::array<int, kColors>& count) {
  int common = 0;
  for (int c = 1; c < kColors; ++c)
    if (count[static_cast<std::size_t>(c)] > count[static_cast<std::size_t>(common)]) common = c;
  return common;
}

}  // namespace

void AppendSixelCells(const Screen& screen, const PageCursor& cursor, const ScreenChanges::Cells& cells,
                      std::string& out) {
  if (cells.none()) return;
  Band pixels{};
  // First the colours the image uses: some terminals only take colour
  // registers defined before the pixels, so all are defined at its start.
  std::array<bool, kColors> used{};
  for (int b = 0; b < kBands; ++b) {
    const BandMask m = MaskOf(cells, b);
    if (m.first_col < 0) continue;
    const std::array<int, kColors> count = ReadBand(screen, cursor, b, m, pixels);
    for (int c = 0; c < kColors; ++c)
      used[static_cast<std::size_t>(c)] = used[static_cast<std::size_t>(c)] || count[static_cast<std::size_t>(c)] > 0;
  }

  out += esc::kSixelStart;
  // Pixels of aspect 1:1; the whole page gives its size too.
  out += esc::kSixelRaster;
  out += "1;1";
  if (cells.all()) {
    out += ';';
    AppendNumber(out, Screen::kWidth);
    out += ';';
    AppendNumber(out, Screen::kHeight);
  }
  for (int c = 0; c < kColors; ++c)
    if (used[static_cast<std::size_t>(c)]) DefineColor(c, out);

  std::array<char, Screen::kWidth> bits{};
  int at_band = 0;  // the band the image's next sixels go to
  for (int b = 0; b < kBands; ++b) {
    const BandMask m = MaskOf(cells, b);
    if (m.first_col < 0) continue;
    const std::array<int, kColors> count = ReadBand(screen, cursor, b, m, pixels);
    const int common = Commonest(count);
    for (; at_band < b; ++at_band) out += esc::kSixelNextBand;
    const int first_x = m.first_col * Screen::kCellWidth;
    const int last_x = m.last_col * Screen::kCellWidth + Screen::kCellWidth - 1;
    bool first_color = true;
    for (int step = 0; step < kColors; ++step) {
      // The common colour first, then the others in order.
      const int c = step == 0 ? common : (step <= common ? step - 1 : step);
      if (count[static_cast<std::size_t>(c)] == 0) continue;
      for (int x = first_x; x <= last_x; ++x) {
        const std::uint8_t rows = m.rows[static_cast<std::size_t>(x / Screen::kCellWidth)];
        std::uint8_t s = 0;
        if (c == common) {
          s = rows;
        } else {
          for (int dy = 0; dy < m.pixel_rows; ++dy)
            if ((rows & (1 << dy)) && (pixels[static_cast<std::size_t>(dy)][static_cast<std::size_t>(x)] & 15) == c)
              s = static_cast<std::uint8_t>(s | (1 << dy));
        }
        bits[static_cast<std::size_t>(x)] = static_cast<char>(s);
      }
      if (!first_color) out += esc::kSixelCarriageReturn;
      first_color = false;
      out += esc::kSixelColor;
      AppendNumber(out, c);
      AppendSixels(bits, first_x, last_x, out);
    }
  }
  out += esc::kStringTerminator;
}

}  // namespace qw
