// The characters of the page as blocks against the fonts people have: every
// character the fitter gives by default, over pages of boxes, rules, fills
// and text, is in each of the common monospace fonts, as fontconfig finds
// them (fonts-dejavu-core, fonts-liberation2 and fonts-noto-core, installed
// with the test packages).
#include "presenters/terminal/BlockFitter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <set>
#include <string>

#include "presenters/terminal/TmuxRun.h"

namespace qw {
namespace {

constexpr const char* kCommonFonts[] = {"DejaVu Sans Mono", "Liberation Mono", "Noto Sans Mono"};

// Pages of the kinds the screens draw: boxes in boxes, fills, rules of one
// and two pixels, short strokes and diagonals, and text.
Screen RandomPage(std::mt19937& rng) {
  auto pick = [&](int lo, int hi) { return lo + static_cast<int>(rng() % static_cast<unsigned>(hi - lo + 1)); };
  Screen s;
  s.SetDisplayMode(DisplayMode::kGraphics);
  s.SetColor(15, pick(0, 15));
  for (int i = 0; i < 40; ++i) {
    s.SetColor(pick(1, 15));
    const int x = pick(0, 630), y = pick(0, 340);
    switch (pick(0, 4)) {
      case 0: s.DrawLine(x, y, pick(x, 639), pick(y, 349), LineKind::kBox); break;
      case 1: s.DrawLine(x, y, pick(x, 639), y, LineKind::kLine); break;
      case 2: s.DrawLine(x, y, x, pick(y, 349), LineKind::kLine); break;
      case 3: s.DrawLine(x, y, pick(0, 639), pick(0, 349), LineKind::kLine); break;
      case 4: s.PaintRegion(x, y, pick(1, 15), pick(1, 15)); break;
    }
  }
  s.Locate(pick(1, 25), pick(1, 70));
  s.PrintText("TEXT", Ending::kNone);
  return s;
}

TEST(BlockFitterFonts, EveryCharacterGivenByDefaultIsInTheCommonFonts) {
  std::set<char32_t> given;
  std::mt19937 rng(27);
  for (int page = 0; page < 60; ++page) {
    const Screen s = RandomPage(rng);
    for (int row = 1; row <= Screen::kRows; ++row)
      for (int col = 1; col <= Screen::kCols; ++col)
        if (!s.cell(row, col).printed) given.insert(FitBlock(s, row, col, BlockSet::kCommon).ch);
  }
  ASSERT_GT(given.size(), 10u) << "the pages hold too few shapes to tell";
  for (const char* font : kCommonFonts) {
    if (Capture("fc-list : family").find(font) == std::string::npos)
      GTEST_SKIP() << font << " is not installed (./test installs it)";
  }
  for (const char32_t ch : given) {
    char query[64];
    std::snprintf(query, sizeof query, "fc-list ':charset=%x' family", static_cast<unsigned>(ch));
    const std::string families = Capture(query);
    for (const char* font : kCommonFonts)
      EXPECT_NE(families.find(font), std::string::npos)
          << font << " has no U+" << std::hex << static_cast<unsigned>(ch);
  }
}

}  // namespace
}  // namespace qw
