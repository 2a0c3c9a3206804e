#include "presenters/terminal/SixelEncoder.h"

#include <algorithm>
#include <array>
#include <bitset>

#include "platform/Picture.h"
#include "platform/PixelWords.h"
#include "presenters/terminal/EscapeSequences.h"

namespace qw {
namespace {

constexpr int kBandRows = 6;
constexpr int kColors = 16;
// A pixel of the band outside the given cells; no pixel shows it.
constexpr std::uint8_t kNotGiven = 0xFF;

// A run of `count` sixels with the same six bits.
void AppendRun(std::string& out, char sixel, int count) {
  if (count <= 3) {
    out.append(static_cast<std::size_t>(count), sixel);
  } else {
    out += esc::kSixelRepeat;
    esc::AppendNumber(out, count);
    out += sixel;
  }
}

int Percent(std::uint8_t v) { return (v * 100 + 127) / 255; }

// Defines colour register c as colour number c.
void DefineColor(int c, std::string& out) {
  const Rgb& rgb = kPalette[static_cast<std::size_t>(c)];
  out += esc::kSixelColor;
  esc::AppendNumber(out, c);
  out += ";2;";
  esc::AppendNumber(out, Percent(rgb.r));
  out += ';';
  esc::AppendNumber(out, Percent(rgb.g));
  out += ';';
  esc::AppendNumber(out, Percent(rgb.b));
}

// Where the run of row[x]'s value that starts at x ends, at most at `end`;
// eight bytes at a time.
int RunEnd(const std::uint8_t* row, int x, int end) {
  const std::uint64_t same = row[x] * kEveryByte;
  int at = x + 1;
  for (; at + 8 <= end; at += 8)
    if (LoadWord(row + at) != same) break;
  while (at < end && row[at] == row[x]) ++at;
  return at;
}

// The sixels of one colour across the band, [first, last] being where the
// band has pixels to paint; trailing empty sixels are not sent.
void AppendSixels(const std::array<char, Screen::kWidth>& bits, int first, int last, std::string& out) {
  const auto* row = reinterpret_cast<const std::uint8_t*>(bits.data());
  for (; last - 7 >= first; last -= 8)
    if (LoadWord(row + last - 7) != 0) break;
  while (last >= first && row[last] == 0) --last;
  if (first > 0) AppendRun(out, esc::kSixelZero, first);
  for (int x = first; x <= last;) {
    const int end = RunEnd(row, x, last + 1);
    AppendRun(out, static_cast<char>(esc::kSixelZero + row[x]), end - x);
    x = end;
  }
}

// Which cells are given, row by row (0-based), looked up for every band.
struct GivenCells {
  std::array<std::bitset<Screen::kCols>, Screen::kRows> cell{};
  std::array<bool, Screen::kRows> row{};
  int first_col = Screen::kCols;  // the columns any given cell is in
  int last_col = -1;
  int first_row = Screen::kRows;  // and the rows
  int last_row = -1;
};

GivenCells GivenOf(const ScreenChanges::Cells& cells) {
  GivenCells g;
  ForEachMarked(cells, [&g](int i) {
    const int r = i / Screen::kCols, c = i % Screen::kCols;
    g.cell[static_cast<std::size_t>(r)].set(static_cast<std::size_t>(c));
    g.row[static_cast<std::size_t>(r)] = true;
    g.first_col = std::min(g.first_col, c);
    g.last_col = std::max(g.last_col, c);
    g.first_row = std::min(g.first_row, r);
    g.last_row = std::max(g.last_row, r);
  });
  return g;
}

// What one band of the image holds: per cell column, the band's pixel rows
// that belong to given cells (0 in the columns that have none).
struct BandMask {
  std::array<std::uint8_t, Screen::kCols> rows{};
  int first_col = -1;
  int last_col = -1;
  int pixel_rows = 0;
};

BandMask MaskOf(const GivenCells& given, int band) {
  BandMask m;
  const int y0 = band * kBandRows;
  m.pixel_rows = std::min(kBandRows, Screen::kHeight - y0);
  // A band holds rows of at most two text rows.
  const int upper = y0 / Screen::kCellHeight;
  const int lower = (y0 + m.pixel_rows - 1) / Screen::kCellHeight;
  const bool upper_given = given.row[static_cast<std::size_t>(upper)];
  const bool lower_given = lower != upper && given.row[static_cast<std::size_t>(lower)];
  if (!upper_given && !lower_given) return m;
  std::uint8_t upper_rows = 0, lower_rows = 0;
  for (int dy = 0; dy < m.pixel_rows; ++dy)
    ((y0 + dy) / Screen::kCellHeight == upper ? upper_rows : lower_rows) |= static_cast<std::uint8_t>(1 << dy);
  for (int col = given.first_col; col <= given.last_col; ++col) {
    const auto c = static_cast<std::size_t>(col);
    std::uint8_t rows = upper_given && given.cell[static_cast<std::size_t>(upper)][c] ? upper_rows : 0;
    if (lower_given && given.cell[static_cast<std::size_t>(lower)][c]) rows |= lower_rows;
    m.rows[c] = rows;
    if (rows == 0) continue;
    if (m.first_col < 0) m.first_col = col;
    m.last_col = col;
  }
  return m;
}

using BandPixels = std::array<std::array<std::uint8_t, Screen::kWidth>, kBandRows>;
using BandSixels = std::array<std::array<char, Screen::kWidth>, kColors>;

// The colour of every pixel of the band in [first_x, end_x) when they are
// all of one and all under the mask; otherwise -1.
int UniformColor(const BandMask& m, const BandPixels& pixels, int first_x, int end_x) {
  const auto all_rows = static_cast<std::uint8_t>((1 << m.pixel_rows) - 1);
  for (int col = first_x / Screen::kCellWidth; col < end_x / Screen::kCellWidth; ++col)
    if (m.rows[static_cast<std::size_t>(col)] != all_rows) return -1;
  const std::uint8_t c = pixels[0][static_cast<std::size_t>(first_x)];
  for (int dy = 0; dy < m.pixel_rows; ++dy) {
    const std::uint8_t* row = pixels[static_cast<std::size_t>(dy)].data();
    if (row[first_x] != c || RunEnd(row, first_x, end_x) != end_x) return -1;
  }
  return c & 15;
}

// Sets `bit` in n bytes from s, eight at a time.
void OrBytes(char* s, int n, char bit) {
  const std::uint64_t bits = static_cast<std::uint8_t>(bit) * kEveryByte;
  int i = 0;
  for (; i + 8 <= n; i += 8) StoreWord(s + i, LoadWord(s + i) | bits);
  for (; i < n; ++i) s[i] = static_cast<char>(s[i] | bit);
}

// Sets each pixel's bit in the sixels of its colour, a run of one colour at
// a time, and counts the pixels of each colour. Pixels not under the mask
// hold kNotGiven. `sixels` is empty in [first_x, end_x) to begin with.
void CountSixels(const BandMask& m, const BandPixels& pixels, int first_x, int end_x, BandSixels& sixels,
                 std::array<int, kColors>& count) {
  for (int dy = 0; dy < m.pixel_rows; ++dy) {
    const std::uint8_t* row = pixels[static_cast<std::size_t>(dy)].data();
    const char bit = static_cast<char>(1 << dy);
    for (int x = first_x; x < end_x;) {
      const std::uint8_t v = row[x];
      const int end = RunEnd(row, x, end_x);
      if (v != kNotGiven) {
        OrBytes(sixels[static_cast<std::size_t>(v & 15)].data() + x, end - x, bit);
        count[static_cast<std::size_t>(v & 15)] += end - x;
      }
      x = end;
    }
  }
}

}  // namespace

void AppendSixelCells(const Screen& screen, const PageCursor& cursor, const ScreenChanges::Cells& cells,
                      std::string& out) {
  if (cells.none()) return;
  const GivenCells given = GivenOf(cells);
  // The pixels go to a body of their own first: some terminals only take
  // colour registers defined before the pixels, so the colours the image
  // uses are all defined at its start.
  std::string body;
  std::array<bool, kColors> used{};
  // Only the given cells' columns are used: the pixels are read there once
  // written, and the sixels start empty there (and are left empty after
  // each band).
  BandPixels pixels;
  BandSixels sixels;  // per colour, across the band
  for (auto& row : sixels)
    std::fill(row.begin() + given.first_col * Screen::kCellWidth,
              row.begin() + (given.last_col + 1) * Screen::kCellWidth, char{0});
  int at_band = 0;  // the band the image's next sixels go to
  const int last_band = ((given.last_row + 1) * Screen::kCellHeight - 1) / kBandRows;
  for (int b = given.first_row * Screen::kCellHeight / kBandRows; b <= last_band; ++b) {
    const BandMask m = MaskOf(given, b);
    if (m.first_col < 0) continue;
    const int first_x = m.first_col * Screen::kCellWidth;
    const int end_x = (m.last_col + 1) * Screen::kCellWidth;

    // The band's pixels under the mask, a run of given cells at a time.
    for (int dy = 0; dy < m.pixel_rows; ++dy) {
      const auto bit = static_cast<std::uint8_t>(1 << dy);
      for (int col = m.first_col; col <= m.last_col;) {
        if (!(m.rows[static_cast<std::size_t>(col)] & bit)) {
          std::fill_n(pixels[static_cast<std::size_t>(dy)].begin() + col * Screen::kCellWidth, Screen::kCellWidth,
                      kNotGiven);
          ++col;
          continue;
        }
        int end = col + 1;
        while (end <= m.last_col && (m.rows[static_cast<std::size_t>(end)] & bit)) ++end;
        ShownRow(screen, cursor, b * kBandRows + dy, col * Screen::kCellWidth, end * Screen::kCellWidth,
                 pixels[static_cast<std::size_t>(dy)].data());
        col = end;
      }
    }
    // Each colour's sixels, and how many pixels it has. Most bands of a page
    // are of one colour: that colour alone paints them.
    std::array<int, kColors> count{};
    if (const int c = UniformColor(m, pixels, first_x, end_x); c >= 0) {
      count[static_cast<std::size_t>(c)] = m.pixel_rows * (end_x - first_x);
    } else {
      CountSixels(m, pixels, first_x, end_x, sixels, count);
    }
    // The commonest colour paints every pixel under the mask; the others
    // then paint over it, each its own pixels.
    int common = 0;
    for (int c = 1; c < kColors; ++c)
      if (count[static_cast<std::size_t>(c)] > count[static_cast<std::size_t>(common)]) common = c;
    for (int col = m.first_col; col <= m.last_col; ++col)
      std::fill_n(sixels[static_cast<std::size_t>(common)].begin() + col * Screen::kCellWidth, Screen::kCellWidth,
                  static_cast<char>(m.rows[static_cast<std::size_t>(col)]));

    body.append(static_cast<std::size_t>(b - at_band), esc::kSixelNextBand);
    at_band = b;
    bool first_color = true;
    for (int step = 0; step < kColors; ++step) {
      // The common colour first, then the others in order.
      const int c = step == 0 ? common : (step <= common ? step - 1 : step);
      if (count[static_cast<std::size_t>(c)] == 0) continue;
      used[static_cast<std::size_t>(c)] = true;
      if (!first_color) body += esc::kSixelCarriageReturn;
      first_color = false;
      body += esc::kSixelColor;
      esc::AppendNumber(body, c);
      AppendSixels(sixels[static_cast<std::size_t>(c)], first_x, end_x - 1, body);
    }
    // Left empty for the next band.
    for (int c = 0; c < kColors; ++c)
      if (count[static_cast<std::size_t>(c)] > 0)
        std::fill(sixels[static_cast<std::size_t>(c)].begin() + first_x,
                  sixels[static_cast<std::size_t>(c)].begin() + end_x, char{0});
  }

  out += esc::kSixelStart;
  // Pixels of aspect 1:1; the whole page gives its size too.
  out += esc::kSixelRaster;
  out += "1;1";
  if (cells.all()) {
    out += ';';
    esc::AppendNumber(out, Screen::kWidth);
    out += ';';
    esc::AppendNumber(out, Screen::kHeight);
  }
  for (int c = 0; c < kColors; ++c)
    if (used[static_cast<std::size_t>(c)]) DefineColor(c, out);
  out += body;
  out += esc::kStringTerminator;
}

}  // namespace qw
