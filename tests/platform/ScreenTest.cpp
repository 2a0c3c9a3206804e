#include "platform/Screen.h"

#include <gtest/gtest.h>

#include <string>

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
    EXPECT_EQ(s.cell(c.row_after, c.col_start + 1).ch, static_cast<std::uint8_t>(text[1])) << c.col << " " << c.x;
  }
}

TEST(ScreenPrinting, ZoneEndings) {
  struct Case {
    int col;
    int row_after;
    int col_after;
  };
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
  s.TabTo(6);
  EXPECT_EQ(TrimmedRow(s, 2), "xx   xxxxx");
  EXPECT_EQ(s.cell(2, 4).bg, 2);
  EXPECT_EQ(s.cell(2, 6).bg, 0);
}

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
  s.SetColor(14);
  s.Locate(2, 3);
  s.PrintText("A ", Ending::kNone);
  for (int y = 14; y < 28; ++y) {
    for (int x = 16; x < 24; ++x) {
      const bool set = kGlyphs[static_cast<unsigned char>('A')][y - 14] & (0x80 >> (x - 16));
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
  s.PaintRegion(15, 15, 6, 15);
  for (int y = 1; y < 30; ++y)
    for (int x = 1; x < 30; ++x) ASSERT_EQ(s.pixel(x, y), 6) << x << "," << y;
  EXPECT_EQ(s.pixel(31, 31), 0);
}

TEST(ScreenGraphics, FillStartingOnTheBorderOrOffThePageDoesNothing) {
  Screen s;
  s.SetDisplayMode(DisplayMode::kGraphics);
  s.DrawLine(0, 5, 639, 5, LineKind::kLine);
  s.PaintRegion(10, 5, 3, 15);
  s.PaintRegion(-5, 10, 3, 15);
  s.PaintRegion(10, 400, 3, 15);
  EXPECT_EQ(s.pixel(10, 6), 0);
  EXPECT_EQ(s.pixel(10, 4), 0);
}

TEST(ScreenChanges, CellMarksFollowTheScroll) {
  Screen s;
  s.TakeChanges();
  s.Locate(10, 5);
  s.PrintText("x", Ending::kNone);
  s.Locate(24, 1);
  s.PrintText("", Ending::kLine);  // scroll once
  const ScreenChanges c = s.TakeChanges();
  EXPECT_EQ(c.scrolls, 1);
  EXPECT_TRUE(c.cells[8 * 80 + 4]);  // now row 9, column 5
  EXPECT_FALSE(c.cells[9 * 80 + 4]);
  EXPECT_TRUE(c.cells[23 * 80 + 0]);  // the new row 24
  EXPECT_FALSE(s.changes().any());
}

TEST(ScreenMode, ChangingModeClearsAndKeepingItDoesNot) {
  Screen s;
  s.Locate(5, 5);
  s.PrintText("kept", Ending::kNone);
  s.SetDisplayMode(DisplayMode::kText);
  EXPECT_EQ(TrimmedRow(s, 5), "    kept");
  s.SetDisplayMode(DisplayMode::kGraphics);
  EXPECT_EQ(TrimmedRow(s, 5), "");
  EXPECT_EQ(s.cursor_row(), 1);
  s.SetDisplayMode(DisplayMode::kText);
  EXPECT_EQ(s.foreground(), 7);
  EXPECT_EQ(s.background(), 0);
}

}  // namespace
}  // namespace qw
