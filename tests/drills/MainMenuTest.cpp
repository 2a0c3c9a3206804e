/*
 * Feeds scripted keys to the menu through a Harness and checks what is drawn, which step each key
 * leads to, and how the graphics frame comes and goes. ShowMainMenu and DrawMenuFrame both read
 * keys until one from 1 to 5 arrives and return a Next, so a script needs one such key per call.
 * Text checks read cells and rows, while frame checks switch to graphics first and read pixels.
 */
#include "drills/MainMenu.h"

#include <gtest/gtest.h>

#include <string>

#include "control/AdapterCodes.h"
#include "drills/ProblemSet.h"
#include "support/Golden.h"
#include "support/Harness.h"

namespace qw {
namespace {

using test::Harness;

void UseGraphics(Program& p) {
  p.screen.SetDisplayMode(DisplayMode::kGraphics);
  p.screen.SetColor(15, 1);
  p.adapter_code = kEgaVga;
}

TEST(ShowMainMenu, TextMenuOnACleanScreen) {
  Harness h("5");
  // Leftover text makes the golden comparison fail if the menu does not clear the screen first.
  h.program->PrintText("left over from the screen before", Ending::kLine);
  const Next next = ShowMainMenu(*h.program);
  EXPECT_EQ(next.step, StepId::kShowResultsTable);
  EXPECT_TRUE(test::MatchesGolden(h.program->screen, "drills/menu_text", false));
  EXPECT_EQ(h.program->screen.cursor_row(), 16);
  EXPECT_EQ(h.program->screen.cursor_col(), 1);
}

TEST(DrawMainMenu, TheBlanksOfRow15ArePrintedInTheCurrentColours) {
  Harness h("5");
  Program& p = *h.program;
  p.Locate(15, 1);
  // The marks fill columns 1 to 24 and the X lands in column 25, so a menu that merely moved the
  // cursor there would leave the marks showing.
  p.PrintText("########################X", Ending::kNone);
  // Changed after the marks are printed, so 14 on 4 can only come from cells written later.
  p.SetColor(14, 4);
  DrawMainMenu(p);
  for (int col = 1; col <= 24; ++col) {
    SCOPED_TRACE(col);
    EXPECT_EQ(p.screen.cell(15, col).ch, ' ');
    EXPECT_EQ(p.screen.cell(15, col).fg, 14);
    EXPECT_EQ(p.screen.cell(15, col).bg, 4);
  }
  EXPECT_EQ(p.screen.cell(15, 25).ch, '<');
  EXPECT_EQ(p.screen.cell(15, 50).ch, '>');
  EXPECT_EQ(p.screen.cell(15, 51).ch, ' ');
}

TEST(TakeMenuChoice, OnlyTheKeys1To5LeadOn) {
  struct Case {
    const char* keys;
    Next next;
  };
  // The last script is split before its 2 because a hex escape takes in every hex digit that
  // follows it.
  const Case cases[] = {
      {"1", {StepId::kRunProblemSet, kAddition}},
      {"2", {StepId::kRunProblemSet, kSubtraction}},
      {"3", {StepId::kRunProblemSet, kMultiplication}},
      {"4", {StepId::kRunProblemSet, kDivision}},
      {"5", {StepId::kShowResultsTable}},
      {"0678 9aZ.-+{Enter}{Esc}{Backspace}{Tab}{Up}{F1}{F5}{PgDn}{Del}\xc3\xa9"
       "2",
       {StepId::kRunProblemSet, kSubtraction}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Harness h(c.keys);
    const Next next = ShowMainMenu(*h.program);
    EXPECT_EQ(next.step, c.next.step);
    EXPECT_EQ(next.operation, c.next.operation);
    EXPECT_EQ(h.presenter->keys_left(), 0u);
    // A snapshot is taken before every key: the menu never changed while
    // the dropped keys were read.
    ASSERT_FALSE(h.seen.empty());
    for (const std::string& seen : h.seen) EXPECT_EQ(seen, h.seen.front());
    // The key that leads on is not echoed either.
    EXPECT_EQ(ScreenText(h.program->screen), h.seen.front());
  }
}

TEST(TakeMenuChoice, AKeyTypedBeforeTheMenuIsTakenByTheFirstPoll) {
  // The 3 waits in the queue while the count question of an earlier screen
  // reads its line: the menu starts a multiplication set at once.
  Harness h("0{Enter}3");
  EXPECT_EQ(h.program->InputNumber("before"), 0);
  // Nothing follows the 3 in the script, so a menu that emptied the queue on entry would find no
  // key.
  const Next next = ShowMainMenu(*h.program);
  EXPECT_EQ(next.step, StepId::kRunProblemSet);
  EXPECT_EQ(next.operation, kMultiplication);
}

TEST(DrawMenuFrame, FramesTheHeadingOnTheGraphicsPage) {
  Harness h("5");
  Program& p = *h.program;
  UseGraphics(p);
  p.PrintText("left over", Ending::kLine);
  EXPECT_EQ(DrawMenuFrame(p).step, StepId::kShowResultsTable);
  EXPECT_TRUE(test::MatchesGolden(p.screen, "drills/menu_frame"));

  struct Pixel {
    int x, y, value;
  };
  // The band begins one pixel inside the outer corner (183,53) and ends before the inner outline,
  // so (184,54) is 6 and (194,64) is 0.
  const Pixel pixels[] = {
      {193, 63, 15}, {400, 88, 15}, {300, 63, 15}, {193, 75, 15},  // inner outline
      {183, 53, 15}, {410, 98, 15}, {300, 98, 15}, {410, 70, 15},  // outer outline
      {184, 54, 6},  {409, 97, 6},  {188, 75, 6},  {300, 58, 6},   // the band
      {194, 64, 0},  {399, 87, 0},                                 // inside the inner outline
      {182, 53, 0},  {100, 20, 0},  {411, 98, 0},  {300, 99, 0},   // outside the outer one
  };
  for (const Pixel& px : pixels) EXPECT_EQ(p.screen.pixel(px.x, px.y), px.value) << px.x << "," << px.y;
  // The heading's cells (row 6, columns 26 to 49: x 200 to 391, y 70 to 83)
  // lie inside the inner rectangle, off the band.
  for (int y = 70; y <= 83; ++y)
    for (int x = 200; x <= 391; ++x) ASSERT_NE(p.screen.pixel(x, y), 6) << x << "," << y;
}

TEST(ShowMainMenu, AfterPracticeAgainTheGraphicsMenuHasNoFrame) {
  Harness h(
      "5"
      "y{Enter}"
      "5");
  Program& p = *h.program;
  UseGraphics(p);
  DrawMenuFrame(p);
  // Proves the band was there, or the checks after the second menu would show nothing.
  ASSERT_EQ(p.screen.pixel(184, 54), 6);
  const Next again = AskPracticeAgain(p);
  ASSERT_EQ(again.step, StepId::kShowMainMenu);
  ShowMainMenu(p);
  for (int y = 0; y < Screen::kHeight; ++y)
    for (int x = 0; x < Screen::kWidth; ++x) {
      const int v = p.screen.pixel(x, y);
      ASSERT_TRUE(v == 0 || v == 15) << x << "," << y << " holds " << v;
    }
  // The scan lets 15 through, which is also the outline's colour, so an outline corner is checked
  // by itself.
  EXPECT_EQ(p.screen.pixel(193, 63), 0);
  // Offset 25 counts from zero: the 24 characters are columns 26 to 49.
  EXPECT_EQ(test::RowText(p.screen, 6).substr(25, 24), "* Q U I Z  W I Z A R D *");
}

}  // namespace
}  // namespace qw
