/*
 * Turns a problem's numbers into the keystrokes a learner would type, and checks drawn problems
 * against expected ones. RightKeys builds its column answers row by row through RowKeys, while
 * division is typed as an ordinary number. StateOf gives the random state from which a seeded
 * problem is drawn.
 */
#include "drills/DrillSupport.h"

#include "presenters/headless/Snapshot.h"

namespace qw::test {

RandomSequence StateOf(const SeededProblem& seeded) {
  RandomSequence r;
  r.Seed(seeded.seconds);
  return r;
}

void ExpectProblemsDrawn(Program& program, int operation, const std::vector<Drawn>& problems) {
  // A copy taken before any draw; advancing it twice per problem gives the state the program must
  // end in.
  RandomSequence two_draws_each = program.random;
  for (std::size_t i = 0; i < problems.size(); ++i) {
    const ProblemNumbers got = ChooseProblemNumbers(program, operation);
    EXPECT_EQ(got.a, static_cast<float>(problems[i].a)) << "problem " << i + 1;
    EXPECT_EQ(got.b, static_cast<float>(problems[i].b)) << "problem " << i + 1;
    EXPECT_EQ(got.expected, static_cast<float>(problems[i].expected)) << "problem " << i + 1;
    two_draws_each.NextFraction();
    two_draws_each.NextFraction();
  }
  EXPECT_EQ(program.random.state(), two_draws_each.state());
}

std::string RowKeys(long value, int most_digits) {
  std::string digits = std::to_string(value);
  // Column entry runs from the ones digit leftwards: with three digits at most, 50 becomes 05 plus
  // Enter, and 567 becomes 765 alone.
  std::string keys(digits.rbegin(), digits.rend());
  if (static_cast<int>(digits.size()) < most_digits) keys += "{Enter}";
  return keys;
}

std::string RightKeys(int operation, const Drawn& d) {
  if (operation == 4) return std::to_string(d.expected) + "{Enter}";
  // For 63 x 27 the rows are 441, 126 and 1701, typed as 144, 621 and 1071.
  if (operation == 3 && d.b >= 10) {
    const long ones = (d.b % 10) * d.a;
    const long tens = (d.b / 10) * d.a;  // typed without its trailing zero
    return RowKeys(ones, 3) + RowKeys(tens, 3) + RowKeys(d.expected, 4);
  }
  return RowKeys(d.expected, 3);
}

std::string WrongKeys(int operation, const Drawn& d) {
  if (operation == 4) return "0{Enter}";
  // One Enter for each worksheet row, leaving all three at 0.
  if (operation == 3 && d.b >= 10) return "{Enter}{Enter}{Enter}";
  return "{Enter}";
}

std::string WrongDigitKeys(int operation, const Drawn& d) {
  return operation == 3 && d.b >= 10 ? "0{Enter}0{Enter}0{Enter}" : "0{Enter}";
}

std::string RowFrom(const std::string& snapshot, int row, int col) {
  std::size_t start = 0;
  for (int r = 1; r < row; ++r) start = snapshot.find('\n', start) + 1;
  const std::size_t end = snapshot.find('\n', start);
  return snapshot.substr(start + static_cast<std::size_t>(col - 1), end - start - static_cast<std::size_t>(col - 1));
}

}  // namespace qw::test
