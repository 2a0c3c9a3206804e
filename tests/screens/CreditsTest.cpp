#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "control/Program.h"
#include "screens/CreditTexts.h"
#include "screens/Credits.h"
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

bool ShowsInstructions(const std::string& snapshot) {
  return snapshot.find("*** INSTRUCTIONS ***") != std::string::npos;
}

// The credits as they stand during their pause, after the title of the same
// flavour: the title is cleared away and the frame drawn.
TEST(Credits, SnapshotInEachFrame) {
  struct Case {
    int adapter;
    const char* golden;
  };
  const Case cases[] = {{1, "credits/mono"}, {2, "credits/cga"}, {3, "credits/ega"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    RecordedRun r("n{Enter}");
    Program& p = r.program;
    test::SetUpFlavour(p, c.adapter);
    ShowTitleScreen(p);
    ShowCreditsAndInstructions(p);
    ASSERT_EQ(r.presenter.pauses.size(), 3u);
    const auto& credits = r.presenter.pauses[2];
    EXPECT_EQ(credits.duration.count(), 6300);
    EXPECT_TRUE(MatchesGolden(credits.screen, c.golden));
    EXPECT_EQ(r.presenter.keys_left(), 0u);
  }
}

bool OnOutline(int x, int y, int x1, int y1, int x2, int y2) {
  return ((x == x1 || x == x2) && y >= y1 && y <= y2) || ((y == y1 || y == y2) && x >= x1 && x <= x2);
}
bool Within(int x, int y, int x1, int y1, int x2, int y2) { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }

TEST(Credits, GraphicsFrameGreyOutsideBrownBandTextsInside) {
  RecordedRun r("n{Enter}");
  Program& p = r.program;
  test::SetUpFlavour(p, 3);
  ShowCreditsAndInstructions(p);
  ASSERT_EQ(r.presenter.pauses.size(), 1u);
  const Screen& s = r.presenter.pauses[0].screen;
  int failures = 0;
  for (int y = 0; y < Screen::kHeight && failures < 10; ++y) {
    for (int x = 0; x < Screen::kWidth && failures < 10; ++x) {
      const int v = s.pixel(x, y);
      int want;
      if (OnOutline(x, y, 83, 63, 552, 173) || OnOutline(x, y, 65, 43, 572, 197)) {
        want = 15;
      } else if (Within(x, y, 84, 64, 551, 172)) {
        // The background, or the ink of a character printed there.
        const Cell& c = s.cell(y / 14 + 1, x / 8 + 1);
        want = (v != 0 && c.printed && c.ch != ' ') ? 15 : 0;
      } else if (Within(x, y, 66, 44, 571, 196)) {
        want = 6;
      } else {
        want = 8;
      }
      if (v != want) {
        ++failures;
        ADD_FAILURE() << "pixel (" << x << "," << y << ") is " << v << ", want " << want;
      }
    }
  }
  // Every character of the credits stands wholly inside the inner rectangle.
  for (int row = 1; row <= Screen::kRows; ++row) {
    for (int col = 1; col <= Screen::kCols; ++col) {
      const Cell& c = s.cell(row, col);
      if (!c.printed || c.ch == ' ') continue;
      EXPECT_TRUE(Within(8 * col - 8, 14 * row - 14, 84, 64, 551, 172)) << row << "," << col;
      EXPECT_TRUE(Within(8 * col - 1, 14 * row - 1, 84, 64, 551, 172)) << row << "," << col;
    }
  }
}

// The credits name the project's contributors as AUTHORS records them.
TEST(Credits, NameThePeopleInTheAuthorsFile) {
  std::ifstream in(std::string(QWIZARD_SOURCE_DIR) + "/AUTHORS");
  ASSERT_TRUE(in);
  std::vector<std::string> names;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] != '#') names.push_back(line);
  }
  auto named = [&](std::string_view credit) {
    for (const auto& n : names)
      if (n == credit) return true;
    return false;
  };
  EXPECT_TRUE(named(kDebuggerCredit)) << kDebuggerCredit;
  EXPECT_TRUE(named(kBetaTesterCredit)) << kBetaTesterCredit;
  EXPECT_NE(kProgrammerCredit.find("qwizard"), std::string_view::npos);
}

