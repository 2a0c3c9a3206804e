/*
 * Checks the screen as a grid of 25 rows by 80 columns of characters and, in graphics mode, as a
 * page of 640 by 350 pixels under the same grid. The printing tests place the cursor, print, and
 * read back cells and cursor; the graphics tests draw and read back pixels. Rows and columns count
 * from 1, pixels from 0, and a cell is 8 pixels wide and 14 high, so row r begins at y = (r - 1) *
 * 14. Two tests draw random pages and compare the screen with a slower, plainer reading of the
 * same page. TakeChanges hands over the marks gathered so far and clears them, so tests of marks
 * call it once before the step they look at.
 */
#include "platform/Screen.h"

#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "platform/Font.h"
#include "platform/Numbers.h"
#include "support/Harness.h"

namespace qw {
namespace {

using test::RowText;
using test::TrimmedRow;

TEST(ScreenPrinting, FullRowThenLineEndAdvancesOneRow) {
  Screen s;
  s.Locate(3, 1);
  s.PrintText(std::string(80, 'x'), Ending::kNone);
  EXPECT_EQ(s.cursor_row(), 3);
  // Column 81 means the row is full and the move to the next one is still to come. Were the cursor
  // moved at once, the line end below would skip a row.
  EXPECT_EQ(s.cursor_col(), 81);
  s.LineEnd();
  EXPECT_EQ(s.cursor_row(), 4);
  EXPECT_EQ(s.cursor_col(), 1);
}

TEST(ScreenPrinting, CharacterBeyondColumn80GoesToTheNextRow) {
  Screen s;
  s.Locate(3, 79);
  s.PrintText("abc", Ending::kNone);
  EXPECT_EQ(s.cell(3, 79).ch, 'a');
  EXPECT_EQ(s.cell(3, 80).ch, 'b');
  EXPECT_EQ(s.cell(4, 1).ch, 'c');
  EXPECT_EQ(s.cursor_row(), 4);
  EXPECT_EQ(s.cursor_col(), 2);
}

TEST(ScreenPrinting, LineEndOnRow24ScrollsRows1To24Only) {
  Screen s;
  s.Locate(1, 1);
  s.PrintText("top", Ending::kNone);
  s.Locate(2, 1);
  s.PrintText("second", Ending::kNone);
  s.Locate(25, 1);
  s.PrintText("bottom", Ending::kNone);
  // Set after the other rows are printed, so that background 3 on row 24 can come only from the
  // current colour at the time of the scroll.
  s.SetColor(7, 3);
  s.Locate(24, 1);
  s.PrintText("last", Ending::kLine);
  EXPECT_EQ(TrimmedRow(s, 1), "second");
  EXPECT_EQ(TrimmedRow(s, 23), "last");
  EXPECT_EQ(TrimmedRow(s, 24), "");
  EXPECT_EQ(s.cell(24, 40).bg, 3);  // the new row in the background colour
  EXPECT_EQ(TrimmedRow(s, 25), "bottom");
  EXPECT_EQ(s.cursor_row(), 24);
  EXPECT_EQ(s.cursor_col(), 1);
}

// Row 25 never moves. A line end there still scrolls the rows above it, which is why row24 ends on
// row 23 and the cursor on the emptied row 24.
TEST(ScreenPrinting, LineEndOnRow25ScrollsRows1To24AndGoesToRow24) {
  Screen s;
  s.Locate(24, 1);
  s.PrintText("row24", Ending::kNone);
  s.Locate(25, 1);
  s.PrintText("row25", Ending::kLine);
  EXPECT_EQ(TrimmedRow(s, 23), "row24");
  EXPECT_EQ(TrimmedRow(s, 24), "");
  EXPECT_EQ(TrimmedRow(s, 25), "row25");
  EXPECT_EQ(s.cursor_row(), 24);
}

TEST(ScreenPrinting, NumberItems) {
  struct Case {
    int col;
    double x;
    int row_after;  // where the number starts
    int col_start;
  };
  const Case cases[] = {
      {1, 5, 1, 1},           // " 5 " from column 1
      {78, 5, 1, 78},         // exactly fits: columns 78 to 80
      {79, 5, 2, 1},          // does not fit: next row
      {1, 12345678, 1, 1},    // column 1 never moves
      {70, 12345678, 2, 1},   // " 1.234568E+07 " is 14 long: 70..83 does not fit
      {67, 12345678, 1, 67},  // 67..80 fits
  };
  for (const Case& c : cases) {
    Screen s;
    s.Locate(1, c.col);
    s.PrintNumber(c.x, Ending::kNone);
    const std::string text = NumberText(static_cast<float>(c.x)) + " ";
    // The first character is the place of the sign, so the first digit is looked for one column
    // further on: from column 79 the 5 must be at row 2, column 2.
    EXPECT_EQ(s.cell(c.row_after, c.col_start + 1).ch, static_cast<std::uint8_t>(text[1])) << c.col << " " << c.x;
  }
}

TEST(ScreenPrinting, ZoneEndings) {
  struct Case {
    int col;
    int row_after;
    int col_after;
  };
  // Zones are 14 columns wide and start at 1, 15, 29, 43 and 57. The cursor goes to the next start
  // even from the first column of a zone, so 15 leads to 29 and 14 only to 15.
  const Case cases[] = {
      {1, 1, 15},  {5, 1, 15},  {14, 1, 15}, {15, 1, 29},
      {42, 1, 43}, {56, 1, 57}, {57, 2, 1},  // 71 and 14 more columns do not fit on the row
      {70, 2, 1},  {81, 2, 1},
  };
  for (const Case& c : cases) {
    Screen s;
    if (c.col <= 80) {
      s.Locate(1, c.col);
    } else {
      // Locate refuses column 81, so the cursor gets there by printing into column 80.
      s.Locate(1, 80);
      s.PrintText("x", Ending::kNone);
    }
    s.PrintText("", Ending::kZone);
    EXPECT_EQ(s.cursor_row(), c.row_after) << c.col;
    EXPECT_EQ(s.cursor_col(), c.col_after) << c.col;
  }
}

TEST(ScreenPrinting, ErrorReportLayout) {
  // A two-digit code at column 1 fills 1 to 4, blanks to 14, the location from 15.
  Screen s;
  s.Locate(5, 1);
  s.PrintNumber(61, Ending::kZone);
  s.PrintNumber(300, Ending::kLine);
  // The second number has its blank sign place in column 15 and its digits in 16 to 18.
  EXPECT_EQ(RowText(s, 5).substr(0, 20), " 61            300  ");
  EXPECT_EQ(s.cursor_row(), 6);
}

TEST(ScreenPrinting, TabTo) {
  Screen s;
  s.Locate(2, 5);
  s.PrintText("ab", Ending::kNone);
  s.TabTo(20);
  EXPECT_EQ(s.cursor_col(), 20);
  EXPECT_EQ(s.cursor_row(), 2);
  s.TabTo(20);  // already there: nothing
  EXPECT_EQ(s.cursor_col(), 20);
  s.TabTo(10);  // past it: a new line, then 9 blanks
  EXPECT_EQ(s.cursor_row(), 3);
  EXPECT_EQ(s.cursor_col(), 10);
}

TEST(ScreenPrinting, TabToPrintsBlanksInTheCurrentColours) {
  Screen s;
  s.Locate(2, 1);
  s.PrintText("xxxxxxxxxx", Ending::kNone);
  s.SetColor(1, 2);
  s.Locate(2, 3);
  // Blanks go into columns 3 to 5 only. Column 6, where the cursor stops, keeps its x and its old
  // background.
  s.TabTo(6);
  EXPECT_EQ(TrimmedRow(s, 2), "xx   xxxxx");
  EXPECT_EQ(s.cell(2, 4).bg, 2);
  EXPECT_EQ(s.cell(2, 6).bg, 0);
}

// The numbers refused for Locate and SetColor are the first ones past each range: rows run from 1
// to 25, columns to 80, colours to 15. The line at the end has good coordinates and is refused for
// the mode alone.
TEST(ScreenPrinting, BadPositionsAndColoursAreIllegalCalls) {
  Screen s;
  EXPECT_THROW(s.Locate(0, 1), ServiceError);
  EXPECT_THROW(s.Locate(26, 1), ServiceError);
  EXPECT_THROW(s.Locate(1, 81), ServiceError);
  EXPECT_THROW(s.SetColor(16), ServiceError);
  EXPECT_THROW(s.SetColor(7, 8), ServiceError);  // text backgrounds are 0 to 7
  EXPECT_THROW(s.SetWidth(40), ServiceError);
  EXPECT_THROW(s.DrawLine(0, 0, 1, 1, LineKind::kLine), ServiceError);  // text mode has no page
}

TEST(ScreenGraphics, TextReplacesTheWholeCell) {
  Screen s;
  s.SetDisplayMode(DisplayMode::kGraphics);
  s.SetColor(15, 1);
  s.PaintRegion(0, 0, 4, 15);  // the page is all red
  // With one argument the background stays as it was, 1, which the check of the shown colour below
  // relies on.
  s.SetColor(14);
  s.Locate(2, 3);
  s.PrintText("A ", Ending::kNone);
  for (int y = 14; y < 28; ++y) {
    for (int x = 16; x < 24; ++x) {
      // Row 2, column 3 covers x 16 to 23 and y 14 to 27. The top bit of a glyph row is its
      // leftmost pixel, so x = 16 tests 0x80 and x = 23 tests 0x01.
      const bool set = kGlyphs[static_cast<unsigned char>('A')][y - 14] & (0x80 >> (x - 16));
      // A clear bit writes 0 over the red instead of letting it show through.
      EXPECT_EQ(s.pixel(x, y), set ? 14 : 0) << x << "," << y;
    }
    for (int x = 24; x < 32; ++x) EXPECT_EQ(s.pixel(x, y), 0);  // the blank too
  }
  EXPECT_EQ(s.pixel(15, 14), 4);
  EXPECT_EQ(s.pixel(16, 13), 4);
  EXPECT_EQ(s.ShownPixelColor(24, 14), 1);  // value 0 shows the background
  EXPECT_TRUE(s.cell(2, 3).printed);
  EXPECT_FALSE(s.cell(2, 5).printed);
}

TEST(ScreenGraphics, ScrollingMovesThePage) {
  Screen s;
  s.SetDisplayMode(DisplayMode::kGraphics);
  s.Locate(24, 1);
  s.PrintText("X", Ending::kLine);
  EXPECT_EQ(s.cell(23, 1).ch, 'X');
  bool any = false;
  // Row 23 is y 308 to 321, where the X must now be; row 24, y 322 to 335, must be empty after the
  // scroll.
  for (int y = 308; y < 322; ++y)
    for (int x = 0; x < 8; ++x) any = any || s.pixel(x, y) != 0;
  EXPECT_TRUE(any);
  for (int y = 322; y < 336; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(s.pixel(x, y), 0);
}

TEST(ScreenGraphics, LinesRoundHalvesToEven) {
  struct Case {
    double x1, x2;
    int first, last;
  };
  // A half goes to the even neighbour: 0.5 to 0 and 2.5 to 2, but 1.5 to 2 and 3.5 to 4. Rounding
  // halves up would start the first line at 1 and end it at 3.
  const Case cases[] = {{0.5, 2.5, 0, 2}, {1.5, 3.5, 2, 4}, {0.4, 2.6, 0, 3}, {-0.5, 1.49, 0, 1}};
  for (const Case& c : cases) {
    Screen s;
    s.SetDisplayMode(DisplayMode::kGraphics);
    s.DrawLine(c.x1, 10, c.x2, 10, LineKind::kLine);
    for (int x = 0; x < 8; ++x) EXPECT_EQ(s.pixel(x, 10), (x >= c.first && x <= c.last) ? 15 : 0) << c.x1 << " x=" << x;
  }
}

TEST(ScreenGraphics, BoxAndLinesOffThePage) {
  Screen s;
  s.SetDisplayMode(DisplayMode::kGraphics);
  s.DrawLine(10, 20, 13, 22, LineKind::kBox);
  // The loops run one pixel past the box on each side, to catch a line drawn too far.
  for (int y = 19; y <= 23; ++y)
    for (int x = 9; x <= 14; ++x) {
      const bool edge = (y == 20 || y == 22) ? (x >= 10 && x <= 13) : (y == 21 && (x == 10 || x == 13));
      EXPECT_EQ(s.pixel(x, y), edge ? 15 : 0) << x << "," << y;
    }
  s.DrawLine(-1e9, 5, 1e9, 5, LineKind::kLine);  // clipped, and no endless walk
  EXPECT_EQ(s.pixel(0, 5), 15);
  EXPECT_EQ(s.pixel(639, 5), 15);
}

TEST(ScreenGraphics, FillStaysInsideAClosedBand) {
  Screen s;
  s.SetDisplayMode(DisplayMode::kGraphics);
  s.DrawLine(100, 100, 200, 150, LineKind::kBox);
  s.DrawLine(110, 110, 190, 140, LineKind::kBox);
  s.PaintRegion(101, 101, 6, 15);
  // This point and the next lie in opposite corners of the band, so the fill must have gone round
  // the inner box.
  EXPECT_EQ(s.pixel(105, 105), 6);
  EXPECT_EQ(s.pixel(195, 145), 6);
  EXPECT_EQ(s.pixel(150, 125), 0);   // inside the inner box
  EXPECT_EQ(s.pixel(99, 99), 0);     // outside
  EXPECT_EQ(s.pixel(110, 110), 15);  // the border stays
}

TEST(ScreenGraphics, FillOfAnOpenShapeCoversThePage) {
  Screen s;
  s.SetDisplayMode(DisplayMode::kGraphics);
  s.DrawLine(100, 100, 200, 100, LineKind::kLine);
  s.DrawLine(100, 100, 100, 200, LineKind::kLine);
  // The two lines meet at 100,100 but close nothing off, so the fill runs round their free ends
  // and leaves only pixels of its own colour or of the border.
  s.PaintRegion(150, 150, 2, 15);
  int unfilled = 0;
  for (int y = 0; y < Screen::kHeight; ++y)
    for (int x = 0; x < Screen::kWidth; ++x) unfilled += s.pixel(x, y) != 2 && s.pixel(x, y) != 15;
  EXPECT_EQ(unfilled, 0);
}

TEST(ScreenGraphics, FillTakesEveryColourButTheBorder) {
  Screen s;
  s.SetDisplayMode(DisplayMode::kGraphics);
  s.DrawLine(0, 0, 30, 30, LineKind::kBox);
  s.SetColor(4);
  s.DrawLine(5, 10, 25, 10, LineKind::kLine);  // a red line inside
  s.SetColor(6);
  s.DrawLine(5, 20, 25, 20, LineKind::kLine);  // a line already in the fill colour
  // Only colour 15 stops the fill. The inside, 1 to 29 both ways, must end wholly in 6, both lines
  // included.
  s.PaintRegion(15, 15, 6, 15);
  for (int y = 1; y < 30; ++y)
    for (int x = 1; x < 30; ++x) ASSERT_EQ(s.pixel(x, y), 6) << x << "," << y;
  EXPECT_EQ(s.pixel(31, 31), 0);
}

TEST(ScreenGraphics, FillStartingOnTheBorderOrOffThePageDoesNothing) {
  Screen s;
  s.SetDisplayMode(DisplayMode::kGraphics);
  // The line spans the page and the rows on both sides of it are checked below, so a fill leaking
  // either way from the border would show.
  s.DrawLine(0, 5, 639, 5, LineKind::kLine);
  s.PaintRegion(10, 5, 3, 15);
  s.PaintRegion(-5, 10, 3, 15);
  s.PaintRegion(10, 400, 3, 15);
  EXPECT_EQ(s.pixel(10, 6), 0);
  EXPECT_EQ(s.pixel(10, 4), 0);
}

// The fill against the plainest flood fill there is (a queue of pixels,
// four neighbours each) on random pages of lines, boxes, text and earlier
// fills: the same pixels, and exactly the cells whose pixels changed marked
// for redrawing and no longer counted as printed.
TEST(ScreenGraphics, FillMatchesAPlainFloodFillOnRandomPages) {
  for (unsigned seed = 1; seed <= 60; ++seed) {
    std::mt19937 rng(seed);
    // Distributions may give other numbers with another standard library, so a seed need not mean
    // the same page everywhere. The test does not mind, since what it expects is worked out from
    // the page actually drawn.
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    Screen s;
    s.SetDisplayMode(DisplayMode::kGraphics);
    const int shapes = pick(0, 40);
    for (int i = 0; i < shapes; ++i) {
      // About three shapes in four are drawn in 15, the usual border colour, so that many fills
      // meet closed regions.
      s.SetColor(pick(0, 3) == 0 ? pick(0, 15) : 15);
      switch (pick(0, 3)) {
        case 0: s.DrawLine(pick(-20, 660), pick(-20, 370), pick(-20, 660), pick(-20, 370), LineKind::kLine); break;
        case 1: s.DrawLine(pick(0, 639), pick(0, 349), pick(0, 639), pick(0, 349), LineKind::kBox); break;
        case 2:
          // Ten digits from column 70 end in column 79, so this text never wraps or scrolls.
          s.Locate(pick(1, 25), pick(1, 70));
          s.PrintText("0123456789", Ending::kNone);
          break;
        case 3: s.PaintRegion(pick(0, 639), pick(0, 349), pick(0, 15), 15); break;
      }
    }
    const int x0 = pick(0, 639), y0 = pick(0, 349);
    const int fill = pick(0, 15);
    const int border = pick(0, 4) == 0 ? pick(0, 15) : 15;

    std::vector<std::uint8_t> want(static_cast<std::size_t>(Screen::kWidth * Screen::kHeight));
    for (int y = 0; y < Screen::kHeight; ++y)
      for (int x = 0; x < Screen::kWidth; ++x) want[static_cast<std::size_t>(y * Screen::kWidth + x)] = s.pixel(x, y);
    const std::vector<std::uint8_t> before = want;
    std::vector<bool> seen(want.size(), false);
    std::deque<std::pair<int, int>> queue{{x0, y0}};
    while (!queue.empty()) {
      const auto [x, y] = queue.front();
      queue.pop_front();
      if (x < 0 || x >= Screen::kWidth || y < 0 || y >= Screen::kHeight) continue;
      const auto i = static_cast<std::size_t>(y * Screen::kWidth + x);
      // A pixel can be queued by several neighbours, so it is tested when taken out, not when put
      // in. The border is looked up in the page as it was before the fill, so freshly filled
      // pixels do not count as border when both colours are the same.
      if (seen[i] || before[i] == border) continue;
      seen[i] = true;
      want[i] = static_cast<std::uint8_t>(fill);
      queue.insert(queue.end(), {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}});
    }

    // Drops the marks left by drawing the page; the second call then returns those of the fill
    // alone.
    s.TakeChanges();
    s.PaintRegion(x0, y0, fill, border);
    const ScreenChanges changes = s.TakeChanges();
    for (int y = 0; y < Screen::kHeight; ++y) {
      for (int x = 0; x < Screen::kWidth; ++x) {
        ASSERT_EQ(s.pixel(x, y), want[static_cast<std::size_t>(y * Screen::kWidth + x)])
            << "seed " << seed << " at " << x << "," << y;
      }
    }
    for (int row = 1; row <= Screen::kRows; ++row) {
      for (int col = 1; col <= Screen::kCols; ++col) {
        // A cell counts as changed only if some pixel has a new value; filling a pixel with the
        // colour it already had marks nothing. Row 2, column 3 is cell index 82.
        bool changed = false;
        for (int y = (row - 1) * 14; y < row * 14; ++y) {
          for (int x = (col - 1) * 8; x < col * 8; ++x) {
            const auto i = static_cast<std::size_t>(y * Screen::kWidth + x);
            changed = changed || before[i] != want[i];
          }
        }
        ASSERT_EQ(changes.cells[static_cast<std::size_t>((row - 1) * 80 + col - 1)], changed)
            << "seed " << seed << " cell " << row << "," << col;
        if (changed) {
          EXPECT_FALSE(s.cell(row, col).printed) << "seed " << seed << " cell " << row << "," << col;
        }
      }
    }
  }
}

TEST(ScreenGraphics, ThePageIsMadeOnlyForTheGraphicsMode) {
  // The text flavours never use it: a screen that stays in text mode reads
  // as an empty page, and the graphics mode starts on one.
  Screen s;
  s.Locate(24, 1);
  s.PrintText("scrolls", Ending::kLine);
  EXPECT_EQ(s.pixel(0, 0), 0);
  EXPECT_EQ(s.pixel(639, 349), 0);
  s.SetDisplayMode(DisplayMode::kGraphics);
  // Steps of 7 and 5 sample the page instead of reading all of it.
  for (int y = 0; y < Screen::kHeight; y += 7)
    for (int x = 0; x < Screen::kWidth; x += 5) ASSERT_EQ(s.pixel(x, y), 0);
  // No pixel has the border colour, so the fill from 3,3 must reach the far corner.
  s.PaintRegion(3, 3, 9, 15);
  EXPECT_EQ(s.pixel(639, 349), 9);
  s.SetDisplayMode(DisplayMode::kText);
  EXPECT_EQ(s.pixel(639, 349), 0);
}

// A cleared page writes nothing while no pixel has been drawn since: every
// way of drawing must count, or a clear would leave its pixels behind. Also
// a copy of the screen keeps its own page.
TEST(ScreenGraphics, EveryWayOfDrawingIsClearedAgain) {
  const struct {
    const char* name;
    void (*draw)(Screen&);
  } cases[] = {
      {"text", [](Screen& s) { s.PrintText("W", Ending::kNone); }},
      {"a line", [](Screen& s) { s.DrawLine(0, 0, 30, 20, LineKind::kLine); }},
      {"a box", [](Screen& s) { s.DrawLine(5, 5, 30, 20, LineKind::kBox); }},
      {"a fill", [](Screen& s) { s.PaintRegion(3, 3, 9, 15); }},
      {"text scrolled up",
       [](Screen& s) {
         // The line end on row 24 moves the W up to row 23, so the clear must also find pixels
         // that a scroll has moved.
         s.Locate(24, 1);
         s.PrintText("W", Ending::kLine);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Screen s;
    s.SetDisplayMode(DisplayMode::kGraphics);
    s.ClearScreen();  // nothing to clear yet
    c.draw(s);
    // Copied before the clear, so that the count below can tell whether clearing the one wipes the
    // page of the other.
    const Screen copy = s;
    int drawn = 0;
    for (int y = 0; y < Screen::kHeight; ++y)
      for (int x = 0; x < Screen::kWidth; ++x) drawn += s.pixel(x, y) != 0 ? 1 : 0;
    // Without this a case that drew nothing would pass the checks below and prove nothing.
    ASSERT_GT(drawn, 0);
    s.ClearScreen();
    int left = 0, kept = 0;
    for (int y = 0; y < Screen::kHeight; ++y) {
      for (int x = 0; x < Screen::kWidth; ++x) {
        left += s.pixel(x, y) != 0 ? 1 : 0;
        kept += copy.pixel(x, y) != 0 ? 1 : 0;
      }
    }
    EXPECT_EQ(left, 0);
    EXPECT_EQ(kept, drawn);
  }
}

// The rows nothing was drawn on are shown without being read: after any mix
// of drawing, scrolling and clearing, what the page shows row by row must be
// what it holds pixel by pixel, and a row said to be blank must hold 0.
TEST(ScreenGraphics, BlankRowsShowWhatThePageHolds) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    std::mt19937 rng(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    Screen s;
    s.SetDisplayMode(DisplayMode::kGraphics);
    const int steps = pick(1, 30);
    for (int i = 0; i < steps; ++i) {
      switch (pick(0, 6)) {
        case 0: s.DrawLine(pick(-20, 660), pick(-20, 370), pick(-20, 660), pick(-20, 370), LineKind::kLine); break;
        case 1: s.DrawLine(pick(0, 639), pick(0, 349), pick(0, 639), pick(0, 349), LineKind::kBox); break;
        case 2:
          s.Locate(pick(1, 25), pick(1, 70));
          s.PrintText("W8", pick(0, 2) == 0 ? Ending::kLine : Ending::kNone);
          break;
        case 3: s.PaintRegion(pick(0, 639), pick(0, 349), pick(0, 15), 15); break;
        case 4:  // rows 1 to 24 scroll up
          // A line end on row 24 and one on row 25 both scroll, so either row will do.
          s.Locate(pick(24, 25), 1);
          s.PrintText("", Ending::kLine);
          break;
        case 5:
          // Clears in about one step of 28, so that drawings have time to build up between clears.
          if (pick(0, 3) == 0) s.ClearScreen();
          break;
        // Backgrounds up to 15 are accepted here, in graphics mode; text mode stops at 7.
        case 6: s.SetColor(pick(0, 15), pick(0, 15)); break;
      }
    }
    std::array<std::uint8_t, Screen::kWidth> shown{};
    for (int y = 0; y < Screen::kHeight; ++y) {
      s.ShownPixels(y, 0, Screen::kWidth, shown.data());
      // Blankness is kept per text row: y 0 to 13 belong to row 1 and y 349 to row 25.
      const bool blank = s.page_row_blank(y / Screen::kCellHeight + 1);
      for (int x = 0; x < Screen::kWidth; ++x) {
        ASSERT_EQ(shown[static_cast<std::size_t>(x)], s.ShownPixelColor(x, y))
            << "seed " << seed << " at " << x << "," << y;
        // Only this direction must hold: a row not said to be blank may still contain nothing but
        // 0.
        if (blank) {
          ASSERT_EQ(s.pixel(x, y), 0) << "seed " << seed << " at " << x << "," << y;
        }
      }
    }
  }
}

TEST(ScreenChanges, CellMarksFollowTheScroll) {
  Screen s;
  // Drops the marks a new screen may start with, so that those below come from the print and the
  // scroll.
  s.TakeChanges();
  s.Locate(10, 5);
  s.PrintText("x", Ending::kNone);
  s.Locate(24, 1);
  s.PrintText("", Ending::kLine);  // scroll once
  const ScreenChanges c = s.TakeChanges();
  EXPECT_EQ(c.scrolls, 1);
  EXPECT_TRUE(c.cells[8 * 80 + 4]);  // now row 9, column 5
  // The index is (row - 1) * 80 + column - 1, so the mark was made at 9 * 80 + 4. The scroll
  // brings the unmarked row 11 there; moved rows are not marked merely for having moved.
  EXPECT_FALSE(c.cells[9 * 80 + 4]);
  EXPECT_TRUE(c.cells[23 * 80 + 0]);  // the new row 24
  EXPECT_FALSE(s.changes().any());
}

TEST(ScreenMode, ChangingModeClearsAndKeepingItDoesNot) {
  Screen s;
  s.Locate(5, 5);
  s.PrintText("kept", Ending::kNone);
  // Setting the mode the screen is already in must leave the text alone; only a real change clears
  // it and puts the cursor back on row 1.
  s.SetDisplayMode(DisplayMode::kText);
  EXPECT_EQ(TrimmedRow(s, 5), "    kept");
  s.SetDisplayMode(DisplayMode::kGraphics);
  EXPECT_EQ(TrimmedRow(s, 5), "");
  EXPECT_EQ(s.cursor_row(), 1);
  s.SetDisplayMode(DisplayMode::kText);
  // Going back to text mode also restores its colours, 7 on 0.
  EXPECT_EQ(s.foreground(), 7);
  EXPECT_EQ(s.background(), 0);
}

}  // namespace
}  // namespace qw
