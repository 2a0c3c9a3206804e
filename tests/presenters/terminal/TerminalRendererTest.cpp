#include "presenters/terminal/TerminalRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <string>

#include "platform/CodePage437.h"
#include "platform/Picture.h"
#include "presenters/terminal/BlockFitter.h"
#include "presenters/terminal/EscapeSequences.h"
#include "presenters/terminal/PixelTerminal.h"
#include "presenters/terminal/PlainPages.h"
#include "presenters/terminal/SixelEncoder.h"
#include "presenters/terminal/VirtualTerminal.h"

namespace qw {
namespace {

using test::VirtualTerminal;

VirtualTerminal::Color Exact(int pc) {
  const Rgb& c = kPalette[static_cast<std::size_t>(pc)];
  return {false, c.r, c.g, c.b};
}

// A whole number from lo to hi. Not std::uniform_int_distribution, whose
// draws differ from one standard library to another: the random runs below
// are then the same runs whichever library the tests are built with.
int Pick(std::mt19937& rng, int lo, int hi) {
  return lo + static_cast<int>(rng() % static_cast<std::uint32_t>(hi - lo + 1));
}

// One random change to the model, of the kinds the screens make.
void RandomChange(Screen& s, std::mt19937& rng, bool graphics_allowed) {
  auto pick = [&](int lo, int hi) { return Pick(rng, lo, hi); };
  switch (pick(0, 14)) {
    case 12:
      // Line input: a character echoed at the shown cursor, or rubbed out.
      s.SetCursorVisible(true);
      if (pick(0, 2) != 0 || s.cursor_col() == 1) {
        s.PrintText(std::string(1, static_cast<char>(pick(33, 126))), Ending::kNone);
      } else {
        const int row = s.cursor_row(), col = std::min(s.cursor_col(), 81) - 1;
        s.PlaceCursor(row, col);
        s.PrintText(" ", Ending::kNone);
        s.PlaceCursor(row, col);
      }
      break;
    case 13: {
      // A column answer: digits right to left, each ending its line.
      const int row = pick(1, 25), col = pick(4, 80);
      for (int k = 0; k < pick(1, 4); ++k) {
        s.Locate(row, col - k);
        s.PrintText(std::string(1, static_cast<char>('0' + pick(0, 9))), Ending::kLine);
      }
      break;
    }
    case 14:
      // Short hops of the cursor, which relative steps reach.
      s.Locate(std::clamp(s.cursor_row() + pick(-3, 3), 1, 25), std::clamp(s.cursor_col() + pick(-6, 6), 1, 80));
      s.PrintText(std::string(static_cast<std::size_t>(pick(1, 3)), static_cast<char>(pick(33, 126))), Ending::kNone);
      break;
    case 0: s.Locate(pick(1, 25), pick(1, 80)); break;
    case 1:
      if (s.mode() == DisplayMode::kText)
        s.SetColor(pick(0, 15), pick(0, 7));
      else
        s.SetColor(pick(0, 15), pick(0, 15));
      break;
    case 2:
      s.SetColor(7, 0);  // the start-up colours, shown as the terminal's defaults
      break;
    case 3:
    case 4: {
      std::string text;
      const int n = pick(1, 30);
      for (int i = 0; i < n; ++i) text += static_cast<char>(pick(0, 3) == 0 ? pick(1, 255) : pick(32, 126));
      s.PrintText(text, Ending::kNone);
      break;
    }
    case 5:
      s.PrintText("line", Ending::kLine);  // scrolls rows 1 to 24 from row 24 on
      break;
    case 6:
      s.Locate(pick(23, 25), pick(1, 80));
      s.PrintText(std::string(static_cast<std::size_t>(pick(1, 100)), static_cast<char>(pick(33, 126))), Ending::kLine);
      break;
    case 7: s.PrintNumber(pick(-999, 999), Ending::kZone); break;
    case 8: s.SetCursorVisible(pick(0, 1) == 1); break;
    case 9:
      if (pick(0, 8) == 0) s.ClearScreen();
      break;
    case 10:
      if (graphics_allowed && pick(0, 10) == 0)
        s.SetDisplayMode(s.mode() == DisplayMode::kText ? DisplayMode::kGraphics : DisplayMode::kText);
      break;
    case 11:
      if (s.mode() == DisplayMode::kGraphics) {
        s.SetColor(15);
        s.DrawLine(pick(0, 639), pick(0, 349), pick(0, 639), pick(0, 349),
                   pick(0, 1) ? LineKind::kBox : LineKind::kLine);
        if (pick(0, 3) == 0) s.PaintRegion(pick(0, 639), pick(0, 349), pick(1, 14), 15);
      }
      break;
  }
}

void ExpectSameCells(const VirtualTerminal& a, const VirtualTerminal& b, const std::string& what) {
  for (int r = 1; r <= a.rows(); ++r) {
    for (int c = 1; c <= a.cols(); ++c) {
      const auto x = a.At(r, c);
      const auto y = b.At(r, c);
      ASSERT_TRUE(x == y) << what << ": cell " << r << "," << c << " shows U+" << std::hex
                          << static_cast<unsigned>(x.ch) << " after the frames, U+" << static_cast<unsigned>(y.ch)
                          << " after a full repaint";
    }
  }
}

struct DiffCase {
  ColorDepth colors;
  bool graphics;
  int term_rows, term_cols;
  BlockSet blocks = BlockSet::kCommon;
};

// What the frames leave on the terminal is what one full repaint of the final
// model leaves, for random runs of changes with frames at random points.
TEST(TerminalRendererTest, FramesOfChangesEndAsAFullRepaint) {
  const DiffCase cases[] = {
      {ColorDepth::kAnsi16, false, 25, 80},
      {ColorDepth::kTrueColor, false, 30, 100},
      {ColorDepth::kTrueColor, true, 25, 80},
      {ColorDepth::kAnsi16, true, 27, 90},
      {ColorDepth::kTrueColor, true, 25, 80, BlockSet::kSextants},
  };
  for (const DiffCase& dc : cases) {
    for (unsigned seed = 1; seed <= 100; ++seed) {
      std::mt19937 rng(seed);
      Screen screen;
      TerminalRenderer renderer(dc.colors, PageOutput::kBlocks, dc.blocks);
      VirtualTerminal diffed(dc.term_rows, dc.term_cols);
      std::string frame;
      const int steps = Pick(rng, 20, 300);
      for (int i = 0; i < steps; ++i) {
        RandomChange(screen, rng, dc.graphics);
        if (Pick(rng, 0, 4) == 0) {
          frame.clear();
          renderer.Render(screen, frame);
          diffed.Feed(frame);
        }
      }
      frame.clear();
      renderer.Render(screen, frame);
      diffed.Feed(frame);

      TerminalRenderer fresh(dc.colors, PageOutput::kBlocks, dc.blocks);
      VirtualTerminal repainted(dc.term_rows, dc.term_cols);
      frame.clear();
      fresh.Render(screen, frame);
      repainted.Feed(frame);

      const std::string what = "seed " + std::to_string(seed) + (dc.graphics ? " with graphics" : "");
      ExpectSameCells(diffed, repainted, what);
      EXPECT_EQ(diffed.lines_scrolled_off(), 0) << what << ": the whole terminal scrolled";
      EXPECT_EQ(diffed.cursor_visible(), screen.cursor_visible()) << what;
      if (screen.cursor_visible()) {
        EXPECT_EQ(diffed.cursor_row(), screen.cursor_row()) << what;
        EXPECT_EQ(diffed.cursor_col(), std::min(screen.cursor_col(), 80)) << what;
      }
    }
  }
}

// In text mode the terminal shows the model's own characters and colours,
// 7 on 0 in the terminal's defaults, and nothing outside the grid.
TEST(TerminalRendererTest, TextShowsTheModelCells) {
  Screen screen;
  screen.Locate(1, 1);
  screen.PrintText("\xc9\xcd\xbb plain", Ending::kNone);
  screen.SetColor(14, 1);
  screen.Locate(12, 30);
  screen.PrintText("\x01 yellow on blue \xb3", Ending::kNone);
  screen.SetColor(0, 7);
  screen.Locate(25, 75);
  screen.PrintText("END!!", Ending::kNone);  // the last cell of row 25: no scroll
  TerminalRenderer renderer(ColorDepth::kTrueColor);
  VirtualTerminal vt(27, 82);
  std::string frame;
  renderer.Render(screen, frame);
  vt.Feed(frame);
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      const Cell& want = screen.cell(r, c);
      const auto got = vt.At(r, c);
      ASSERT_EQ(got.ch, Cp437ToUnicode(want.ch) == 0 ? U' ' : Cp437ToUnicode(want.ch)) << r << "," << c;
      if (want.fg == 7 && want.bg == 0) {
        EXPECT_TRUE(got.fg.is_default && got.bg.is_default) << r << "," << c;
      } else {
        EXPECT_TRUE(got.fg == Exact(want.fg)) << r << "," << c;
        EXPECT_TRUE(got.bg == Exact(want.bg)) << r << "," << c;
      }
    }
  }
  for (int c = 1; c <= 82; ++c) EXPECT_EQ(vt.At(26, c).ch, U' ');
  EXPECT_EQ(vt.At(10, 81).ch, U' ');
  EXPECT_EQ(vt.lines_scrolled_off(), 0);
}

