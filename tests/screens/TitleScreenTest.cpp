/*
 * Checks the title screen as a text box and as a graphics frame, against golden files, against a
 * pixel model worked out here and against recorded pauses. The tests prepare the display for an
 * adapter code, draw, then inspect the Screen that is left. In the pixel test IntroArea first
 * sorts a pixel into a part of the frame, and IntroTextColor then gives the ink expected inside
 * it. Both hold fixed coordinates, so a change to the frame or its texts must be made there as
 * well as in the golden files.
 */
#include <gtest/gtest.h>

#include <string>

#include "control/Program.h"
#include "platform/Picture.h"
#include "screens/NoticeLine.h"
#include "screens/TitleAndCreditsRun.h"
#include "screens/TitleScreen.h"
#include "support/Golden.h"
#include "support/Harness.h"

namespace qw {
namespace {

using test::Harness;
using test::MatchesGolden;
using test::MatchesGoldenText;
using test::RecordedRun;

Picture PictureOf(const Screen& s) {
  Picture pic;
  RenderPicture(s, pic);
  return pic;
}

TEST(TitleBox, TextFlavoursShowTheSameBox) {
  // One golden text serves all three codes, so the box must come out alike although code 2 first
  // sets colours and clears the screen.
  for (const int adapter : {0, 1, 2}) {
    SCOPED_TRACE(adapter);
    Harness h;
    Program& p = *h.program;
    test::SetUpFlavour(p, adapter);
    EXPECT_EQ(ShowTitleScreen(p).step, StepId::kShowCreditsAndInstructions);
    EXPECT_TRUE(MatchesGoldenText(ScreenText(p.screen), "title/box"));
  }
}

TEST(TitleBox, CgaKeepsTheColoursOfTheSetUp) {
  Harness h;
  Program& p = *h.program;
  test::SetUpCga(p);
  ShowTitleScreen(p);
  EXPECT_TRUE(MatchesGolden(p.screen, "title/box_cga"));
  // A blank cell shows no foreground in a picture, so both colours are checked in the cells
  // themselves.
  for (int row = 8; row <= 11; ++row) {
    for (int col = 24; col <= 56; ++col) {
      EXPECT_EQ(p.screen.cell(row, col).fg, 1) << row << "," << col;
      EXPECT_EQ(p.screen.cell(row, col).bg, 2) << row << "," << col;
    }
  }
}

// With an empty configuration file nothing clears the screen first: the box
// stands over what was there, and its inside is blanked.
TEST(TitleBox, DrawnOverWhatTheScreenHeld) {
  Harness h;
  Program& p = *h.program;
  // Each row gets its own letter, row 1 'b' up to row 24 'y', so a row that moved would show in
  // the golden text.
  for (int row = 1; row <= 24; ++row) {
    p.screen.Locate(row, 1);
    p.screen.PrintText(std::string(79, static_cast<char>('a' + row % 26)), Ending::kNone);
  }
  // Only the code is set; a set-up that clears the screen, as SetUpCga does, would wipe the
  // letters expected around the box.
  p.adapter_code = 0;
  ShowTitleScreen(p);
  EXPECT_TRUE(MatchesGoldenText(ScreenText(p.screen), "title/box_over"));
}

// What each pixel of the intro's frame must show, worked out from the
// rectangles' corners alone.
enum class Area { kOutline, kOuterBand, kMiddleBand, kShadow, kInside, kOutside };

// The edges are one pixel wide and include the corners: for 180,80 to 444,160 the point (180,120)
// is on the outline, (181,81) is not.
bool OnOutline(int x, int y, int x1, int y1, int x2, int y2) {
  return ((x == x1 || x == x2) && y >= y1 && y <= y2) || ((y == y1 || y == y2) && x >= x1 && x <= x2);
}
// Bounds are inclusive, so the area inside an outline is passed with corners one pixel further in,
// as 181,81 to 443,159 for the outline above.
bool Within(int x, int y, int x1, int y1, int x2, int y2) { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }

// The order of the tests matters: outlines come before fills, and the nested rectangles go from
// the innermost out. (200,100) lies within all three and must be caught as kInside first, while
// (470,100) misses them all and falls to kShadow.
Area IntroArea(int x, int y) {
  if (OnOutline(x, y, 180, 80, 444, 160) || OnOutline(x, y, 170, 70, 454, 170) || OnOutline(x, y, 160, 60, 464, 180))
    return Area::kOutline;
  // The shadow's outline is drawn only where it shows past the outer rectangle: its left edge
  // starts at y 180 and its top edge at x 464.
  if ((x == 175 && y >= 180 && y <= 195) || (y == 195 && x >= 175 && x <= 479) || (x == 479 && y >= 75 && y <= 195) ||
      (y == 75 && x >= 464 && x <= 479))
    return Area::kOutline;
  if (Within(x, y, 181, 81, 443, 159)) return Area::kInside;
  if (Within(x, y, 171, 71, 453, 169)) return Area::kMiddleBand;
  if (Within(x, y, 161, 61, 463, 179)) return Area::kOuterBand;
  if (Within(x, y, 176, 181, 478, 194) || Within(x, y, 465, 76, 478, 194)) return Area::kShadow;
  return Area::kOutside;
}

// The colour the glyphs of a text cell of the intro must have; 0 for a cell
// that holds no text.
int IntroTextColor(int row, int col) {
  if (row == 7) {
    const int arrows[] = {10, 14, 4};
    if (col >= 26 && col <= 28) return arrows[col - 26];
    // The right-hand arrows mirror the left: columns 51, 52 and 53 give 4, 14 and 10, where 26, 27
    // and 28 give 10, 14 and 4.
    if (col >= 51 && col <= 53) return arrows[53 - col];
    if (col >= 29 && col <= 50) return 13;
  }
  if (row == 9 && col >= 30 && col <= 49) return 15;
  // The width follows the notice itself. From column 26 at most 30 characters fit, since column 55
  // ends at x 439 and column 56 would pass the inner edge at 443.
  if (row == 11 && col >= 26 && col < 26 + static_cast<int>(kNoticeLine.size())) return 11;
  return 0;
}

TEST(GraphicsIntro, Snapshot) {
  Harness h;
  Program& p = *h.program;
  test::SetUpEgaVga(p);
  ShowTitleScreen(p);
  EXPECT_TRUE(MatchesGolden(p.screen, "title/intro"));
  EXPECT_EQ(p.screen.foreground(), 15);
  EXPECT_EQ(p.screen.background(), 1);
}

TEST(GraphicsIntro, FillsStayInTheirBandsAndTextsInsideTheInnerRectangle) {
  Harness h;
  Program& p = *h.program;
  test::SetUpEgaVga(p);
  DrawGraphicsIntro(p);
  const Screen& s = p.screen;
  int failures = 0;
  // Both loops stop after ten failures, so a shifted frame does not report every pixel.
  for (int y = 0; y < Screen::kHeight && failures < 10; ++y) {
    for (int x = 0; x < Screen::kWidth && failures < 10; ++x) {
      const int v = s.pixel(x, y);
      int want = 0;
      switch (IntroArea(x, y)) {
        case Area::kOutline: want = 15; break;
        case Area::kOuterBand: want = 2; break;
        case Area::kMiddleBand: want = 9; break;
        case Area::kShadow: want = 8; break;
        case Area::kOutside: want = 0; break;
        case Area::kInside: {
          // The background, or a glyph pixel in its item's colour.
          const int text = IntroTextColor(y / 14 + 1, x / 8 + 1);
          // A pixel of 0 passes in any cell here, so a glyph that was not drawn goes unnoticed
          // until the ink count below; ink in a cell without text fails.
          want = (v == 0 || text == 0) ? 0 : text;
          break;
        }
      }
      if (v != want) {
        ++failures;
        ADD_FAILURE() << "pixel (" << x << "," << y << ") is " << v << ", want " << want;
      }
    }
  }
  // Every text cell lies wholly inside the inner rectangle and shows ink.
  for (int row = 1; row <= Screen::kRows; ++row) {
    for (int col = 1; col <= Screen::kCols; ++col) {
      if (IntroTextColor(row, col) == 0 || s.cell(row, col).ch == ' ') continue;
      // Cell (7,26) starts at pixel (200,84) and ends at (207,97). With both of these corners
      // inside the rectangle, the whole cell is.
      const int x0 = 8 * col - 8, y0 = 14 * row - 14;
      EXPECT_EQ(IntroArea(x0, y0), Area::kInside) << row << "," << col;
      EXPECT_EQ(IntroArea(x0 + 7, y0 + 13), Area::kInside) << row << "," << col;
      int ink = 0;
      for (int y = y0; y < y0 + 14; ++y)
        for (int x = x0; x < x0 + 8; ++x) ink += s.pixel(x, y) != 0;
      EXPECT_GT(ink, 0) << row << "," << col;
    }
  }
  EXPECT_EQ(s.foreground(), 15);
}

// Two holds of 3500 counts, on an unchanged screen, and no key taken: keys
// typed during the title wait for the credits' question.
TEST(TitleScreen, HoldsTwiceWithoutReadingKeys) {
  for (const int adapter : {0, 1, 2, 3}) {
    SCOPED_TRACE(adapter);
    RecordedRun r("ny{Enter}");
    Program& p = r.program;
    test::SetUpFlavour(p, adapter);
    EXPECT_EQ(ShowTitleScreen(p).step, StepId::kShowCreditsAndInstructions);
    EXPECT_EQ(r.presenter.keys_left(), 3u);
    ASSERT_EQ(r.presenter.pauses.size(), 2u);
    for (const auto& held : r.presenter.pauses) {
      // RecordedRun records one count as one microsecond by default, so the number of counts can
      // be read straight from the duration.
      EXPECT_EQ(held.duration.count(), 3500);
      EXPECT_EQ(ScreenText(held.screen), ScreenText(p.screen));
      // Equal text does not prove equal pixels, so the pictures are compared too.
      EXPECT_TRUE(PictureOf(held.screen) == PictureOf(p.screen));
    }
    EXPECT_TRUE(MatchesGoldenText(ScreenText(p.screen), adapter == 3 ? "title/intro" : "title/box"));
  }
}

}  // namespace
}  // namespace qw