// Each answer to the question, and whether the instructions page follows.
// Line input has already dropped the blanks around the answer; only a plain
// N or n skips the page.
TEST(InstructionsQuestion, Answers) {
  struct Case {
    const char* answer_keys;  // up to and including the Enter of the answer
    bool shows;
  };
  const Case cases[] = {
      {"N{Enter}", false},     {"n{Enter}", false},          {" n {Enter}", false},
      {"\"N\"{Enter}", false}, {"Y{Enter}", true},           {"y{Enter}", true},
      {"{Enter}", true},       {"NO{Enter}", true},          {"no{Enter}", true},
      {"yes{Enter}", true},    {"n,{Enter}n{Enter}", false}, {"a,b{Enter}y{Enter}", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer_keys);
    Harness h(std::string(c.answer_keys) + (c.shows ? "{Enter}" : ""));
    Program& p = *h.program;
    test::SetUpFlavour(p, 1);
    Next next{StepId::kEndProgram};
    ASSERT_NO_THROW(next = ShowCreditsAndInstructions(p));
    EXPECT_EQ(next.step, StepId::kShowMainMenu);
    EXPECT_EQ(h.presenter->keys_left(), 0u);
    bool shown = false;
    for (const auto& seen : h.seen) shown = shown || ShowsInstructions(seen);
    EXPECT_EQ(shown, c.shows);
    EXPECT_EQ(ShowsInstructions(ScreenText(p.screen)), c.shows);
  }
}

// The question's screen: the answer taken from column 39; after a comma
// "Redo from start" and a new "? " on the next line, without the question.
TEST(InstructionsQuestion, QuestionAndRedoFromStart) {
  Harness h("a,b{Enter}n{Enter}");
  Program& p = *h.program;
  test::SetUpFlavour(p, 1);
  ShowCreditsAndInstructions(p);
  // Snapshots: the credits' pause, then one before each key.
  ASSERT_GE(h.seen.size(), 2u);
  EXPECT_TRUE(MatchesGoldenText(h.seen[1], "credits/question"));
  EXPECT_TRUE(MatchesGoldenText(ScreenText(p.screen), "credits/question_redo"));
}

// On the instructions page every key but Enter is taken and dropped unseen.
TEST(InstructionsPage, OnlyEnterLeaves) {
  Harness h("y{Enter}ab{Esc}{F1} {Backspace}{Enter}");
  Program& p = *h.program;
  test::SetUpFlavour(p, 2);
  ShowCreditsAndInstructions(p);
  EXPECT_EQ(h.presenter->keys_left(), 0u);
  // The credits' pause, two keys of the answer, then seven keys on the page.
  ASSERT_EQ(h.seen.size(), 10u);
  for (std::size_t i = 3; i < h.seen.size(); ++i) {
    EXPECT_TRUE(MatchesGoldenText(h.seen[i], "credits/instructions")) << i;
  }
  EXPECT_TRUE(MatchesGoldenText(ScreenText(p.screen), "credits/instructions"));
}

// The first menu follows in every flavour; EGA/VGA gets its frame drawn.
TEST(Credits, HandOverToTheMenuOfTheFlavour) {
  for (const int adapter : {0, 1, 2, 3}) {
    for (const char* keys : {"n{Enter}", "y{Enter}{Enter}"}) {
      SCOPED_TRACE(std::to_string(adapter) + " " + keys);
      Harness h(keys);
      Program& p = *h.program;
      test::SetUpFlavour(p, adapter);
      EXPECT_EQ(ShowCreditsAndInstructions(p).step, adapter == 3 ? StepId::kDrawMenuFrame : StepId::kShowMainMenu);
      EXPECT_EQ(h.presenter->keys_left(), 0u);
    }
  }
}

}  // namespace
}  // namespace qw
