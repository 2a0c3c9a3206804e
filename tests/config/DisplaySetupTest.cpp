// The adapter prompt, the keys it takes, and the display set-up of each
// flavour.
#include <gtest/gtest.h>

#include <string>

#include "config/ConfigRun.h"
#include "config/DisplaySetup.h"
#include "platform/Keys.h"
#include "support/Golden.h"
#include "support/Harness.h"

namespace qw::test {
namespace {

// Compares every cell, the mode and the cursor, but not the colours set for later printing.
bool SameScreen(const Screen& a, const Screen& b) {
  for (int r = 1; r <= Screen::kRows; ++r) {
    for (int c = 1; c <= Screen::kCols; ++c) {
      const Cell& x = a.cell(r, c);
      const Cell& y = b.cell(r, c);
      if (x.ch != y.ch || x.fg != y.fg || x.bg != y.bg) return false;
    }
  }
  return a.mode() == b.mode() && a.cursor_row() == b.cursor_row() && a.cursor_col() == b.cursor_col() &&
         a.cursor_visible() == b.cursor_visible();
}

TEST(AdapterPrompt, MatchesGolden) {
  ConfigRun run("1");
  run.Run();
  const int prompt = run.FirstPrompt();
  // FirstPrompt gives -1 when no screen shows the prompt, which the cast below would turn into a
  // huge index, so the test has to stop here.
  ASSERT_GE(prompt, 0);
  EXPECT_TRUE(MatchesGolden(run.screens[static_cast<std::size_t>(prompt)], "config/prompt"));
}

// The 4 in the file names no adapter, so the run begins at the prompt. 7 and A are refused and 2
// is taken.
TEST(AdapterPrompt, KeysThatNameNoAdapterChangeNothing) {
  ConfigRun run("7A2");
  WriteFile(run.dir.path(), "QWIZARD.CFG", " 4 \r\n");
  run.Run();
  // Snapshots are taken before each key: the prompt before 7, before A and
  // before 2, then the title's first.
  ASSERT_GE(run.screens.size(), 4u);
  ASSERT_TRUE(ConfigRun::ShowsPrompt(run.screens[0]));
  EXPECT_TRUE(SameScreen(run.screens[0], run.screens[1]));
  EXPECT_TRUE(SameScreen(run.screens[0], run.screens[2]));
  // The third snapshot comes after both refused keys, and the file still holds its old bytes.
  EXPECT_EQ(run.files[2], (DirectoryState{{"QWIZARD.CFG", " 4 \r\n"}}));

  const Screen& title = run.screens[3];
  EXPECT_EQ(title.mode(), DisplayMode::kText);
  EXPECT_EQ(title.foreground(), 1);
  EXPECT_EQ(title.background(), 2);
  // The four corners stand for the whole screen having been cleared in the new background.
  for (const auto& [row, col] : {std::pair{1, 1}, std::pair{1, 80}, std::pair{25, 1}, std::pair{25, 80}}) {
    EXPECT_EQ(title.cell(row, col).bg, 2) << row << "," << col;
  }
  EXPECT_EQ(run.program->adapter_code, 2);
  // The choice is written under the upper-case name the file already had. In the set-up cases
  // below, which start with no file, it is created in lower case.
  EXPECT_EQ(ReadDirectory(run.dir.path()), (DirectoryState{{"QWIZARD.CFG", " 2 \r\n"}}));
}

// One adapter code and what SetUpDisplay must make of it. A pending of 1 asks for the choice to be
// saved. For a refused code, the mode and colours are those the screen had before.
struct SetUpCase {
  const char* label;
  float adapter;
  float pending;
  StepId next;
  DisplayMode mode;
  int fg, bg;
  DirectoryState file_after;
};

// GoogleTest finds this overload by argument type and prints the label in its messages instead of
// the raw bytes of the struct.
void PrintTo(const SetUpCase& c, std::ostream* os) { *os << c.label; }

class SetUpDisplayFlavours : public ::testing::TestWithParam<SetUpCase> {};

TEST_P(SetUpDisplayFlavours, SetModeColoursFileScoresAndScreen) {
  const SetUpCase& c = GetParam();
  Harness h;
  Program& p = *h.program;
  p.adapter_code = c.adapter;
  p.save_config_pending = c.pending;
  // A count that is not zero, so that a reset of the scores can be told from scores left alone.
  p.score_table.at(4, 4) = 3;
  p.screen.Locate(12, 40);
  p.screen.PrintText("X", Ending::kNone);
  const Screen before = p.screen;

  const Next next = SetUpDisplay(p);
  EXPECT_EQ(next.step, c.next);
  EXPECT_EQ(p.screen.mode(), c.mode);
  EXPECT_EQ(p.screen.foreground(), c.fg);
  EXPECT_EQ(p.screen.background(), c.bg);
  EXPECT_EQ(ReadDirectory(h.dir.path()), c.file_after);
  // A refused code must leave no trace: the screen, the cursor and the score stay as they were,
  // and the checks for a cleared screen below do not apply.
  if (c.next == StepId::kWaitForAdapterKey) {
    EXPECT_TRUE(SameScreen(p.screen, before));
    EXPECT_EQ(p.score_table.at(4, 4), 3);
    return;
  }
  EXPECT_EQ(p.score_table.at(4, 4), 0);
  // Cleared in the flavour's background, cursor home.
  EXPECT_EQ(p.screen.cell(12, 40).ch, ' ');
  EXPECT_EQ(p.screen.cursor_row(), 1);
  EXPECT_EQ(p.screen.cursor_col(), 1);
  if (c.mode == DisplayMode::kText) {
    EXPECT_EQ(p.screen.cell(12, 40).bg, c.bg);
  } else {
    // On the graphics page the background is checked through the colour a pixel shows, not through
    // a cell.
    EXPECT_EQ(p.screen.ShownPixelColor(320, 175), c.bg);
  }
}

// 0, 4 and -1 lie just outside or beyond the accepted codes 1 to 3. They leave the directory empty
// although a save is pending, while code 3 with nothing pending is accepted and also writes no
// file.
INSTANTIATE_TEST_SUITE_P(
    Adapters, SetUpDisplayFlavours,
    ::testing::Values(
        SetUpCase{
            "MonochromeChosen", 1, 1, StepId::kShowTitleScreen, DisplayMode::kText, 7, 0, {{"qwizard.cfg", " 1 \r\n"}}},
        SetUpCase{"CgaChosen", 2, 1, StepId::kShowTitleScreen, DisplayMode::kText, 1, 2, {{"qwizard.cfg", " 2 \r\n"}}},
        SetUpCase{
            "EgaChosen", 3, 1, StepId::kShowTitleScreen, DisplayMode::kGraphics, 15, 1, {{"qwizard.cfg", " 3 \r\n"}}},
        SetUpCase{"EgaFromFileNotWritten", 3, 0, StepId::kShowTitleScreen, DisplayMode::kGraphics, 15, 1, {}},
        SetUpCase{"ZeroAsksAgain", 0, 1, StepId::kWaitForAdapterKey, DisplayMode::kText, 7, 0, {}},
        SetUpCase{"FourAsksAgain", 4, 1, StepId::kWaitForAdapterKey, DisplayMode::kText, 7, 0, {}},
        SetUpCase{"NegativeAsksAgain", -1, 1, StepId::kWaitForAdapterKey, DisplayMode::kText, 7, 0, {}}),
    [](const ::testing::TestParamInfo<SetUpCase>& param_info) { return std::string(param_info.param.label); });

struct KeyCase {
  Key key;
  float adapter;
};

// The step does not judge the key: 9 is stored as 9, and a key without a digit as 0. Both go on to
// SetUpDisplay, which sends codes outside 1 to 3 back for another key.
TEST(WaitForAdapterKey, TakesTheTextValueOfOneKey) {
  const KeyCase cases[] = {{CharKey('1'), 1}, {CharKey('3'), 3}, {CharKey('0'), 0},  {CharKey('9'), 9},
                           {CharKey('A'), 0}, {CharKey(' '), 0}, {CharKey('\r'), 0}, {ExtendedKey(Scan::kF1), 0}};
  for (const KeyCase& c : cases) {
    // Each case gets a fresh presenter and program, so a code left by the case before cannot pass
    // for this one's result.
    HeadlessPresenter::Options options;
    options.keys = {ScriptKey{c.key}};
    options.sleep = false;
    HeadlessPresenter presenter(options);
    FixedClock clock(0);
    Program p(presenter, clock);
    EXPECT_EQ(WaitForAdapterKey(p).step, StepId::kSetUpDisplay);
    EXPECT_EQ(p.adapter_code, c.adapter) << static_cast<int>(c.key.code());
    EXPECT_EQ(presenter.keys_left(), 0u);
  }
}

}  // namespace
}  // namespace qw::test
