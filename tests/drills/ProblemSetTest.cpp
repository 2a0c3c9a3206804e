#include "drills/ProblemSet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drills/DrillSupport.h"
#include "support/Golden.h"
#include "support/Harness.h"

namespace qw {
namespace {

using test::DrawFor;
using test::Drawn;
using test::Harness;
using test::PauseRun;
using test::RightKeys;
using test::RowFrom;
using test::StateWhere;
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

std::vector<float> OneCell(int op, int col, float n = 1) {
  std::vector<float> all(16, 0.0f);
  all[static_cast<std::size_t>((op - 1) * 4 + col - 1)] = n;
  return all;
}

TEST(ChooseProblemNumbers, DrawsInTheOrderOfTheTableAndStaysInRange) {
  struct Range {
    long a_lo, a_hi, b_lo, b_hi;
  };
  const Range ranges[] = {{10, 89, 10, 89}, {100, 299, 1, 99}, {10, 79, 2, 71}, {10, 600, 1, 20}};
  for (int op = 1; op <= 4; ++op) {
    SCOPED_TRACE(op);
    Harness h;
    h.program->random.Seed(12345.67f);
    RandomSequence r = h.program->random;
    for (int i = 0; i < 2000; ++i) {
      const Drawn want = DrawFor(r, op);
      const ProblemNumbers got = ChooseProblemNumbers(*h.program, op);
      ASSERT_EQ(got.a, static_cast<float>(want.a)) << i;
      ASSERT_EQ(got.b, static_cast<float>(want.b)) << i;
      ASSERT_EQ(got.expected, static_cast<float>(want.expected)) << i;
      const Range& range = ranges[op - 1];
      ASSERT_GE(want.a, range.a_lo);
      ASSERT_LE(want.a, range.a_hi);
      ASSERT_GE(want.b, range.b_lo);
      ASSERT_LE(want.b, range.b_hi);
    }
    // Two draws per problem, no more.
    EXPECT_EQ(h.program->random.state(), r.state());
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
  int op;
  bool two_digit_b;  // multiplication only
  int wrong_tries;   // 0 to 3
};

TEST(RunProblemSet, EachWayThroughTheThreeTriesCountsInOneCell) {
  std::vector<TryCase> cases;
  const char* names[] = {"right on try 1", "right on try 2", "right on try 3", "wrong three times"};
  for (int op = 1; op <= 4; ++op)
    for (int wrong = 0; wrong <= 3; ++wrong) {
      cases.push_back({names[wrong], op, false, wrong});
      if (op == kMultiplication) cases.push_back({names[wrong], op, true, wrong});
    }
  for (const TryCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ", operation " + std::to_string(c.op) + (c.two_digit_b ? ", b 10 or more" : ""));
    const RandomSequence state =
        StateWhere(c.op, [&](const Drawn& d) { return c.op != kMultiplication || (d.b >= 10) == c.two_digit_b; });
    RandomSequence probe = state;
    const Drawn d = DrawFor(probe, c.op);
    std::string keys = "1{Enter}";
    for (int t = 0; t < c.wrong_tries; ++t) keys += WrongKeys(c.op, d);
    if (c.wrong_tries < 3) keys += RightKeys(c.op, d);

    PauseRun run(keys);
    Program& p = run.program;
    p.random = state;
    EXPECT_EQ(RunProblemSet(p, c.op).step, StepId::kAskPracticeAgain);
    EXPECT_EQ(run.presenter.keys_left(), 0u);
    const int cell = c.wrong_tries < 3 ? c.wrong_tries + 1 : 4;
    EXPECT_EQ(Scores(p), OneCell(c.op, cell));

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
      if (c.op == kMultiplication && c.two_digit_b) row = 20, col = 20;
      if (c.op == kDivision) {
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

// A random state whose first two problems of `op` satisfy `first` and
// `second` (searched over whole-second seeds).
template <typename First, typename Second>
RandomSequence TwoProblemsWhere(int op, First first, Second second) {
  for (int seconds = 0; seconds < 86400; ++seconds) {
    RandomSequence r;
    r.Seed(static_cast<float>(seconds));
    RandomSequence probe = r;
    const Drawn d1 = DrawFor(probe, op);
    const Drawn d2 = DrawFor(probe, op);
    if (first(d1) && second(d2)) return r;
  }
  ADD_FAILURE() << "no seed gives the wanted problems";
  return {};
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
    bool (*first)(const Drawn&);   // the first problem: a row that fills
    bool (*second)(const Drawn&);  // the second: its last row fills too
  };
  static constexpr auto kThree = [](long v) { return v >= 100; };
  const Case cases[] = {
      {"addition", kAddition, [](const Drawn& d) { return kThree(d.expected); },
       [](const Drawn& d) { return kThree(d.expected); }},
      {"subtraction", kSubtraction, [](const Drawn& d) { return kThree(d.expected); },
       [](const Drawn& d) { return kThree(d.expected); }},
      {"multiplication by one digit", kMultiplication, [](const Drawn& d) { return d.b < 10 && kThree(d.expected); },
       [](const Drawn& d) { return d.b < 10 && kThree(d.expected); }},
      {"worksheet, the first row fills", kMultiplication,
       [](const Drawn& d) { return d.b >= 10 && kThree((d.b % 10) * d.a) && !kThree((d.b / 10) * d.a); },
       [](const Drawn& d) { return d.b >= 10 && d.expected >= 1000; }},
      {"worksheet, the second row fills", kMultiplication,
       [](const Drawn& d) { return d.b >= 10 && !kThree((d.b % 10) * d.a) && kThree((d.b / 10) * d.a); },
       [](const Drawn& d) { return d.b >= 10 && d.expected >= 1000; }},
      {"worksheet, only the total fills", kMultiplication,
       [](const Drawn& d) {
         return d.b >= 10 && !kThree((d.b % 10) * d.a) && !kThree((d.b / 10) * d.a) && d.expected >= 1000;
       },
       [](const Drawn& d) { return d.b >= 10 && d.expected >= 1000; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RandomSequence state = TwoProblemsWhere(c.op, c.first, c.second);
    RandomSequence probe = state;
    const Drawn d1 = DrawFor(probe, c.op);
    const Drawn d2 = DrawFor(probe, c.op);
    Harness h("2{Enter}" + KeysWithEnterAfterEveryRow(c.op, d1) + KeysWithEnterAfterEveryRow(c.op, d2) + "y{Enter}");
    Program& p = *h.program;
    p.random = state;
    EXPECT_EQ(RunProblemSet(p, c.op).step, StepId::kAskPracticeAgain);
    EXPECT_EQ(Scores(p), OneCell(c.op, 1, 2));
    EXPECT_EQ(AskPracticeAgain(p).step, StepId::kShowMainMenu);
    EXPECT_EQ(h.presenter->keys_left(), 0u);
  }
}

TEST(RunProblemSet, ARightTotalWithAWrongPartialProductIsCorrect) {
  const RandomSequence state = StateWhere(kMultiplication, [](const Drawn& d) { return d.b >= 10 && d.b % 10 != 0; });
  RandomSequence probe = state;
  const Drawn d = DrawFor(probe, kMultiplication);
  // The ones partial product left at 0 (wrong), the tens one and the total right.
  const std::string keys =
      "1{Enter}"
      "{Enter}" +
      test::RowKeys((d.b / 10) * d.a, 3) + test::RowKeys(d.expected, 4);
  PauseRun run(keys);
  run.program.random = state;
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
    int op;
    bool two_digit_b;
    char sign;
  };
  const Case cases[] = {{kAddition, true, '+'},
                        {kSubtraction, false, '-'},
                        {kSubtraction, true, '-'},
                        {kMultiplication, false, 'x'},
                        {kMultiplication, true, 'x'}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.op) + (c.two_digit_b ? " b 10 or more" : " b below 10"));
    const RandomSequence state = StateWhere(c.op, [&](const Drawn& d) { return (d.b >= 10) == c.two_digit_b; });
    RandomSequence probe = state;
    const Drawn d = DrawFor(probe, c.op);
    Harness h("1{Enter}" + RightKeys(c.op, d));
    h.program->random = state;
    RunProblemSet(*h.program, c.op);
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
  const RandomSequence state = StateWhere(kMultiplication, [](const Drawn& d) { return d.b >= 10; });
  PauseRun run(
      "1{Enter}"
      "1{Enter}1{Enter}1{Enter}"
      "{Enter}{Enter}{Enter}"
      "{Enter}{Enter}{Enter}");
  run.program.random = state;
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
    int op;
    const char* golden;
  };
  const Case cases[] = {{kAddition, "drills/addition_correct"}, {kSubtraction, "drills/subtraction_small_b"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    const RandomSequence state = StateWhere(c.op, [&](const Drawn& d) { return c.op == kAddition || d.b < 10; });
    RandomSequence probe = state;
    const Drawn d = DrawFor(probe, c.op);
    // Addition right at once; subtraction a wrong digit first.
    PauseRun run("1{Enter}" + (c.op == kAddition ? RightKeys(c.op, d) : "1{Enter}" + RightKeys(c.op, d)));
    run.program.random = state;
    RunProblemSet(run.program, c.op);
    ASSERT_FALSE(run.presenter.pauses.empty());
    EXPECT_TRUE(test::MatchesGoldenText(run.presenter.pauses[0].text(), c.golden));
  }
}

TEST(RunProblemSet, DivisionAnswerThatIsNotANumberIsAskedAgain) {
  Harness h;
  RandomSequence probe = h.program->random;
  const Drawn d = DrawFor(probe, kDivision);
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
  RandomSequence probe;
  std::string keys = "4{Enter}";
  const Drawn d1 = DrawFor(probe, kDivision), d2 = DrawFor(probe, kDivision), d3 = DrawFor(probe, kDivision),
              d4 = DrawFor(probe, kDivision);
  keys += RightKeys(kDivision, d1);
  keys += "0{Enter}-5{Enter}" + RightKeys(kDivision, d2);
  keys += "0{Enter}0{Enter}0{Enter}";
  keys += std::to_string(d4.expected) + ".5{Enter}" + RightKeys(kDivision, d4);
  (void)d3;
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
    int op;
    bool two_digit_b;
    int row;
  };
  const Case cases[] = {{kAddition, true, 15}, {kMultiplication, false, 15}, {kMultiplication, true, 21}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.op) + (c.two_digit_b ? " b 10 or more" : " b below 10"));
    const RandomSequence state = StateWhere(c.op, [&](const Drawn& d) { return (d.b >= 10) == c.two_digit_b; });
    RandomSequence probe = state;
    const Drawn d = DrawFor(probe, c.op);
    Harness h("1{Enter}" + RightKeys(c.op, d) + "n{Enter}");
    h.program->random = state;
    RunProblemSet(*h.program, c.op);
    AskPracticeAgain(*h.program);
    EXPECT_TRUE(StartsWith(test::RowText(h.program->screen, c.row), "DO YOU WANT TO PRACTICE AGAIN? n "));
  }
}

// Whole sets through the chain: the menu, four problems of each operation
// (right on try 1, 2, 3, wrong three times), back to the menu with "y" each
// time, then one more addition problem in a second set.
TEST(ProblemSets, WholeSetsOfEachOperationAddUpInScoreTable) {
  RandomSequence r;  // a Program started mid-run is not seeded
  std::string keys;
  for (int op = 1; op <= 4; ++op) {
    keys += std::to_string(op) + "4{Enter}";
    for (int wrong = 0; wrong <= 3; ++wrong) {
      const Drawn d = DrawFor(r, op);
      // A try may follow a row that filled by itself.
      for (int t = 0; t < wrong; ++t) keys += test::WrongDigitKeys(op, d);
      if (wrong < 3) keys += RightKeys(op, d);
    }
    keys += "y{Enter}";
  }
  keys +=
      "1"
      "1{Enter}" +
      RightKeys(kAddition, DrawFor(r, kAddition)) +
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
  // seeds from the fixed clock as a whole run does.
  auto run = [](double seed_seconds) {
    RandomSequence r;
    r.Seed(static_cast<float>(seed_seconds));
    std::string keys;
    for (int op = 1; op <= 4; ++op) {
      keys += std::to_string(op) + "3{Enter}";
      for (int i = 0; i < 3; ++i) {
        const Drawn d = DrawFor(r, op);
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
  const auto first = run(45296.78);
  EXPECT_EQ(run(45296.78), first);
  EXPECT_NE(run(45297.78), first);
}

}  // namespace
}  // namespace qw
