/*
 * Builds finished tries by hand and checks which slips FindPatterns reads out of their numbers.
 * The result is a set of bits, one for each ColumnPattern, so comparing it with the set from Bits
 * fails on a pattern too many as well as on one missed. Try makes the plain tries, and Worksheet
 * adds the rows in which the partial products stand. The last test checks how PatternExample and
 * ProblemText write such tries out as text.
 */
#include "report/Patterns.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TryLine.h"

namespace qw {
namespace {

// The right answer comes before the typed one. Both are doubles, so a call with the two swapped
// still compiles.
RecordLine Try(RecordOperation op, double a, double b, double expected, double answer) {
  return test::TryLine(op, a, b, expected, answer);
}

// A worksheet try of a x b with its first and second partial products as
// read (the second with its zero) and the total.
RecordLine Worksheet(double a, double b, double ones, double tens, double total) {
  RecordLine line = Try(RecordOperation::kMultiplication, a, b, a * b, total);
  // For 34 x 26, b splits into 6 and 2, so the right rows are 6 * 34 = 204 and 2 * 34 * 10 = 680,
  // which add up to 884. A b of 100 or more would leave more than one digit in b_tens.
  const double b_ones = static_cast<double>(static_cast<long>(b) % 10);
  const double b_tens = static_cast<double>(static_cast<long>(b) / 10);
  line.rows = {{RecordRow::Kind::kOnes, ones, b_ones * a, true, true, {}},
               {RecordRow::Kind::kTens, tens, b_tens * a * 10, true, true, {}},
               {RecordRow::Kind::kTotal, total, a * b, true, true, {}}};
  return line;
}

unsigned Bits(std::initializer_list<ColumnPattern> patterns) {
  unsigned bits = 0;
  // The bit number is the enum's own value, so an empty list gives 0 and a pattern listed twice
  // changes nothing.
  for (ColumnPattern p : patterns) bits |= 1u << static_cast<int>(p);
  return bits;
}

using P = ColumnPattern;
using Op = RecordOperation;

// Several cases that want 0 are near misses: 41 + 27 = 58 is ten short, just as a forgotten carry
// would leave it, but 1 + 7 = 8 has no carry to forget.
TEST(FindPatterns, EachPatternOnATryMadeToShowIt) {
  struct Case {
    const char* name;
    RecordLine line;
    unsigned want;
  };
  // 47 + 38 = 75 comes from writing the 5 of 15 and then 4 + 3 = 7. In 134 - 57 = 87 the ones
  // borrow, 14 - 7 = 7, but the tens are still taken as 13 - 5 = 8. Taking the smaller digit from
  // the larger gives 7 - 4 = 3 and 5 - 3 = 2, hence 123 and both borrow patterns.
  const Case cases[] = {
      {"carry forgotten: 47 + 38 = 75", Try(Op::kAddition, 47, 38, 85, 75), Bits({P::kCarryForgottenTens})},
      {"carry forgotten past the hundreds: 95 + 17 = 102", Try(Op::kAddition, 95, 17, 112, 102),
       Bits({P::kCarryForgottenTens})},
      {"the carry into the hundreds not written: 95 + 17 = 12", Try(Op::kAddition, 95, 17, 112, 12),
       Bits({P::kCarryForgottenHundreds})},
      {"the carry into the hundreds forgotten: 56 + 78 = 34", Try(Op::kAddition, 56, 78, 134, 34),
       Bits({P::kCarryForgottenHundreds})},
      {"no carry at all: 56 + 78 = 24", Try(Op::kAddition, 56, 78, 134, 24),
       Bits({P::kCarryForgottenTens, P::kCarryForgottenHundreds})},
      {"the tens' carry forgotten leaves none for the hundreds: 45 + 55 = 90", Try(Op::kAddition, 45, 55, 100, 90),
       Bits({P::kCarryForgottenTens})},
      {"the carry into the thousands: 345 + 678 = 23", Try(Op::kAddition, 345, 678, 1023, 23),
       Bits({P::kCarryForgottenThousands})},
      {"no carry to forget: 41 + 27 = 58", Try(Op::kAddition, 41, 27, 68, 58), 0},
      {"the hundreds left off, with no carry there: 141 + 27 = 68", Try(Op::kAddition, 141, 27, 168, 68), 0},
      {"ones wrong as well: 47 + 38 = 74", Try(Op::kAddition, 47, 38, 85, 74), 0},
      {"two short in the tens: 47 + 38 = 65", Try(Op::kAddition, 47, 38, 85, 65), 0},
      {"borrow taken but the tens not lowered: 134 - 57 = 87", Try(Op::kSubtraction, 134, 57, 77, 87),
       Bits({P::kBorrowNotTakenTens})},
      {"nothing borrowed, smaller from larger: 134 - 57 = 123", Try(Op::kSubtraction, 134, 57, 77, 123),
       Bits({P::kBorrowNotTakenTens, P::kBorrowNotTakenHundreds})},
      {"the ones smaller from larger, the tens right: 134 - 57 = 83", Try(Op::kSubtraction, 134, 57, 77, 83),
       Bits({P::kBorrowNotTakenTens})},
      {"no borrow from the hundreds for the tens: 139 - 78 = 141", Try(Op::kSubtraction, 139, 78, 61, 141),
       Bits({P::kBorrowNotTakenHundreds})},
      {"the hundreds not lowered: 139 - 78 = 161", Try(Op::kSubtraction, 139, 78, 61, 161),
       Bits({P::kBorrowNotTakenHundreds})},
      {"a 0 in the tens not lowered: 100 - 1 = 109", Try(Op::kSubtraction, 100, 1, 99, 109),
       Bits({P::kBorrowNotTakenTens})},
      {"the thousands not lowered: 2345 - 1560 = 1785", Try(Op::kSubtraction, 2345, 1560, 785, 1785),
       Bits({P::kBorrowNotTakenThousands})},
      {"no borrow needed: 158 - 23 = 145", Try(Op::kSubtraction, 158, 23, 135, 145), 0},
      {"borrow needed, another slip: 134 - 57 = 76", Try(Op::kSubtraction, 134, 57, 77, 76), 0},
      {"a number taken from a smaller one: 57 - 134", Try(Op::kSubtraction, 57, 134, -77, 123), 0},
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
  // With the answer 75 this try does show a forgotten carry, so the changes made to it below are
  // what bring the result to 0.
  RecordLine line = Try(Op::kAddition, 47, 38, 85, 75);
  line.answer = -75;
  EXPECT_EQ(FindPatterns(line), 0u);
  line.answer = 7.5;
  EXPECT_EQ(FindPatterns(line), 0u);
  line.has_answer = false;
  line.answer = 75;
  EXPECT_EQ(FindPatterns(line), 0u);
  // A double this large fits no built-in integer type, and converting it to one is undefined in
  // C++, so its digits cannot be had by a plain cast.
  line = Try(Op::kAddition, 1e300, 38, 1e300, 75);
  EXPECT_EQ(FindPatterns(line), 0u);
}

TEST(PatternExample, WritesTheLearnersOwnNumbers) {
  EXPECT_EQ(PatternExample(P::kCarryForgottenTens, Try(Op::kAddition, 47, 38, 85, 75)), "47 + 38 = 75 (right: 85)");
  EXPECT_EQ(PatternExample(P::kBorrowNotTakenHundreds, Try(Op::kSubtraction, 139, 78, 61, 141)),
            "139 - 78 = 141 (right: 61)");
  // A partial product pattern quotes the faulty row instead of the total: 6800 stands in the tens
  // row, so the text says second row and gives 680 as right.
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