TEST(TerminalRendererTest, AnsiColoursMapFromPcNumbers) {
  // PC 1 blue is ANSI 4, 4 red ANSI 1, 6 brown ANSI 3; bright ones 90 and up.
  const struct {
    int fg, bg;
    const char* sgr;
  } cases[] = {
      {1, 4, "\x1b[34;41m"},  {4, 1, "\x1b[31;44m"},  {6, 3, "\x1b[33;46m"}, {9, 0, "\x1b[94;40m"},
      {12, 2, "\x1b[91;42m"}, {14, 5, "\x1b[93;45m"}, {7, 1, "\x1b[37;44m"}, {0, 7, "\x1b[30;47m"},
  };
  for (const auto& c : cases) {
    Screen screen;
    screen.SetColor(c.fg, c.bg);
    screen.PrintText("x", Ending::kNone);
    TerminalRenderer renderer(ColorDepth::kAnsi16);
    std::string frame;
    renderer.Render(screen, frame);
    EXPECT_NE(frame.find(std::string(c.sgr) + "x"), std::string::npos) << c.fg << " on " << c.bg;
  }
}

TEST(TerminalRendererTest, ScrollMovesTheTerminalInsteadOfRepainting) {
  Screen screen;
  for (int r = 1; r <= 24; ++r) {
    screen.Locate(r, 1);
    screen.PrintText("row " + std::to_string(r) + std::string(60, '='), Ending::kNone);
  }
  screen.Locate(25, 1);
  screen.PrintText("status line", Ending::kNone);
  TerminalRenderer renderer(ColorDepth::kAnsi16);
  VirtualTerminal vt(25, 80);
  std::string frame;
  renderer.Render(screen, frame);
  vt.Feed(frame);

  screen.Locate(24, 1);
  screen.PrintText("", Ending::kLine);
  screen.PrintText("new", Ending::kNone);
  frame.clear();
  renderer.Render(screen, frame);
  vt.Feed(frame);
  EXPECT_LT(frame.size(), 40u) << "a scroll should not repaint the rows";
  EXPECT_EQ(vt.At(1, 5).ch, U'2');
  EXPECT_EQ(vt.At(24, 1).ch, U'n');
  EXPECT_EQ(vt.At(25, 1).ch, U's');
  EXPECT_EQ(vt.lines_scrolled_off(), 0);
}

