#include "report/Patterns.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qw {
namespace {

RecordLine Try(RecordOperation op, double a, double b, double expected, double answer) {
  RecordLine line;
  line.type = RecordType::kTry;
  line.learner = "ann";
  line.operation = op;
  line.a = a;
  line.b = b;
  line.expected = expected;
  line.answer = answer;
  line.has_answer = true;
  line.try_number = 1;
  line.correct = answer == expected;
  return line;
}

// A worksheet try of a x b with its first and second partial products as
// read (the second with its zero) and the total.
RecordLine Worksheet(double a, double b, double ones, double tens, double total) {
  RecordLine line = Try(RecordOperation::kMultiplication, a, b, a * b, total);
  const double b_ones = static_cast<double>(static_cast<long>(b) % 10);
  const double b_tens = static_cast<double>(static_cast<long>(b) / 10);
  line.rows = {{RecordRow::Kind::kOnes, ones, b_ones * a, true, true, {}},
               {RecordRow::Kind::kTens, tens, b_tens * a * 10, true, true, {}},
               {RecordRow::Kind::kTotal, total, a * b, true, true, {}}};
  return line;
}

unsigned Bits(std::initializer_list<ColumnPattern> patterns) {
  unsigned bits = 0;
  for (ColumnPattern p : patterns) bits |= 1u << static_cast<int>(p);
  return bits;
}

using P = ColumnPattern;
using Op = RecordOperation;

TEST(FindPatterns, EachPatternOnATryMadeToShowIt) {
  struct Case {
    const char* name;
    RecordLine line;
    unsigned want;
  };
  const Case cases[] = {
      {"carry forgotten: 47 + 38 = 75", Try(Op::kAddition, 47, 38, 85, 75), Bits({P::kCarryForgotten})},
      {"carry forgotten past the hundreds: 95 + 17 = 102", Try(Op::kAddition, 95, 17, 112, 102),
       Bits({P::kCarryForgotten})},
      {"no carry to forget: 41 + 27 = 58", Try(Op::kAddition, 41, 27, 68, 58), 0},
      {"ones wrong as well: 47 + 38 = 74", Try(Op::kAddition, 47, 38, 85, 74), 0},
      {"borrow taken but the tens not lowered: 134 - 57 = 87", Try(Op::kSubtraction, 134, 57, 77, 87),
       Bits({P::kBorrowNotTaken})},
      {"nothing borrowed, smaller from larger: 134 - 57 = 123", Try(Op::kSubtraction, 134, 57, 77, 123),
       Bits({P::kBorrowNotTaken})},
      {"no borrow needed: 158 - 23 = 145", Try(Op::kSubtraction, 158, 23, 135, 145), 0},
      {"borrow needed, another slip: 134 - 57 = 76", Try(Op::kSubtraction, 134, 57, 77, 76), 0},
      {"digits reversed: 47 + 38 = 58", Try(Op::kAddition, 47, 38, 85, 58), Bits({P::kDigitsReversed})},
      {"digits reversed, a zero: 5 x 10 typed 5, 0 gives 5", Try(Op::kMultiplication, 5, 10, 50, 5),
       Bits({P::kDigitsReversed})},
      {"digits reversed in a quotient: 252 / 12 = 12", Try(Op::kDivision, 252, 12, 21, 12), Bits({P::kDigitsReversed})},
      {"a number that reads the same both ways: 44 + 33 = 77", Try(Op::kAddition, 44, 33, 77, 77), 0},
      {"a right answer shows nothing", Try(Op::kAddition, 47, 38, 85, 85), 0},
      {"the tens row typed with its zero: 34 x 26, 6800", Worksheet(34, 26, 204, 6800, 1088),
       Bits({P::kPartialProductShifted})},
      {"the ones row short of a column: 34 x 25, 17", Worksheet(34, 25, 17, 680, 697),
       Bits({P::kPartialProductShifted})},
      {"a partial product wrong, the total right: 34 x 26, 194", Worksheet(34, 26, 194, 680, 884),
       Bits({P::kPartialProductWrong})},
      {"both rows faulty: shifted and wrong", Worksheet(34, 26, 2040, 690, 884),
       Bits({P::kPartialProductShifted, P::kPartialProductWrong})},
      {"right rows, wrong total", Worksheet(34, 26, 204, 680, 874), 0},
      {"a zero partial product typed as nothing: 34 x 20", Worksheet(34, 20, 0, 680, 680), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(FindPatterns(c.line), c.want) << c.name;
}

TEST(FindPatterns, NumbersNoDrillMakesShowNothing) {
  RecordLine line = Try(Op::kAddition, 47, 38, 85, 75);
  line.answer = -75;
  EXPECT_EQ(FindPatterns(line), 0u);
  line.answer = 7.5;
  EXPECT_EQ(FindPatterns(line), 0u);
  line.has_answer = false;
  line.answer = 75;
  EXPECT_EQ(FindPatterns(line), 0u);
  line = Try(Op::kAddition, 1e300, 38, 1e300, 75);
  EXPECT_EQ(FindPatterns(line), 0u);
}

TEST(PatternExample, WritesTheLearnersOwnNumbers) {
  EXPECT_EQ(PatternExample(P::kCarryForgotten, Try(Op::kAddition, 47, 38, 85, 75)), "47 + 38 = 75 (right: 85)");
  EXPECT_EQ(PatternExample(P::kPartialProductShifted, Worksheet(34, 26, 204, 6800, 1088)),
            "34 x 26: second row 6800 (right: 680)");
  EXPECT_EQ(PatternExample(P::kPartialProductWrong, Worksheet(34, 26, 194, 680, 884)),
            "34 x 26: first row 194 (right: 204)");
  EXPECT_EQ(ProblemText(Op::kSubtraction, 134, 57), "134 - 57");
  EXPECT_EQ(ProblemText(Op::kDivision, 56, 7), "56 / 7");
  EXPECT_EQ(ProblemText(Op::kMultiplication, 7, 8), "7 x 8");
}

}  // namespace
}  // namespace qw
