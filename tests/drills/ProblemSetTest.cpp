#include "drills/ProblemSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "drills/DrillSupport.h"
#include "support/Golden.h"
#include "support/Harness.h"

namespace qw {
namespace {

using test::Drawn;
using test::Harness;
using test::PauseRun;
using test::RightKeys;
using test::RowFrom;
using test::WrongKeys;

constexpr const char* kCorrect = "You are Correct!";
constexpr const char* kTryAgain = "Sorry, You are wrong! Try again!";
constexpr const char* kAnswerIs = "The correct answer is ";

bool StartsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// The score table as a flat list, operation by operation.
std::vector<float> Scores(const Program& p) {
  std::vector<float> all;
  for (int op = 1; op <= 4; ++op)
    for (int col = 1; col <= 4; ++col) all.push_back(p.score_table.at(op, col));
  return all;
}

const test::SeededProblem kSeededKinds[] = {
    test::kAdditionProblem,          test::kSubtractionProblem,        test::kSubtractionOfOneDigit,
    test::kMultiplicationByOneDigit, test::kMultiplicationByTwoDigits, test::kDivisionProblem,
};

std::vector<float> OneCell(int op, int col, float n = 1) {
  std::vector<float> all(16, 0.0f);
  all[static_cast<std::size_t>((op - 1) * 4 + col - 1)] = n;
  return all;
}

// The problems seeds give: unseeded (a Program started mid-run), a time with
// hundredths, and the seed time of the whole-run snapshots. Each problem
// takes two draws, no more.
TEST(ChooseProblemNumbers, TheSeedsGiveTheseProblems) {
  struct Case {
    std::optional<float> seconds;  // none: unseeded
    int op;
    std::vector<Drawn> problems;
  };
  const Case cases[] = {
      {std::nullopt,
       kAddition,
       {{66, 52, 118}, {56, 33, 89}, {34, 71, 105}, {11, 70, 81}, {75, 66, 141}, {13, 43, 56}}},
      {std::nullopt,
       kSubtraction,
       {{241, 53, 188}, {215, 29, 186}, {160, 77, 83}, {102, 76, 26}, {262, 71, 191}, {109, 41, 68}}},
      {std::nullopt,
       kMultiplication,
       {{59, 39, 2301}, {50, 22, 1100}, {31, 56, 1736}, {10, 55, 550}, {67, 51, 3417}, {13, 30, 390}}},
      {std::nullopt, kDivision, {{315, 15, 21}, {192, 12, 16}, {182, 7, 26}, {25, 1, 25}, {408, 17, 24}, {18, 1, 18}}},
      {12345.67f, kAddition, {{41, 40, 81}, {40, 83, 123}, {40, 64, 104}, {78, 50, 128}, {73, 24, 97}, {47, 63, 110}}},
      {12345.67f,
       kSubtraction,
       {{177, 38, 139}, {175, 91, 84}, {175, 69, 106}, {270, 50, 220}, {257, 18, 239}, {193, 67, 126}}},
      {12345.67f,
       kMultiplication,
       {{37, 28, 1036}, {36, 66, 2376}, {36, 50, 1800}, {69, 37, 2553}, {65, 14, 910}, {42, 48, 2016}}},
      {12345.67f, kDivision, {{136, 8, 17}, {232, 8, 29}, {192, 8, 24}, {360, 18, 20}, {208, 16, 13}, {240, 10, 24}}},
      {30000.0f, kAddition, {{35, 57, 92}, {68, 77, 145}, {58, 10, 68}, {80, 43, 123}, {14, 38, 52}, {83, 35, 118}}},
      {30000.0f,
       kSubtraction,
       {{163, 59, 104}, {246, 84, 162}, {220, 2, 218}, {277, 41, 236}, {112, 36, 76}, {283, 31, 252}}},
      {30000.0f,
       kMultiplication,
       {{32, 43, 1376}, {61, 60, 3660}, {52, 2, 104}, {71, 30, 2130}, {14, 27, 378}, {74, 23, 1702}}},
      {30000.0f, kDivision, {{154, 7, 22}, {405, 15, 27}, {130, 13, 10}, {324, 18, 18}, {34, 2, 17}, {304, 19, 16}}},
  };
  std::vector<Case> all(std::begin(cases), std::end(cases));
  // The seeds the tests below take a problem of one kind from.
  for (const test::SeededProblem& k : kSeededKinds) all.push_back({k.seconds, k.operation, {k.problem}});
  for (const Case& c : all) {
    SCOPED_TRACE("operation " + std::to_string(c.op) + (c.seconds ? ", seed " + std::to_string(*c.seconds) : ""));
    Harness h;
    if (c.seconds) h.program->random.Seed(*c.seconds);
    test::ExpectProblemsDrawn(*h.program, c.op, c.problems);
  }
}

// Over many problems each drawn number stays in its range and reaches both
// ends of it; a dividend is its divisor times the quotient.
TEST(ChooseProblemNumbers, EachDrawnNumberCoversItsRange) {
  struct Range {
    float ProblemNumbers::*number;
    const char* name;
    float lo, hi;
  };
  struct Case {
    int op;
    Range first, second;
  };
  const Case cases[] = {
      {kAddition, {&ProblemNumbers::a, "a", 10, 89}, {&ProblemNumbers::b, "b", 10, 89}},
      {kSubtraction, {&ProblemNumbers::a, "a", 100, 299}, {&ProblemNumbers::b, "b", 1, 99}},
      {kMultiplication, {&ProblemNumbers::a, "a", 10, 79}, {&ProblemNumbers::b, "b", 2, 71}},
      {kDivision, {&ProblemNumbers::b, "divisor", 1, 20}, {&ProblemNumbers::expected, "quotient", 10, 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    Harness h;
    h.program->random.Seed(12345.67f);
    std::vector<ProblemNumbers> drawn;
    for (int i = 0; i < 5000; ++i) drawn.push_back(ChooseProblemNumbers(*h.program, c.op));
    for (const Range& range : {c.first, c.second}) {
      const auto [lo, hi] = std::minmax_element(
          drawn.begin(), drawn.end(), [&](const auto& x, const auto& y) { return x.*range.number < y.*range.number; });
      EXPECT_EQ((*lo).*range.number, range.lo) << range.name;
      EXPECT_EQ((*hi).*range.number, range.hi) << range.name;
    }
    if (c.op == kDivision) {
      for (const ProblemNumbers& n : drawn) ASSERT_EQ(n.a, n.b * n.expected);
    }
  }
}

TEST(RunProblemSet, TheCountIsTheAbsoluteValueOfItsFloor) {
  struct Case {
    const char* line;
    int problems;
  };
  const Case cases[] = {
      {"2.9{Enter}", 2},
      {"-0.5{Enter}", 1},
      {"0.5{Enter}", 0},
      {"0{Enter}", 0},
      {"-3{Enter}", 3},
      {"{Enter}", 0},
      {" 2 {Enter}", 2},
      // Bad entries are asked again by the line input.
      {"abc{Enter}2{Enter}", 2},
      {"1,2{Enter}1{Enter}", 1},
      {"2a{Enter}-1.5{Enter}", 2},
      {"1E{Enter}2E+{Enter}3D-{Enter}1{Enter}", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string keys = c.line;
    for (int i = 0; i < c.problems * 3; ++i) keys += "{Enter}";  // 0 is always wrong
    keys +=
        "n{Enter}"
        "{Enter}";  // practice question, results
    Harness h(keys);
    const RunResult r = h.Run({StepId::kRunProblemSet, kAddition});
    EXPECT_EQ(r.status, ExitStatus::kOk) << r.message;
    EXPECT_EQ(h.presenter->keys_left(), 0u);
    EXPECT_EQ(Scores(*h.program), OneCell(kAddition, 4, static_cast<float>(c.problems)));
  }
}

TEST(RunProblemSet, ACountOfZeroAsksThePracticeQuestionOnTheNextLine) {
  Harness h(
      "0.5{Enter}"
      "n{Enter}");
  Program& p = *h.program;
  EXPECT_EQ(RunProblemSet(p, kSubtraction).step, StepId::kAskPracticeAgain);
  EXPECT_EQ(AskPracticeAgain(p).step, StepId::kShowResultsTable);
  EXPECT_EQ(test::RowText(p.screen, 1), std::string(80, ' '));
  EXPECT_TRUE(StartsWith(test::RowText(p.screen, 2), " HOW MANY PROBLEMS DO YOU WANT TO DO? 0.5 "));
  EXPECT_TRUE(StartsWith(test::RowText(p.screen, 3), "DO YOU WANT TO PRACTICE AGAIN? n "));
  EXPECT_EQ(Scores(p), OneCell(1, 1, 0));
}

// One problem answered wrong `wrong_tries` times (then right, unless all
// three were wrong).
struct TryCase {
  const char* name;
  test::SeededProblem seeded;
  int wrong_tries;  // 0 to 3
};

TEST(RunProblemSet, EachWayThroughTheThreeTriesCountsInOneCell) {
  std::vector<TryCase> cases;
  const char* names[] = {"right on try 1", "right on try 2", "right on try 3", "wrong three times"};
  for (const test::SeededProblem& seeded :
       {test::kAdditionProblem, test::kSubtractionProblem, test::kMultiplicationByOneDigit,
        test::kMultiplicationByTwoDigits, test::kDivisionProblem})
    for (int wrong = 0; wrong <= 3; ++wrong) cases.push_back({names[wrong], seeded, wrong});
  for (const TryCase& c : cases) {
    const int op = c.seeded.operation;
    const Drawn& d = c.seeded.problem;
    SCOPED_TRACE(std::string(c.name) + ", operation " + std::to_string(op) + ", b " + std::to_string(d.b));
    std::string keys = "1{Enter}";
    for (int t = 0; t < c.wrong_tries; ++t) keys += WrongKeys(op, d);
    if (c.wrong_tries < 3) keys += RightKeys(op, d);

    PauseRun run(keys);
    Program& p = run.program;
    p.random = test::StateOf(c.seeded);
    EXPECT_EQ(RunProblemSet(p, op).step, StepId::kAskPracticeAgain);
    EXPECT_EQ(run.presenter.keys_left(), 0u);
    const int cell = c.wrong_tries < 3 ? c.wrong_tries + 1 : 4;
    EXPECT_EQ(Scores(p), OneCell(op, cell));

    // One Pause 2500 after every feedback, each showing its feedback where
    // the answer left the cursor.
    std::vector<std::string> want;
    for (int t = 0; t < c.wrong_tries && t < 2; ++t) want.push_back(kTryAgain);
    // The number in its print format: a blank before it and one after.
    want.push_back(c.wrong_tries < 3 ? kCorrect : kAnswerIs + (" " + std::to_string(d.expected)) + " ");
    ASSERT_EQ(run.presenter.pauses.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
      const auto& pause = run.presenter.pauses[i];
      EXPECT_EQ(pause.duration, std::chrono::microseconds(2'500'000));
      int row = 14, col = 1;
      if (op == kMultiplication && d.b >= 10) row = 20, col = 20;
      if (op == kDivision) {
        row = pause.screen.cursor_row() - 1;  // the line below the answer line
        EXPECT_TRUE(StartsWith(RowFrom(pause.text(), row - 1), "What is ")) << RowFrom(pause.text(), row - 1);
      }
      const std::string at = RowFrom(pause.text(), row, col);
      EXPECT_TRUE(StartsWith(at, want[i])) << "pause " << i << ": [" << at << "]";
      EXPECT_EQ(at.find_first_not_of(' ', want[i].size()), std::string::npos) << at;
    }
  }
}

// The keys of a learner who ends every answer row with Enter, also a row
// that has filled up by itself.
std::string KeysWithEnterAfterEveryRow(int op, const Drawn& d) {
  auto row = [](long value) {
    const std::string digits = std::to_string(value);
    return std::string(digits.rbegin(), digits.rend()) + "{Enter}";
  };
  if (op == kMultiplication && d.b >= 10) return row((d.b % 10) * d.a) + row((d.b / 10) * d.a) + row(d.expected);
  return row(d.expected);
}

// An Enter pressed after a row that filled by itself is no answer: not the
// next row of the worksheet, not the next problem's first try, not the
// practice question. Two problems answered right with an Enter after every
// row, then "y": both count on the first try and the set goes back to the
// menu.
TEST(RunProblemSet, AnEnterAfterAFullRowIsNoAnswer) {
  struct Case {
    const char* name;
    int op;
    float seconds;
    Drawn first;   // a row that fills
    Drawn second;  // its last row fills too
  };
  const Case cases[] = {
      {"addition", kAddition, 5, {36, 68, 104}, {72, 28, 100}},
      {"subtraction", kSubtraction, 1, {252, 11, 241}, {222, 93, 129}},
      {"multiplication by one digit", kMultiplication, 16, {63, 9, 567}, {51, 3, 153}},
      // 7 x 37 = 259 fills the first row, 2 x 37 = 74 not the second.
      {"worksheet, the first row fills", kMultiplication, 6, {37, 27, 999}, {43, 36, 1548}},
      {"worksheet, the second row fills", kMultiplication, 3, {19, 62, 1178}, {60, 34, 2040}},
      {"worksheet, only the total fills", kMultiplication, 174, {16, 65, 1040}, {74, 64, 4736}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h("2{Enter}" + KeysWithEnterAfterEveryRow(c.op, c.first) + KeysWithEnterAfterEveryRow(c.op, c.second) +
              "y{Enter}");
    Program& p = *h.program;
    p.random.Seed(c.seconds);
    EXPECT_EQ(RunProblemSet(p, c.op).step, StepId::kAskPracticeAgain);
    EXPECT_EQ(Scores(p), OneCell(c.op, 1, 2));
    EXPECT_EQ(AskPracticeAgain(p).step, StepId::kShowMainMenu);
    EXPECT_EQ(h.presenter->keys_left(), 0u);
  }
}

TEST(RunProblemSet, ARightTotalWithAWrongPartialProductIsCorrect) {
  // A multiplier whose ones digit is not 0, so that a ones row of 0 is wrong.
  const Drawn& d = test::kMultiplicationByTwoDigits.problem;
  // The ones partial product left at 0 (wrong), the tens one and the total right.
  const std::string keys =
      "1{Enter}"
      "{Enter}" +
      test::RowKeys((d.b / 10) * d.a, 3) + test::RowKeys(d.expected, 4);
  PauseRun run(keys);
  run.program.random = test::StateOf(test::kMultiplicationByTwoDigits);
  RunProblemSet(run.program, kMultiplication);
  EXPECT_EQ(Scores(run.program), OneCell(kMultiplication, 1));
  ASSERT_EQ(run.presenter.pauses.size(), 1u);
  const std::string& shown = run.presenter.pauses[0].text();
  EXPECT_EQ(RowFrom(shown, 13, 46).substr(0, 5), "WRONG");
  EXPECT_EQ(RowFrom(shown, 14, 46).substr(0, 5), "     ");
  EXPECT_TRUE(StartsWith(RowFrom(shown, 20, 20), kCorrect));
}

TEST(RunProblemSet, ColumnFormPutsBothOnesDigitsInColumn44) {
  struct Case {
    test::SeededProblem seeded;
    char sign;
  };
  const Case cases[] = {{test::kAdditionProblem, '+'},
                        {test::kSubtractionOfOneDigit, '-'},
                        {test::kSubtractionProblem, '-'},
                        {test::kMultiplicationByOneDigit, 'x'},
                        {test::kMultiplicationByTwoDigits, 'x'}};
  for (const Case& c : cases) {
    const int op = c.seeded.operation;
    const Drawn& d = c.seeded.problem;
    SCOPED_TRACE(std::to_string(op) + ", b " + std::to_string(d.b));
    Harness h("1{Enter}" + RightKeys(op, d));
    h.program->random = test::StateOf(c.seeded);
    RunProblemSet(*h.program, op);
    // Snapshots before the keys: the two of the count, then the problem.
    ASSERT_GE(h.seen.size(), 3u);
    const std::string& shown = h.seen[2];
    const std::string a = std::to_string(d.a), b = std::to_string(d.b);
    const int a_len = static_cast<int>(a.size()), b_len = static_cast<int>(b.size());
    EXPECT_EQ(RowFrom(shown, 5, 34).substr(0, 13), "PROBLEM # 1  ");
    // "What is", then blanks up to the number, its last digit in column 44.
    EXPECT_EQ(RowFrom(shown, 10, 31).substr(0, 8), " What is");
    EXPECT_EQ(RowFrom(shown, 10, 39).substr(0, 6 - a.size()), std::string(6 - a.size(), ' '));
    EXPECT_EQ(RowFrom(shown, 10, 45 - a_len).substr(0, a.size() + 1), a + " ");
    // The operator in column 41, blanks up to the number.
    EXPECT_EQ(RowFrom(shown, 11, 40).substr(0, 2), std::string(" ") + c.sign);
    EXPECT_EQ(RowFrom(shown, 11, 42).substr(0, 3 - b.size()), std::string(3 - b.size(), ' '));
    EXPECT_EQ(RowFrom(shown, 11, 45 - b_len).substr(0, b.size() + 1), b + " ");
    EXPECT_EQ(RowFrom(shown, 12, 40).substr(0, 6), " ---- ");
    for (int row : {13, 14}) EXPECT_EQ(RowFrom(shown, row), std::string(80, ' '));
  }
}

TEST(RunProblemSet, EveryTryStartsFromAFreshProblem) {
  // A worksheet answered wrong, whatever its numbers.
  PauseRun run(
      "1{Enter}"
      "1{Enter}1{Enter}1{Enter}"
      "{Enter}{Enter}{Enter}"
      "{Enter}{Enter}{Enter}");
  run.program.random = test::StateOf(test::kMultiplicationByTwoDigits);
  RunProblemSet(run.program, kMultiplication);
  ASSERT_EQ(run.presenter.pauses.size(), 3u);
  EXPECT_TRUE(test::MatchesGoldenText(run.presenter.pauses[0].text(), "drills/worksheet_both_wrong"));
  // The second try's screen holds none of the first try's digits.
  const std::string& second = run.presenter.pauses[1].text();
  EXPECT_EQ(RowFrom(second, 13, 42).substr(0, 3), "   ");
  EXPECT_EQ(RowFrom(second, 14, 41).substr(0, 3), "   ");
  EXPECT_EQ(RowFrom(second, 16, 41).substr(0, 4), "    ");
}

TEST(RunProblemSet, AdditionAndSubtractionSnapshots) {
  struct Case {
    test::SeededProblem seeded;
    const char* golden;
  };
  const Case cases[] = {{test::kAdditionProblem, "drills/addition_correct"},
                        {test::kSubtractionOfOneDigit, "drills/subtraction_small_b"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    const int op = c.seeded.operation;
    const Drawn& d = c.seeded.problem;
    // Addition right at once; subtraction a wrong digit first.
    PauseRun run("1{Enter}" + (op == kAddition ? RightKeys(op, d) : "1{Enter}" + RightKeys(op, d)));
    run.program.random = test::StateOf(c.seeded);
    RunProblemSet(run.program, op);
    ASSERT_FALSE(run.presenter.pauses.empty());
    EXPECT_TRUE(test::MatchesGoldenText(run.presenter.pauses[0].text(), c.golden));
  }
}

TEST(RunProblemSet, DivisionAnswerThatIsNotANumberIsAskedAgain) {
  const Drawn d = {315, 15, 21};  // the first division problem unseeded
  Harness h2(
      "1{Enter}"
      "2a{Enter}" +
      std::to_string(d.expected) + "{Enter}");
  RunProblemSet(*h2.program, kDivision);
  const Screen& s = h2.program->screen;
  const std::string question = "What is  " + std::to_string(d.a) + " / " + std::to_string(d.b) + "   ? 2a";
  const std::vector<std::string> rows = {
      "",
      " HOW MANY PROBLEMS DO YOU WANT TO DO? 1",
      "",
      " PROBLEM # 1",
      "",
      question,
      "",
      "Redo from start",
      "? " + std::to_string(d.expected),
      kCorrect,
      "",
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::string want = rows[i];
    want.resize(80, ' ');
    EXPECT_EQ(test::RowText(s, static_cast<int>(i) + 1), want) << "row " << i + 1;
  }
  EXPECT_EQ(Scores(*h2.program), OneCell(kDivision, 1));
}

TEST(RunProblemSet, DivisionDialogueScrollsUpTheScreen) {
  // Right at once, right on try 3, wrong three times, a fraction: 3 + 2 +
  // 3 + 6 + 3 + 6 + 3 + 2 lines after the count question, so it scrolls.
  // The first four division problems unseeded; the third is answered wrong.
  const Drawn d1 = {315, 15, 21}, d2 = {192, 12, 16}, d4 = {25, 1, 25};
  std::string keys = "4{Enter}";
  keys += RightKeys(kDivision, d1);
  keys += "0{Enter}-5{Enter}" + RightKeys(kDivision, d2);
  keys += "0{Enter}0{Enter}0{Enter}";
  keys += std::to_string(d4.expected) + ".5{Enter}" + RightKeys(kDivision, d4);
  Harness h(keys);
  RunProblemSet(*h.program, kDivision);
  EXPECT_GT(h.program->screen.scroll_count(), 0u);
  EXPECT_TRUE(test::MatchesGolden(h.program->screen, "drills/division_scrolled", false));
  std::vector<float> want(16, 0.0f);
  want[12] = 1, want[13] = 1, want[14] = 1, want[15] = 1;
  EXPECT_EQ(Scores(*h.program), want);
}

TEST(AskPracticeAgain, OnlyYOrLowerYGoesBackToTheMenu) {
  struct Case {
    const char* line;
    StepId next;
  };
  const Case cases[] = {
      {"Y", StepId::kShowMainMenu},       {"y", StepId::kShowMainMenu},          {"  y  ", StepId::kShowMainMenu},
      {"\"y\"", StepId::kShowMainMenu},   {"N", StepId::kShowResultsTable},      {"n", StepId::kShowResultsTable},
      {"yes", StepId::kShowResultsTable}, {"", StepId::kShowResultsTable},       {"Yy", StepId::kShowResultsTable},
      {"1", StepId::kShowResultsTable},   {"y,{Enter}y", StepId::kShowMainMenu},  // a comma is a bad entry: asked again
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Harness h(std::string(c.line) + "{Enter}");
    h.program->Locate(15, 1);
    EXPECT_EQ(AskPracticeAgain(*h.program).step, c.next);
    EXPECT_TRUE(StartsWith(test::RowText(h.program->screen, 15), "DO YOU WANT TO PRACTICE AGAIN? "));
    EXPECT_EQ(h.presenter->keys_left(), 0u);
  }
}

TEST(AskPracticeAgain, IsAskedBelowTheLastFeedback) {
  struct Case {
    test::SeededProblem seeded;
    int row;
  };
  const Case cases[] = {
      {test::kAdditionProblem, 15}, {test::kMultiplicationByOneDigit, 15}, {test::kMultiplicationByTwoDigits, 21}};
  for (const Case& c : cases) {
    const int op = c.seeded.operation;
    SCOPED_TRACE(std::to_string(op) + ", b " + std::to_string(c.seeded.problem.b));
    Harness h("1{Enter}" + RightKeys(op, c.seeded.problem) + "n{Enter}");
    h.program->random = test::StateOf(c.seeded);
    RunProblemSet(*h.program, op);
    AskPracticeAgain(*h.program);
    EXPECT_TRUE(StartsWith(test::RowText(h.program->screen, c.row), "DO YOU WANT TO PRACTICE AGAIN? n "));
  }
}

// Whole sets through the chain: the menu, four problems of each operation
// (right on try 1, 2, 3, wrong three times), back to the menu with "y" each
// time, then one more addition problem in a second set.
TEST(ProblemSets, WholeSetsOfEachOperationAddUpInScoreTable) {
  // A Program started mid-run is not seeded: these are the problems of its
  // sequence, four of each operation in turn, then one addition.
  const Drawn problems[4][4] = {
      {{66, 52, 118}, {56, 33, 89}, {34, 71, 105}, {11, 70, 81}},
      {{262, 71, 191}, {109, 41, 68}, {272, 79, 193}, {174, 96, 78}},
      {{71, 5, 355}, {76, 27, 2052}, {46, 55, 2530}, {13, 43, 559}},
      {{160, 10, 16}, {299, 13, 23}, {90, 6, 15}, {459, 17, 27}},
  };
  const Drawn last = {57, 88, 145};
  std::string keys;
  for (int op = 1; op <= 4; ++op) {
    keys += std::to_string(op) + "4{Enter}";
    for (int wrong = 0; wrong <= 3; ++wrong) {
      const Drawn& d = problems[op - 1][wrong];
      // A try may follow a row that filled by itself.
      for (int t = 0; t < wrong; ++t) keys += test::WrongDigitKeys(op, d);
      if (wrong < 3) keys += RightKeys(op, d);
    }
    keys += "y{Enter}";
  }
  keys +=
      "1"
      "1{Enter}" +
      RightKeys(kAddition, last) +
      "no{Enter}"
      "{Enter}";
  Harness h(keys);
  const RunResult result = h.Run({StepId::kShowMainMenu});
  EXPECT_EQ(result.status, ExitStatus::kOk) << result.message;
  EXPECT_EQ(h.presenter->keys_left(), 0u);
  EXPECT_EQ(Scores(*h.program), (std::vector<float>{2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
  // The second addition set numbers its problem from 1 again.
  const std::string* last_correct = nullptr;
  for (const std::string& s : h.seen)
    if (s.find(kCorrect) != std::string::npos) last_correct = &s;
  ASSERT_NE(last_correct, nullptr);
  EXPECT_TRUE(StartsWith(RowFrom(*last_correct, 5, 34), "PROBLEM # 1 "));
}

TEST(ProblemSets, TheSameSeedTimeGivesTheSameProblems) {
  // Three problems of each operation, every try answered wrong; the run
  // seeds from the fixed clock as a whole run does. Only the wrong answers
  // of a multiplication depend on its problem: the multiplications of each
  // seed time.
  auto run = [](double seed_seconds, const std::vector<Drawn>& multiplications) {
    std::string keys;
    for (int op = 1; op <= 4; ++op) {
      keys += std::to_string(op) + "3{Enter}";
      for (int i = 0; i < 3; ++i) {
        const Drawn d = op == kMultiplication ? multiplications[static_cast<std::size_t>(i)] : Drawn{};
        for (int t = 0; t < 3; ++t) keys += WrongKeys(op, d);
      }
      keys += "y{Enter}";
    }
    keys += "5{Enter}";
    Harness seeded(keys, seed_seconds);
    seeded.program->SeedFromClock();
    EXPECT_EQ(seeded.Run({StepId::kShowMainMenu}).status, ExitStatus::kOk);
    EXPECT_EQ(seeded.presenter->keys_left(), 0u);
    return seeded.seen;
  };
  const std::vector<Drawn> at_45296 = {{66, 2, 132}, {51, 52, 2652}, {32, 36, 1152}};
  const auto first = run(45296.78, at_45296);
  EXPECT_EQ(run(45296.78, at_45296), first);
  EXPECT_NE(run(45297.78, {{64, 41, 2624}, {37, 59, 2183}, {48, 25, 1200}}), first);
}

}  // namespace
}  // namespace qw