TEST(TerminalRendererTest, SmallTerminalShowsANoticeThenTheScreenAgain) {
  Screen screen;
  screen.Locate(5, 5);
  screen.PrintText("hello", Ending::kNone);
  TerminalRenderer renderer;
  renderer.SetTerminalSize(20, 70);
  VirtualTerminal small(20, 70);
  std::string frame;
  renderer.Render(screen, frame);
  small.Feed(frame);
  EXPECT_EQ(small.At(1, 1).ch, U'q');
  EXPECT_EQ(small.At(5, 5).ch, U' ');
  EXPECT_EQ(small.At(2, 1).ch, U' ');  // one line

  renderer.SetTerminalSize(25, 80);
  VirtualTerminal big(25, 80);
  big.Feed(frame);
  frame.clear();
  renderer.Render(screen, frame);
  big.Feed(frame);
  EXPECT_EQ(big.At(5, 5).ch, U'h');
  EXPECT_EQ(big.At(1, 1).ch, U' ');
}

// The characters a terminal cell shows colour in: a blank only its
// background, a full block only its foreground, any other both.
std::set<int> ShownColors(const VirtualTerminal::CellView& cell) {
  auto index = [](const VirtualTerminal::Color& c) {
    for (int i = 0; i < 16; ++i)
      if (c == Exact(i)) return i;
    return -1;
  };
  if (cell.ch == U' ') return {index(cell.bg)};
  if (cell.ch == U'\u2588') return {index(cell.fg)};
  return {index(cell.fg), index(cell.bg)};
}

// A framed screen: boxes, a filled box with its shadow, a rule between two
// fills, and text printed on the page.
Screen FramedPage() {
  Screen s;
  s.SetDisplayMode(DisplayMode::kGraphics);
  s.SetColor(15, 0);
  s.DrawLine(20, 10, 619, 339, LineKind::kBox);
  s.DrawLine(100, 50, 540, 120, LineKind::kBox);
  s.PaintRegion(300, 80, 1, 15);
  s.DrawLine(108, 124, 548, 128, LineKind::kBox);
  s.PaintRegion(300, 126, 8, 15);
  s.DrawLine(100, 160, 540, 300, LineKind::kBox);
  s.PaintRegion(300, 200, 4, 15);
  s.DrawLine(100, 230, 540, 230, LineKind::kLine);
  s.PaintRegion(300, 260, 2, 15);
  s.DrawLine(320, 160, 320, 300, LineKind::kLine);
  s.Locate(6, 30);
  s.PrintText("FRAMED TEXT", Ending::kNone);
  return s;
}

