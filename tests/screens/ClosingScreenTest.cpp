#include "screens/ClosingScreen.h"

#include <gtest/gtest.h>

#include <string>

#include "control/AdapterCodes.h"
#include "screens/NoticeLine.h"
#include "support/Golden.h"
#include "support/Harness.h"

namespace qw {
namespace {

using test::Harness;
using test::MatchesGolden;
using test::MatchesGoldenText;

void UseGraphics(Program& p) {
  p.screen.SetDisplayMode(DisplayMode::kGraphics);
  p.screen.SetColor(15, 1);
  p.adapter_code = kEgaVga;
}

// The empty-file flavour, Monochrome and CGA all get the same text frame;
// only the colours of the display set-up differ.
class ClosingTextFrame : public ::testing::TestWithParam<int> {};

TEST_P(ClosingTextFrame, ThreeStagesThenTheEndWithoutAKey) {
  Harness h("x");
  Program& p = *h.program;
  p.adapter_code = static_cast<float>(GetParam());
  if (GetParam() == 2) p.screen.SetColor(1, 2);
  const RunResult result = h.Run({StepId::kShowClosingScreen});
  EXPECT_EQ(result.status, ExitStatus::kOk);
  EXPECT_EQ(h.presenter->keys_left(), 1u);  // no key is read
  ASSERT_EQ(h.seen.size(), 4u);             // three pauses and the end
  EXPECT_TRUE(MatchesGoldenText(h.seen[0], "closing/thanks"));
  EXPECT_TRUE(MatchesGoldenText(h.seen[1], "closing/title-text"));
  EXPECT_TRUE(MatchesGoldenText(h.seen[2], "closing/text"));
  EXPECT_EQ(h.seen[3], h.seen[2]);  // the last screen stays visible
  EXPECT_EQ(p.screen.cell(12, 24).fg, p.screen.foreground());
  EXPECT_EQ(p.screen.cell(12, 24).bg, p.screen.background());
}

INSTANTIATE_TEST_SUITE_P(Flavours, ClosingTextFrame, ::testing::Values(0, 1, 2));

TEST(ClosingGraphicsFrame, MatchesSnapshot) {
  Harness h;
  Program& p = *h.program;
  UseGraphics(p);
  EXPECT_EQ(ShowClosingScreen(p).step, StepId::kEndProgram);
  ASSERT_EQ(h.seen.size(), 3u);
  // The thank-you line alone, the same characters as the text form.
  EXPECT_TRUE(MatchesGoldenText(h.seen[0], "closing/thanks"));
  EXPECT_TRUE(MatchesGolden(p.screen, "closing/graphics"));
}

bool InRect(int x, int y, int x1, int y1, int x2, int y2) { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }

TEST(ClosingGraphicsFrame, TextStandsOnTheBackgroundInsideABrownBand) {
  Harness h;
  Program& p = *h.program;
  UseGraphics(p);
  ShowClosingScreen(p);
  int outline = 0, band = 0, inside = 0;
  for (int y = 150; y <= 212; ++y) {
    for (int x = 183; x <= 450; ++x) {
      const bool on_outer = (x == 183 || x == 450 || y == 150 || y == 212);
      const bool on_inner = InRect(x, y, 193, 160, 440, 202) && (x == 193 || x == 440 || y == 160 || y == 202);
      const int v = p.screen.pixel(x, y);
      if (on_outer || on_inner) {
        outline += v != 15;
      } else if (!InRect(x, y, 193, 160, 440, 202)) {
        band += v != 6;
      } else {
        inside += v != 0 && v != 15;  // background, or a glyph of the title or notice
      }
    }
  }
  EXPECT_EQ(outline, 0);
  EXPECT_EQ(band, 0);
  EXPECT_EQ(inside, 0);
  EXPECT_EQ(p.screen.ShownPixelColor(300, 165), 1);  // the blue background shows inside
  EXPECT_EQ(p.screen.ShownPixelColor(300, 140), 1);  // and outside the frame
  EXPECT_EQ(p.screen.ShownPixelColor(188, 180), 6);

  // The title and the notice line are printed after the frame; the whole
  // outline check above shows that neither reaches the inner edge at x 440.
  const int notice_cols = static_cast<int>(kNoticeLine.size());
  EXPECT_EQ(p.screen.cell(13, 26).ch, '>');
  EXPECT_EQ(p.screen.cell(14, 26 + notice_cols - 1).ch, static_cast<std::uint8_t>(kNoticeLine.back()));
  // Some glyph pixels of both lines are there (the text is not painted over).
  int lit13 = 0, lit14 = 0;
  for (int x = 200; x < 440; ++x) {
    for (int y = 168; y <= 181; ++y) lit13 += p.screen.pixel(x, y) == 15;
    for (int y = 182; y <= 195; ++y) lit14 += p.screen.pixel(x, y) == 15;
  }
  EXPECT_GT(lit13, 0);
  EXPECT_GT(lit14, 0);
}

TEST(ClosingGraphicsFrame, RunEndsByItselfInTextMode) {
  Harness h("q");
  UseGraphics(*h.program);
  const RunResult result = h.Run({StepId::kShowClosingScreen});
  EXPECT_EQ(result.status, ExitStatus::kOk);
  EXPECT_EQ(h.presenter->keys_left(), 1u);
  EXPECT_EQ(h.program->screen.mode(), DisplayMode::kText);
  EXPECT_EQ(ScreenText(h.program->screen), h.seen.back());
}

}  // namespace
}  // namespace qw
