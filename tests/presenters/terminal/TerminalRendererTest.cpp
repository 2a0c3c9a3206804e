#include "presenters/terminal/TerminalRenderer.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

#include "platform/CodePage437.h"
#include "platform/Picture.h"
#include "presenters/terminal/BlockFitter.h"
#include "presenters/terminal/SixelEncoder.h"
#include "presenters/terminal/VirtualTerminal.h"

namespace qw {
namespace {

using test::VirtualTerminal;

VirtualTerminal::Color Exact(int pc) {
  const Rgb& c = kPalette[static_cast<std::size_t>(pc)];
  return {false, c.r, c.g, c.b};
}

// One random change to the model, of the kinds the screens make.
void RandomChange(Screen& s, std::mt19937& rng, bool graphics_allowed) {
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  switch (pick(0, 11)) {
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
};

// What the frames leave on the terminal is what one full repaint of the final
// model leaves, for random runs of changes with frames at random points.
TEST(TerminalRendererTest, FramesOfChangesEndAsAFullRepaint) {
  const DiffCase cases[] = {
      {ColorDepth::kAnsi16, false, 25, 80},
      {ColorDepth::kTrueColor, false, 30, 100},
      {ColorDepth::kTrueColor, true, 25, 80},
      {ColorDepth::kAnsi16, true, 27, 90},
  };
  for (const DiffCase& dc : cases) {
    for (unsigned seed = 1; seed <= 25; ++seed) {
      std::mt19937 rng(seed);
      Screen screen;
      TerminalRenderer renderer(dc.colors, PageOutput::kBlocks);
      VirtualTerminal diffed(dc.term_rows, dc.term_cols);
      std::string frame;
      const int steps = std::uniform_int_distribution<int>(20, 300)(rng);
      for (int i = 0; i < steps; ++i) {
        RandomChange(screen, rng, dc.graphics);
        if (std::uniform_int_distribution<int>(0, 4)(rng) == 0) {
          frame.clear();
          renderer.Render(screen, frame);
          diffed.Feed(frame);
        }
      }
      frame.clear();
      renderer.Render(screen, frame);
      diffed.Feed(frame);

      TerminalRenderer fresh(dc.colors, PageOutput::kBlocks);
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

TEST(TerminalRendererTest, EchoOfATypedDigitIsShort) {
  Screen screen;
  screen.Locate(10, 5);
  screen.PrintText("? ", Ending::kNone);
  screen.SetCursorVisible(true);
  TerminalRenderer renderer(ColorDepth::kTrueColor);
  std::string frame;
  renderer.Render(screen, frame);
  for (char digit : std::string("1234")) {
    screen.PrintText(std::string(1, digit), Ending::kNone);
    frame.clear();
    renderer.Render(screen, frame);
    EXPECT_LE(frame.size(), 24u) << frame;
  }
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
  Screen screen = FramedPage();
  TerminalRenderer renderer(ColorDepth::kTrueColor, PageOutput::kBlocks);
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

TEST(BlockFitterTest, RuleTakesTheBlocksItCrosses) {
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
    const BlockCell b = FitBlock(s, 1, 1);
    EXPECT_EQ(b.fg, 15);
    EXPECT_EQ(b.bg, 1);
    EXPECT_EQ(b.ch, SextantChar(c.blocks)) << c.x1 << "," << c.y1;
  }
}

// Reads a sixel image back into colour numbers by its registers' colours.
Picture DecodeSixel(const std::string& data, int& width, int& height) {
  Picture out;
  width = height = 0;
  std::size_t i = data.find('q');
  std::array<Rgb, 256> reg{};
  int color = 0, x = 0, band = 0;
  auto number = [&]() {
    int n = 0;
    while (i < data.size() && std::isdigit(static_cast<unsigned char>(data[i]))) n = n * 10 + (data[i++] - '0');
    return n;
  };
  for (++i; i < data.size();) {
    const char ch = data[i];
    if (ch == '\x1b') break;
    if (ch == '"') {
      ++i;
      number(), ++i, number(), ++i;
      width = number(), ++i;
      height = number();
      out.assign(static_cast<std::size_t>(width * height), 255);
    } else if (ch == '#') {
      ++i;
      color = number();
      if (i < data.size() && data[i] == ';') {
        ++i;
        number(), ++i;
        const int r = number();
        ++i;
        const int g = number();
        ++i;
        const int b = number();
        reg[static_cast<std::size_t>(color)] = {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                                static_cast<std::uint8_t>(b)};
      }
    } else if (ch == '$') {
      x = 0, ++i;
    } else if (ch == '-') {
      x = 0, band += 6, ++i;
    } else {
      int repeat = 1;
      if (ch == '!') {
        ++i;
        repeat = number();
      }
      const int bits = data[i++] - '?';
      for (int k = 0; k < repeat; ++k, ++x)
        for (int dy = 0; dy < 6; ++dy)
          if ((bits >> dy) & 1) {
            if (x >= width || band + dy >= height) continue;
            out[static_cast<std::size_t>((band + dy) * width + x)] = static_cast<std::uint8_t>(color);
          }
    }
  }
  for (int c = 0; c < 16; ++c) {
    const Rgb want = kPalette[static_cast<std::size_t>(c)];
    const Rgb got = reg[static_cast<std::size_t>(c)];
    auto pct = [](int v) { return (v * 100 + 127) / 255; };
    EXPECT_EQ(got.r, pct(want.r));
    EXPECT_EQ(got.g, pct(want.g));
    EXPECT_EQ(got.b, pct(want.b));
  }
  return out;
}

TEST(SixelEncoderTest, ImageIsThePicturePixelForPixel) {
  Screen screen = FramedPage();
  Picture picture;
  RenderPicture(screen, picture);
  std::string sixel;
  AppendSixelImage(picture, sixel);
  int w = 0, h = 0;
  const Picture decoded = DecodeSixel(sixel, w, h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 350);
  EXPECT_TRUE(decoded == picture);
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