TEST(TerminalRendererTest, BlocksKeepOnePixelRules) {
  for (const BlockSet set : {BlockSet::kCommon, BlockSet::kSextants}) {
    SCOPED_TRACE(set == BlockSet::kCommon ? "common characters" : "sextants");
    Screen screen = FramedPage();
    TerminalRenderer renderer(ColorDepth::kTrueColor, PageOutput::kBlocks, set);
    VirtualTerminal vt(25, 80);
    std::string frame;
    renderer.Render(screen, frame);
    vt.Feed(frame);
    for (int r = 1; r <= 25; ++r) {
      for (int c = 1; c <= 80; ++c) {
        std::set<int> present;
        for (int y = (r - 1) * 14; y < r * 14; ++y)
          for (int x = (c - 1) * 8; x < c * 8; ++x) present.insert(screen.ShownPixelColor(x, y));
        const std::set<int> shown = ShownColors(vt.At(r, c));
        if (screen.cell(r, c).printed) continue;
        for (int color : shown)
          EXPECT_TRUE(present.count(color)) << r << "," << c << " shows a colour not in the cell: " << color;
        EXPECT_EQ(shown.count(15) == 1, present.count(15) == 1) << r << "," << c << ": the rule";
      }
    }
    EXPECT_EQ(vt.At(6, 30).ch, U'F');
    EXPECT_TRUE(vt.At(6, 30).fg == Exact(15));
  }
}

TEST(BlockFitterTest, WithSextantsARuleTakesTheBlocksItCrosses) {
  const struct {
    int x1, y1, x2, y2;
    unsigned blocks;
  } cases[] = {
      {0, 0, 7, 0, 0b000011},    // top pixel row: the top blocks
      {0, 13, 7, 13, 0b110000},  // bottom pixel row
      {0, 7, 7, 7, 0b001100},    // middle
      {0, 0, 0, 13, 0b010101},   // left pixel column
      {4, 0, 4, 13, 0b101010},   // right half's first column
  };
  for (const auto& c : cases) {
    Screen s;
    s.SetDisplayMode(DisplayMode::kGraphics);
    s.SetColor(15, 1);
    s.PaintRegion(4, 4, 1, 15);  // the whole page blue
    s.DrawLine(c.x1, c.y1, c.x2, c.y2, LineKind::kLine);
    const BlockCell b = FitBlock(s, 1, 1, BlockSet::kSextants);
    EXPECT_EQ(b.fg, 15);
    EXPECT_EQ(b.bg, 1);
    EXPECT_EQ(b.ch, SextantChar(c.blocks)) << c.x1 << "," << c.y1;
  }
}

// In the characters every common font has, a rule is the box-drawing
// character of the sides it runs on across, wherever it lies in the cell;
// areas are half blocks. Cell (2,2): pixels 8-15 across, 14-27 down.
TEST(BlockFitterTest, WithCommonCharactersARuleIsBoxDrawingAndAreasAreHalves) {
  const struct {
    const char* what;
    void (*draw)(Screen&);
    char32_t ch;
    std::uint8_t fg;
  } cases[] = {
      {"a rule along the top pixel row", [](Screen& s) { s.DrawLine(0, 14, 639, 14, LineKind::kLine); }, U'─', 15},
      {"a rule along the bottom pixel row", [](Screen& s) { s.DrawLine(0, 27, 639, 27, LineKind::kLine); }, U'─', 15},
      {"a rule down the left pixel column", [](Screen& s) { s.DrawLine(8, 0, 8, 349, LineKind::kLine); }, U'│', 15},
      {"a rule two pixels thick on the right edge, running along it",
       [](Screen& s) {
         s.DrawLine(15, 0, 15, 349, LineKind::kLine);
         s.DrawLine(16, 0, 16, 349, LineKind::kLine);
       },
       U'│', 15},
      {"a box's top-left corner", [](Screen& s) { s.DrawLine(8, 14, 100, 100, LineKind::kBox); }, U'┌', 15},
      {"a box's bottom-right corner", [](Screen& s) { s.DrawLine(0, 0, 15, 27, LineKind::kBox); }, U'┘', 15},
      {"two rules crossing",
       [](Screen& s) {
         s.DrawLine(0, 20, 639, 20, LineKind::kLine);
         s.DrawLine(11, 0, 11, 349, LineKind::kLine);
       },
       U'┼', 15},
      {"a rule going down from one across",
       [](Screen& s) {
         s.DrawLine(0, 20, 639, 20, LineKind::kLine);
         s.DrawLine(11, 20, 11, 349, LineKind::kLine);
       },
       U'┬', 15},
      {"a short rule that runs on nowhere, in the top half",
       [](Screen& s) { s.DrawLine(9, 16, 14, 16, LineKind::kLine); }, U'▀', 15},
      {"the lower half in another colour",
       [](Screen& s) {
         s.SetColor(4);
         for (int y = 21; y < 350; ++y) s.DrawLine(0, y, 639, y, LineKind::kLine);
       },
       U'▄', 4},
      {"three of the left four columns in another colour",
       [](Screen& s) {
         s.SetColor(4);
         for (int x = 0; x <= 10; ++x) s.DrawLine(x, 0, x, 349, LineKind::kLine);
       },
       U'▌', 4},
      {"an area of a third of the top half",
       [](Screen& s) {
         s.SetColor(4);
         for (int y = 0; y <= 16; ++y) s.DrawLine(0, y, 639, y, LineKind::kLine);
       },
       U' ', 1},
  };
  for (const auto& c : cases) {
    Screen s;
    s.SetDisplayMode(DisplayMode::kGraphics);
    s.SetColor(15, 1);
    c.draw(s);
    const BlockCell b = FitBlock(s, 2, 2, BlockSet::kCommon);
    EXPECT_EQ(b.ch, c.ch) << c.what;
    EXPECT_EQ(b.fg, c.fg) << c.what;
    EXPECT_EQ(b.bg, 1) << c.what;
  }
}

