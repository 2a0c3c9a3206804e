#include "results/ResultsTable.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "control/AdapterCodes.h"
#include "support/Golden.h"
#include "support/Harness.h"

namespace qw {
namespace {

using test::Harness;
using test::MatchesGolden;
using test::MatchesGoldenText;

enum class Form { kText, kGraphics };

// The EGA/VGA flavour as its display set-up leaves it.
void UseForm(Program& p, Form form) {
  if (form == Form::kGraphics) {
    p.screen.SetDisplayMode(DisplayMode::kGraphics);
    p.screen.SetColor(15, 1);
    p.adapter_code = kEgaVga;
  } else {
    p.adapter_code = kMonochrome;
  }
}

using Counts = std::array<std::array<float, 4>, 4>;

void SetCounts(Program& p, const Counts& counts) {
  for (int op = 1; op <= 4; ++op)
    for (int col = 1; col <= 4; ++col) p.score_table.at(op, col) = counts[op - 1][col - 1];
}

const char* FormName(Form form) { return form == Form::kText ? "text" : "graphics"; }

// --- whole tables, cell for cell and (graphics) pixel for pixel ---

struct TableCase {
  const char* name;
  Counts counts;
};

const TableCase kTables[] = {
    // End Program at the first menu: frame and labels, no numbers.
    {"zero", {}},
    // Counts in every cell: 1, 7, 12 and 1000 among them, and 1000 under
    // wrong answers, whose trailing blank lands in column 71 next to the edge.
    {"full", {{{7, 1, 2, 3}, {1, 12, 5, 1}, {4, 9, 1000, 12}, {1, 2, 3, 1000}}}},
    // Zeros between non-zero counts leave blank cells.
    {"gaps", {{{7, 0, 0, 3}, {0, 12, 0, 0}, {0, 0, 1000, 0}, {1, 0, 1, 0}}}},
};

class ResultsTableGolden : public ::testing::TestWithParam<std::tuple<TableCase, Form>> {};

TEST_P(ResultsTableGolden, MatchesSnapshot) {
  const auto& [table, form] = GetParam();
  Harness h("{Enter}");
  Program& p = *h.program;
  UseForm(p, form);
  SetCounts(p, table.counts);
  const Next next = ShowResultsTable(p);
  EXPECT_EQ(next.step, StepId::kShowClosingScreen);
  const std::string name = std::string("results/") + table.name + "-" + FormName(form);
  EXPECT_TRUE(MatchesGolden(p.screen, name, form == Form::kGraphics));
  // The table does not change the counts it shows.
  for (int op = 1; op <= 4; ++op)
    for (int col = 1; col <= 4; ++col) EXPECT_EQ(p.score_table.at(op, col), table.counts[op - 1][col - 1]);
}

INSTANTIATE_TEST_SUITE_P(Tables, ResultsTableGolden,
                         ::testing::Combine(::testing::ValuesIn(kTables),
                                            ::testing::Values(Form::kText, Form::kGraphics)),
                         [](const auto& param_info) {
                           return std::string(std::get<0>(param_info.param).name) + "_" +
                                  FormName(std::get<1>(param_info.param));
                         });

// --- the heading and its pause ---

TEST(ResultsTable, TextHeadingStandsAloneDuringItsPause) {
  Harness h("{Enter}");
  UseForm(*h.program, Form::kText);
  ShowResultsTable(*h.program);
  ASSERT_EQ(h.seen.size(), 2u);  // the pause, then the wait for Enter
  EXPECT_TRUE(MatchesGoldenText(h.seen[0], "results/heading-text"));
}

TEST(ResultsTable, GraphicsFormHasNoPause) {
  Harness h("{Enter}");
  UseForm(*h.program, Form::kGraphics);
  ShowResultsTable(*h.program);
  ASSERT_EQ(h.seen.size(), 1u);  // only the wait for Enter
  EXPECT_EQ(h.seen[0], ScreenText(h.program->screen));
}

// --- where a count stands ---

struct CountCase {
  int operation, column;
  float n;
  int row, first_col;
  const char* cells;  // from first_col to the boundary column
};

const CountCase kCountCases[] = {
    {1, 1, 7, 10, 32, " 7 "}, {2, 2, 12, 12, 44, " 12 "},     {3, 3, 1000, 14, 55, " 1000 "},
    {4, 4, 1, 16, 69, " 1 "}, {4, 4, 1000, 16, 66, " 1000 "}, {1, 4, 9999999, 10, 63, " 9999999 "},
};

class ResultsCountPlace : public ::testing::TestWithParam<std::tuple<CountCase, Form>> {};

TEST_P(ResultsCountPlace, RightAlignedOnItsBoundary) {
  const auto& [c, form] = GetParam();
  Harness h("{Enter}");
  Program& p = *h.program;
  UseForm(p, form);
  p.score_table.at(c.operation, c.column) = c.n;
  ShowResultsTable(p);
  const std::string want = c.cells;
  for (std::size_t i = 0; i < want.size(); ++i) {
    const int col = c.first_col + static_cast<int>(i);
    EXPECT_EQ(p.screen.cell(c.row, col).ch, static_cast<std::uint8_t>(want[i])) << "column " << col;
  }
  if (c.column == 4) {
    // The right edge next to the trailing blank stays whole.
    if (form == Form::kText) {
      EXPECT_EQ(p.screen.cell(c.row, 72).ch, 179);
    } else {
      for (int y = 14 * (c.row - 1); y < 14 * c.row; ++y) {
        EXPECT_EQ(p.screen.pixel(579, y), 15) << "y " << y;
        EXPECT_EQ(p.screen.pixel(580, y), 15) << "y " << y;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Counts, ResultsCountPlace,
                         ::testing::Combine(::testing::ValuesIn(kCountCases),
                                            ::testing::Values(Form::kText, Form::kGraphics)));

// --- the graphics grid: labels and counts never touch a rule ---

struct Segment {
  int x1, y1, x2, y2;
};

// The rules of the grid (the heading's underline apart).
const Segment kRules[] = {
    {50, 62, 580, 62},   {191, 90, 490, 90},  {50, 119, 580, 119}, {50, 118, 580, 118}, {50, 146, 580, 146},
    {50, 174, 580, 174}, {50, 202, 580, 202}, {50, 230, 580, 230}, {50, 62, 50, 230},   {51, 62, 51, 230},
    {190, 62, 190, 230}, {191, 62, 191, 230}, {290, 90, 290, 230}, {390, 90, 390, 230}, {490, 62, 490, 230},
    {579, 62, 579, 230}, {580, 62, 580, 230},
};

template <typename F>
void ForEachRulePixel(F&& f) {
  for (const Segment& s : kRules)
    for (int y = s.y1; y <= s.y2; ++y)
      for (int x = s.x1; x <= s.x2; ++x) f(x, y);
}

TEST(ResultsGraphicsGrid, LabelsAndWidestCountsLeaveEveryRuleWhole) {
  Harness h("{Enter}");
  Program& p = *h.program;
  UseForm(p, Form::kGraphics);
  // The widest count that still prints without an exponent, in every cell.
  for (int op = 1; op <= 4; ++op)
    for (int col = 1; col <= 4; ++col) p.score_table.at(op, col) = 9999999;
  ShowResultsTable(p);

  int broken = 0;
  ForEachRulePixel([&](int x, int y) { broken += p.screen.pixel(x, y) != 15; });
  EXPECT_EQ(broken, 0);

  // No cell holding a printed character covers a rule pixel: glyph cells
  // replace everything under them.
  std::vector<bool> on_rule(static_cast<std::size_t>(Screen::kWidth * Screen::kHeight), false);
  ForEachRulePixel([&](int x, int y) { on_rule[static_cast<std::size_t>(y * Screen::kWidth + x)] = true; });
  for (int row = 1; row <= Screen::kRows; ++row) {
    for (int col = 1; col <= Screen::kCols; ++col) {
      const Cell& cell = p.screen.cell(row, col);
      if (!cell.printed || cell.ch == ' ') continue;
      for (int y = 14 * (row - 1); y < 14 * row; ++y)
        for (int x = 8 * (col - 1); x < 8 * col; ++x)
          EXPECT_FALSE(on_rule[static_cast<std::size_t>(y * Screen::kWidth + x)])
              << "cell (" << row << "," << col << ") touches a rule at (" << x << "," << y << ")";
    }
  }
}

TEST(ResultsGraphicsGrid, RulesAreDrawnInTheForegroundOnTheBackground) {
  Harness h;
  Program& p = *h.program;
  UseForm(p, Form::kGraphics);
  DrawResultsGraphicsGrid(p);
  EXPECT_EQ(p.screen.ShownPixelColor(100, 62), 15);
  EXPECT_EQ(p.screen.ShownPixelColor(100, 63), 1);   // value 0 shows the blue background
  EXPECT_EQ(p.screen.ShownPixelColor(340, 42), 15);  // the heading's underline
  EXPECT_EQ(p.screen.ShownPixelColor(120, 90), 1);   // the short rule stops at x 191
  EXPECT_EQ(p.screen.ShownPixelColor(191, 90), 15);
  EXPECT_EQ(p.screen.ShownPixelColor(290, 89), 1);  // try columns open under the header cell
}

// --- the wait for Enter ---

TEST(ResultsTable, KeysOtherThanEnterChangeNothing) {
  Harness h("a7 {Esc}{F1}{F12}{Up}{Tab}{Backspace}{Del}{Enter}");
  Program& p = *h.program;
  UseForm(p, Form::kText);
  p.score_table.at(1, 1) = 7;
  const Next next = ShowResultsTable(p);
  EXPECT_EQ(next.step, StepId::kShowClosingScreen);
  EXPECT_EQ(h.presenter->keys_left(), 0u);
  ASSERT_EQ(h.seen.size(), 12u);  // the heading pause, then one per key
  for (std::size_t i = 2; i < h.seen.size(); ++i) EXPECT_EQ(h.seen[i], h.seen[1]) << "before key " << i;
  EXPECT_EQ(ScreenText(p.screen), h.seen[1]);
  EXPECT_EQ(p.screen.cursor_row(), 19);  // where the prompt's line end left it
  EXPECT_EQ(p.screen.cursor_col(), 1);
}

TEST(WaitForEnter, DropsEveryOtherKeyAndStopsAtEnter) {
  Harness h("xY5{Esc}{F2}{Left}{Backspace}{Enter}z");
  Program& p = *h.program;
  p.Locate(5, 5);
  const std::string before = ScreenText(p.screen);
  WaitForEnter(p);
  EXPECT_EQ(h.presenter->keys_left(), 1u);  // the key after Enter waits for later
  EXPECT_EQ(ScreenText(p.screen), before);  // nothing echoed
  EXPECT_EQ(p.screen.cursor_row(), 5);
  EXPECT_EQ(p.screen.cursor_col(), 5);
}

TEST(ResultsTable, WithoutEnterTheTableKeepsWaiting) {
  Harness h("abc{Esc}");
  UseForm(*h.program, Form::kText);
  const RunResult result = h.Run({StepId::kShowResultsTable});
  EXPECT_NE(result.status, ExitStatus::kOk);  // the script ran out at the table
  EXPECT_EQ(h.presenter->keys_left(), 0u);
}

// --- on to the closing screen and the end ---

TEST(ResultsTable, EndProgramAtTheFirstMenuShowsAnEmptyTable) {
  Harness h("5{Enter}");
  UseForm(*h.program, Form::kText);
  const RunResult result = h.Run({StepId::kShowMainMenu});
  EXPECT_EQ(result.status, ExitStatus::kOk);
  // Snapshots: the menu's key, the heading's pause, then the table at Enter.
  ASSERT_GE(h.seen.size(), 3u);
  EXPECT_TRUE(MatchesGoldenText(h.seen[2], "results/zero-text"));
}

TEST(ResultsTable, EnterLeadsToTheClosingScreenAndTheEnd) {
  for (const Form form : {Form::kText, Form::kGraphics}) {
    SCOPED_TRACE(FormName(form));
    Harness h("a{Esc}{F1}{Enter}");
    UseForm(*h.program, form);
    h.program->score_table.at(2, 3) = 4;
    const RunResult result = h.Run({StepId::kShowResultsTable});
    EXPECT_EQ(result.status, ExitStatus::kOk);
    EXPECT_TRUE(h.presenter->finished());
    if (form == Form::kText) {
      // The text flavours leave the closing screen standing.
      EXPECT_TRUE(MatchesGoldenText(h.seen.back(), "closing/text"));
    } else {
      EXPECT_EQ(h.program->screen.mode(), DisplayMode::kText);
    }
  }
}

}  // namespace
}  // namespace qw
