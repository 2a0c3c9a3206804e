// Problems asked again (--retry-missed): first in their set, oldest first,
// each in the place of a drawn problem whose draws are still made.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "drills/DrillSupport.h"
#include "drills/ProblemSet.h"
#include "support/Harness.h"

namespace qw {
namespace {

using test::Drawn;
using test::Harness;
using test::RightKeys;

constexpr float kSeed = 41234.5f;

Drawn Retried(int operation, long a, long b) {
  Drawn d{a, b, 0};
  switch (operation) {
    case 1: d.expected = a + b; break;
    case 2: d.expected = a - b; break;
    case 3: d.expected = a * b; break;
    default: d.expected = a / b; break;
  }
  return d;
}

// The problems the screens showed, in order: (a, b) of each "What is"
// (column forms: rows 10 and 11 of every problem screen; division: every
// line of the dialogue on the last screen).
std::vector<std::pair<long, long>> ShownProblems(int operation, const std::vector<std::string>& screens,
                                                 const std::string& last) {
  std::vector<std::pair<long, long>> shown;
  if (operation == 4) {
    // "What is  56 / 7   ": the numbers in their print format.
    const std::string what = "What is ";
    for (std::size_t at = last.find(what); at != std::string::npos; at = last.find(what, at + 1)) {
      std::size_t end = 0;
      const long a = std::stol(last.substr(at + what.size()), &end);
      const std::size_t slash = last.find('/', at + what.size() + end);
      shown.emplace_back(a, std::stol(last.substr(slash + 1)));
    }
    return shown;
  }
  std::string last_number;
  for (const std::string& screen : screens) {
    const std::string number = test::RowFrom(screen, 5, 34).substr(0, 14);
    if (number.rfind("PROBLEM #", 0) != 0) {
      last_number.clear();  // another screen between two problems numbered alike
      continue;
    }
    if (number == last_number) continue;
    last_number = number;
    const std::string a = test::RowFrom(screen, 10, 40).substr(0, 6);
    const std::string b = test::RowFrom(screen, 11, 42).substr(0, 4);
    shown.emplace_back(std::stol(a), std::stol(b));
  }
  return shown;
}

struct RetryCase {
  int operation;
  std::vector<std::pair<long, long>> again;  // oldest first
  std::vector<Drawn> third_and_fourth;       // the draws of the seed
};

TEST(RetryMissed, ProblemsToAskAgainComeFirstAndTheDrawsGoOn) {
  const RetryCase cases[] = {
      {1, {{47, 38}, {36, 27}}, {{43, 88, 131}, {65, 71, 136}}},
      {2, {{134, 57}, {250, 8}}, {{183, 98, 85}, {239, 77, 162}}},
      {3, {{34, 26}, {7, 8}}, {{39, 70, 2730}, {58, 55, 3190}}},
      {4, {{56, 7}, {252, 12}}, {{270, 9, 30}, {364, 14, 26}}},
  };
  for (const RetryCase& c : cases) {
    SCOPED_TRACE(c.operation);
    // Four problems: the two to ask again, then the third and fourth problems
    // of the sequence (the first two are drawn and passed over).
    std::vector<Drawn> want;
    for (const auto& [a, b] : c.again) want.push_back(Retried(c.operation, a, b));
    want.insert(want.end(), c.third_and_fourth.begin(), c.third_and_fourth.end());
    std::string keys = "4{Enter}";
    for (const Drawn& d : want) keys += RightKeys(c.operation, d);
    Harness h(keys);
    Program& p = *h.program;
    p.random.Seed(kSeed);
    for (const auto& [a, b] : c.again)
      p.retry_missed.Add(c.operation, {static_cast<double>(a), static_cast<double>(b)});
    EXPECT_EQ(RunProblemSet(p, c.operation).step, StepId::kAskPracticeAgain);

    std::vector<std::pair<long, long>> expected;
    for (const Drawn& d : want) expected.emplace_back(d.a, d.b);
    EXPECT_EQ(ShownProblems(c.operation, h.seen, ScreenText(p.screen)), expected);
    // Every problem was the one its keys answer: all right at the first try.
    EXPECT_EQ(p.score_table.at(c.operation, 1), 4.0f);
    EXPECT_EQ(p.retry_missed.size(c.operation), 0u);
  }
}

TEST(RetryMissed, TheListLastsTheRunAndSkipsWhatTheScreensCannotAsk) {
  // The first problem of each set is one asked again, in place of the first
  // and second problems of the seed; these are its third and fourth.
  const Drawn third = {43, 88, 131};
  const Drawn fourth = {65, 71, 136};
  const Drawn again1 = Retried(1, 47, 38);
  const Drawn again2 = Retried(1, 36, 27);
  // Set one: one problem; set two: the other problem to ask again, then draws.
  const std::string keys = "1{Enter}" + RightKeys(1, again1) + "y{Enter}" + "1" + "3{Enter}" + RightKeys(1, again2) +
                           RightKeys(1, third) + RightKeys(1, fourth) + "n{Enter}";
  Harness h(keys);
  Program& p = *h.program;
  p.random.Seed(kSeed);
  p.retry_missed.Add(1, {5, 38});     // one digit: not the column form of addition
  p.retry_missed.Add(1, {47.5, 38});  // not whole
  p.retry_missed.Add(1, {47, 38});
  p.retry_missed.Add(1, {36, 27});
  p.retry_missed.Add(4, {57, 7});  // does not divide: never asked
  EXPECT_EQ(RunProblemSet(p, 1).step, StepId::kAskPracticeAgain);
  EXPECT_EQ(AskPracticeAgain(p).step, StepId::kShowMainMenu);
  // The menu's key is the next one; the chain would show the menu here.
  EXPECT_EQ(p.PollKey(), CharKey('1'));
  EXPECT_EQ(RunProblemSet(p, 1).step, StepId::kAskPracticeAgain);
  EXPECT_EQ(p.score_table.at(1, 1), 4.0f);
  const auto shown = ShownProblems(1, h.seen, "");
  const std::vector<std::pair<long, long>> want = {{47, 38}, {36, 27}, {third.a, third.b}, {fourth.a, fourth.b}};
  EXPECT_EQ(shown, want);

  ProblemNumbers n;
  EXPECT_FALSE(RetriedProblemNumbers(4, 57, 7, n));
  EXPECT_FALSE(RetriedProblemNumbers(3, 99, 99 + 1, n));
  EXPECT_TRUE(RetriedProblemNumbers(3, 99, 99, n));
  EXPECT_EQ(n.expected, 9801.0f);
  EXPECT_FALSE(RetriedProblemNumbers(2, 99, 5, n));
  EXPECT_TRUE(RetriedProblemNumbers(4, 252, 12, n));
  EXPECT_EQ(n.expected, 21.0f);
}

}  // namespace
}  // namespace qw