// What a pixel terminal is to show: the picture, and the line-input cursor
// as an underline over the two bottom pixel rows of its cell, in the
// foreground colour.
Picture ExpectedPage(const Screen& screen) {
  Picture picture;
  RenderPicture(screen, picture);
  if (screen.cursor_visible()) {
    const int x0 = (std::min(screen.cursor_col(), 80) - 1) * 8;
    const int y0 = (screen.cursor_row() - 1) * 14;
    for (int y = y0 + 12; y < y0 + 14; ++y)
      for (int x = x0; x < x0 + 8; ++x)
        picture[static_cast<std::size_t>(y * 640 + x)] = static_cast<std::uint8_t>(screen.foreground());
  }
  return picture;
}

// The first pixel where the terminal's picture is not the expected one.
std::string FirstDifference(const Picture& shown, const Picture& want) {
  for (std::size_t i = 0; i < want.size(); ++i) {
    if (shown[i] != want[i])
      return "pixel " + std::to_string(i % 640) + "," + std::to_string(i / 640) + " shows " + std::to_string(shown[i]) +
             ", not " + std::to_string(want[i]);
  }
  return "";
}

TEST(SixelEncoderTest, ImageIsThePicturePixelForPixel) {
  Screen screen = FramedPage();
  ScreenChanges::Cells all;
  all.set();
  std::string sixel;
  AppendSixelCells(screen, PageCursor{}, all, sixel);
  test::PixelTerminal terminal;
  terminal.Feed(sixel);
  EXPECT_EQ(terminal.errors(), "");
  Picture picture;
  RenderPicture(screen, picture);
  EXPECT_EQ(FirstDifference(terminal.canvas(), picture), "");
}

TEST(SixelEncoderTest, OnlyTheBandsOfTheGivenCellsAreSent) {
  Screen screen = FramedPage();
  ScreenChanges::Cells cells;
  cells.set(11 * 80 + 39);  // cell 12,40: pixel rows 154 to 167, bands 25 to 27
  std::string sixel;
  AppendSixelCells(screen, PageCursor{}, cells, sixel);
  test::PixelTerminal terminal;
  terminal.Feed(sixel);
  EXPECT_EQ(terminal.errors(), "");
  Picture picture;
  RenderPicture(screen, picture);
  for (int y = 0; y < 350; ++y) {
    for (int x = 0; x < 640; ++x) {
      const bool inside = y >= 154 && y < 168 && x >= 312 && x < 320;
      const std::uint8_t shown = terminal.canvas()[static_cast<std::size_t>(y * 640 + x)];
      ASSERT_EQ(shown, inside ? picture[static_cast<std::size_t>(y * 640 + x)] : test::PixelTerminal::kNothing)
          << x << "," << y;
    }
  }
  EXPECT_EQ(std::count(sixel.begin(), sixel.end(), '-'), 27);
}

// Frames of random changes on a page shown in pixels leave the terminal
// showing the page, cursor and all, as one full repaint does.
TEST(TerminalRendererTest, PixelFramesOfChangesEndAsTheWholePage) {
  for (PageOutput output : {PageOutput::kSixel, PageOutput::kKitty}) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
      std::mt19937 rng(seed);
      Screen screen;
      screen.SetDisplayMode(DisplayMode::kGraphics);
      TerminalRenderer renderer(ColorDepth::kTrueColor, output);
      test::PixelTerminal terminal;
      std::string frame;
      const int steps = Pick(rng, 20, 150);
      for (int i = 0; i < steps; ++i) {
        RandomChange(screen, rng, true);
        if (i + 10 > steps && screen.mode() != DisplayMode::kGraphics) screen.SetDisplayMode(DisplayMode::kGraphics);
        if (Pick(rng, 0, 2) == 0) {
          frame.clear();
          renderer.Render(screen, frame);
          if (screen.mode() == DisplayMode::kGraphics) terminal.Feed(frame);
        }
      }
      screen.SetDisplayMode(DisplayMode::kGraphics);
      RandomChange(screen, rng, false);
      frame.clear();
      renderer.Render(screen, frame);
      terminal.Feed(frame);
      const std::string what =
          std::string(output == PageOutput::kSixel ? "sixel" : "kitty") + " seed " + std::to_string(seed);
      EXPECT_EQ(terminal.errors(), "") << what;
      EXPECT_EQ(FirstDifference(terminal.canvas(), ExpectedPage(screen)), "") << what;
    }
  }
}

// The first kitty picture of a page whose text rows are partly blank: the
// ready page in the background colour, each run of the other rows (the
// cursor's among them) replaced in place, then the page shown; a page drawn
// on in every row goes as one PNG.
TEST(TerminalRendererTest, AKittyPageStartsFromThePlainPageInItsBackground) {
  const struct {
    const char* what;
    std::set<int> drawn;  // the text rows written on
    int background;
    int cursor_row;  // 0: no cursor
    std::size_t changes;
  } cases[] = {
      {"a box in the middle", {5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, 1, 0, 1},
      {"rows apart, the cursor on a blank one", {1, 3, 25}, 4, 10, 4},
      {"the cursor next to a drawn row", {9}, 0, 10, 1},
      {"nothing drawn", {}, 2, 0, 0},
  };
  for (const auto& c : cases) {
    Screen screen;
    screen.SetDisplayMode(DisplayMode::kGraphics);
    screen.SetColor(14, c.background);
    for (const int row : c.drawn) {
      screen.Locate(row, 1 + row);
      screen.PrintText("#", Ending::kNone);
    }
    if (c.cursor_row > 0) {
      screen.Locate(c.cursor_row, 30);
      screen.SetCursorVisible(true);
    }
    TerminalRenderer renderer(ColorDepth::kTrueColor, PageOutput::kKitty);
    std::string frame;
    renderer.Render(screen, frame);
    test::PixelTerminal terminal;
    terminal.Feed(frame);
    EXPECT_EQ(terminal.errors(), "") << c.what;
    EXPECT_EQ(FirstDifference(terminal.canvas(), ExpectedPage(screen)), "") << c.what;
    auto count = [&](const std::string& text) {
      std::size_t n = 0;
      for (std::size_t at = frame.find(text); at != std::string::npos; at = frame.find(text, at + 1)) ++n;
      return n;
    };
    EXPECT_EQ(count("a=t,"), 1u) << c.what;
    EXPECT_EQ(count("a=f,"), c.changes) << c.what;
    EXPECT_EQ(count("a=p,"), 1u) << c.what;
  }

  Screen full = FramedPage();
  for (int row = 1; row <= 25; ++row) {
    full.Locate(row, 40);
    full.PrintText("+", Ending::kNone);
  }
  TerminalRenderer renderer(ColorDepth::kTrueColor, PageOutput::kKitty);
  std::string frame;
  renderer.Render(full, frame);
  test::PixelTerminal terminal;
  terminal.Feed(frame);
  EXPECT_EQ(terminal.errors(), "");
  EXPECT_EQ(FirstDifference(terminal.canvas(), ExpectedPage(full)), "");
  EXPECT_NE(frame.find("a=T,f=100"), std::string::npos);
  EXPECT_EQ(frame.find("a=f,"), std::string::npos);
}

// A change of many rows in a kitty picture (the results grid drawn at once,
// most of a page redrawn): kitty 0.26 needs every edit's data in one chunk,
// and the change costs no more than the page sent anew.
TEST(TerminalRendererTest, ALargeKittyChangeGoesInEditsOfOneChunkOrAsThePageAnew) {
  // A page of diagonals in every row, which deflates poorly.
  const auto lines = [](Screen& s, int color) {
    s.SetColor(color);
    for (int y = 2; y < 336; y += 3) s.DrawLine(0, y, 639, 335 - y, LineKind::kLine);
  };
  const struct {
    const char* what;
    void (*change)(Screen&);
  } cases[] = {
      {"a grid of rules and numbers over 6 rows",
       [](Screen& s) {
         s.SetColor(15);
         s.DrawLine(50, 62, 580, 146, LineKind::kBox);
         for (int x = 190; x < 580; x += 100) s.DrawLine(x, 62, x, 146, LineKind::kLine);
         for (int row = 6; row <= 10; row += 2) {
           s.Locate(row, 8);
           s.PrintText("MULTIPLICATION     1     2     3     4", Ending::kNone);
         }
       }},
      {"every row redrawn but the last", [](Screen& s) { s.SetColor(12), s.DrawLine(0, 0, 639, 335, LineKind::kBox); }},
  };
  for (const auto& c : cases) {
    Screen screen;
    screen.SetDisplayMode(DisplayMode::kGraphics);
    screen.SetColor(14, 1);
    lines(screen, 14);
    TerminalRenderer renderer(ColorDepth::kTrueColor, PageOutput::kKitty);
    test::PixelTerminal terminal;
    std::string frame;
    renderer.Render(screen, frame);
    terminal.Feed(frame);
    c.change(screen);
    frame.clear();
    renderer.Render(screen, frame);
    terminal.Feed(frame);
    EXPECT_EQ(terminal.errors(), "") << c.what;
    EXPECT_EQ(FirstDifference(terminal.canvas(), ExpectedPage(screen)), "") << c.what;

    // The page anew: the old picture deleted, and the frame of a repaint.
    TerminalRenderer fresh(ColorDepth::kTrueColor, PageOutput::kKitty);
    std::string anew(esc::kKittyDelete);
    fresh.Render(screen, anew);
    EXPECT_LE(frame.size(), anew.size()) << c.what;
  }
}

// The ready pages are the page in each colour.
TEST(KittyEncoderTest, ThePlainPagesAreThePageInEachColour) {
  for (int color = 0; color < 16; ++color) {
    const auto image = test::DecodePng(PlainPagePng(color));
    ASSERT_TRUE(image) << color;
    ASSERT_EQ(image->width, 640u);
    ASSERT_EQ(image->height, 350u);
    const Rgb& want = kPalette[static_cast<std::size_t>(color)];
    for (std::size_t i = 0; i < image->pixels.size(); i += 3)
      ASSERT_TRUE(image->pixels[i] == want.r && image->pixels[i + 1] == want.g && image->pixels[i + 2] == want.b)
          << "colour " << color << ", pixel " << i / 3;
  }
}

// Line input on a page shown in pixels: the terminal's own cursor stays
// hidden (its cells do not line up with the page's), and the page shows the
// underline cursor in the cell where the next character goes, until the
// line is entered.
TEST(TerminalRendererTest, ThePixelPageShowsTheLineInputCursor) {
  for (PageOutput output : {PageOutput::kSixel, PageOutput::kKitty}) {
    Screen screen;
    screen.SetDisplayMode(DisplayMode::kGraphics);
    screen.SetColor(14, 1);
    screen.Locate(5, 10);
    screen.PrintText("? ", Ending::kNone);
    TerminalRenderer renderer(ColorDepth::kTrueColor, output);
    test::PixelTerminal pixels;
    VirtualTerminal vt(25, 80);
    std::string frame;
    auto show = [&] {
      frame.clear();
      renderer.Render(screen, frame);
      pixels.Feed(frame);
      vt.Feed(frame);
    };
    auto underline = [&](int row, int col) {
      int lit = 0;
      for (int y = row * 14 - 2; y < row * 14; ++y)
        for (int x = (col - 1) * 8; x < col * 8; ++x)
          lit += pixels.canvas()[static_cast<std::size_t>(y * 640 + x)] == 14;
      return lit;
    };
    show();
    EXPECT_EQ(underline(5, 12), 0);
    screen.SetCursorVisible(true);
    show();
    EXPECT_EQ(underline(5, 12), 16) << "the two bottom pixel rows of the cell";
    screen.PrintText("7", Ending::kNone);
    show();
    EXPECT_EQ(underline(5, 12), 0) << "the digit's cell, without the cursor";
    EXPECT_EQ(underline(5, 13), 16);
    screen.SetCursorVisible(false);
    show();
    EXPECT_EQ(underline(5, 13), 0);
    EXPECT_FALSE(vt.cursor_visible());
    EXPECT_EQ(pixels.errors(), "");
  }
}

// What a typed key costs on the terminal, frame by frame, after the first
// one of its kind.
TEST(TerminalRendererTest, ATypedKeyCostsAFewBytes) {
  enum class Kind { kLineInput, kRubOut, kColumn };
  const struct {
    const char* what;
    bool graphics;
    PageOutput output;
    Kind kind;
    std::size_t most_bytes;
    BlockSet blocks = BlockSet::kSextants;
    // Row 12 of the page: the line typed over a box's top edge. Drawn in box
    // drawing, the rule is cut where it is typed over, and the cell beside
    // the first digits changes with it.
    bool over_a_rule = true;
  } cases[] = {
      {"line input", false, PageOutput::kBlocks, Kind::kLineInput, 1},
      {"rub-out", false, PageOutput::kBlocks, Kind::kRubOut, 3},
      {"column answer", false, PageOutput::kBlocks, Kind::kColumn, 3},
      {"line input on the page as sextants", true, PageOutput::kBlocks, Kind::kLineInput, 1},
      {"column answer on the page as sextants", true, PageOutput::kBlocks, Kind::kColumn, 3},
      {"line input on the page as common blocks", true, PageOutput::kBlocks, Kind::kLineInput, 1, BlockSet::kCommon,
       false},
      {"column answer on the page as common blocks", true, PageOutput::kBlocks, Kind::kColumn, 3, BlockSet::kCommon},
      {"line input in sixel", true, PageOutput::kSixel, Kind::kLineInput, 256},
      {"rub-out in sixel", true, PageOutput::kSixel, Kind::kRubOut, 256},
      {"column answer in sixel", true, PageOutput::kSixel, Kind::kColumn, 256},
      {"line input in kitty", true, PageOutput::kKitty, Kind::kLineInput, 256},
      {"rub-out in kitty", true, PageOutput::kKitty, Kind::kRubOut, 256},
      {"column answer in kitty", true, PageOutput::kKitty, Kind::kColumn, 256},
  };
  for (const auto& c : cases) {
    for (int row : {12, 24}) {
      if (row == 12 && !c.over_a_rule) continue;
      Screen screen = c.graphics ? FramedPage() : Screen();
      if (c.graphics) {
        screen.SetColor(14);
      } else {
        screen.SetColor(14, 1);
      }
      screen.Locate(row, 1);
      screen.PrintText(" HOW MANY PROBLEMS DO YOU WANT TO DO? ", Ending::kNone);
      if (c.kind != Kind::kColumn) screen.SetCursorVisible(true);
      TerminalRenderer renderer(ColorDepth::kTrueColor, c.output, c.blocks);
      test::PixelTerminal terminal;
      std::string frame;
      renderer.Render(screen, frame);
      terminal.Feed(frame);
      const std::string digits = "1234567";
      for (std::size_t k = 0; k < digits.size(); ++k) {
        const std::string key(1, digits[k]);
        switch (c.kind) {
          case Kind::kLineInput: screen.PrintText(key, Ending::kNone); break;
          case Kind::kRubOut:
            if (k % 2 == 0) {
              screen.PrintText(key, Ending::kNone);
            } else {
              const int r = screen.cursor_row(), col = screen.cursor_col() - 1;
              screen.PlaceCursor(r, col);
              screen.PrintText(" ", Ending::kNone);
              screen.PlaceCursor(r, col);
            }
            break;
          case Kind::kColumn:
            screen.Locate(row - 1, 44 - static_cast<int>(k % 3));  // the line end scrolls nothing
            screen.PrintText(key, Ending::kLine);
            break;
        }
        frame.clear();
        renderer.Render(screen, frame);
        terminal.Feed(frame);
        const bool first = k == 0 || (c.kind == Kind::kColumn && k % 3 == 0);
        if (!first) {
          EXPECT_LE(frame.size(), c.most_bytes) << c.what << " on row " << row << ", key " << k;
        }
      }
      if (c.graphics && c.output != PageOutput::kBlocks) {
        EXPECT_EQ(terminal.errors(), "") << c.what;
        EXPECT_EQ(FirstDifference(terminal.canvas(), ExpectedPage(screen)), "") << c.what << " on row " << row;
      }
    }
  }
}

}  // namespace
}  // namespace qw

namespace qw {
namespace {

// After a stop the shell has shown the cursor and written its own lines: the
// repaint must put back the screen and hide the cursor again.
TEST(TerminalRendererTest, RepaintAfterInvalidateTakesNothingForGranted) {
  Screen screen;
  screen.Locate(3, 3);
  screen.PrintText("kept", Ending::kNone);
  TerminalRenderer renderer(ColorDepth::kTrueColor);
  VirtualTerminal vt(25, 80);
  std::string frame;
  renderer.Render(screen, frame);
  vt.Feed(frame);
  ASSERT_FALSE(vt.cursor_visible());
  vt.Feed("\x1b[?25h\x1b[31m\x1b[3;1Hshell prompt$ ");
  renderer.Invalidate();
  frame.clear();
  renderer.Render(screen, frame);
  vt.Feed(frame);
  EXPECT_FALSE(vt.cursor_visible());
  EXPECT_EQ(vt.At(3, 1).ch, U' ');
  EXPECT_EQ(vt.At(3, 3).ch, U'k');
  EXPECT_TRUE(vt.At(3, 3).fg.is_default);
}

}  // namespace
}  // namespace qw
