/*
 * Checks how a recorded try is split into arithmetic facts, how facts are numbered, and how the
 * times for them are summed up. A try line goes through FactsOfTry, which fills an array of fact
 * numbers, each marked right or wrong, and FactAt and FactText turn the numbers into readable text
 * for the comparison. The median times are tested apart from this, on FactTimes alone: rounding,
 * large counts, and merging one learner's times into another's.
 */
#include "report/Facts.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/TryLine.h"

namespace qw {
namespace {

using Op = RecordOperation;

RecordLine FirstTry(Op op, double a, double b, double expected, double answer) {
  return test::TryLine(op, a, b, expected, answer);
}

// Turns the fact numbers into text so that a failure reads as "7 + 8" and not as an index. Only
// the first `count` entries of the array are read.
std::vector<std::pair<std::string, bool>> Facts(const RecordLine& line) {
  FactScore scores[kMostFactsPerTry];
  const int count = FactsOfTry(line, scores);
  std::vector<std::pair<std::string, bool>> facts;
  for (int i = 0; i < count; ++i) facts.emplace_back(FactText(FactAt(scores[i].fact)), scores[i].right);
  return facts;
}

TEST(FactsOfTry, TheFactsOfEachOperationAndWhetherTheyCameRight) {
  RecordLine second_try = FirstTry(Op::kMultiplication, 7, 8, 56, 56);
  // The numbers are those of the first case below and only the try number differs, so an empty
  // result can come from nothing else.
  second_try.try_number = 2;
  struct Case {
    const char* name;
    RecordLine line;
    std::vector<std::pair<std::string, bool>> want;
  };
  // A column of an addition is right with or without the carry: for 4 + 3 a tens digit of 7 or 8
  // passes and 9 does not. In a subtraction the answer can choose the fact: 134 - 57 gives 12 - 5
  // in the tens, but an answer of 87 shows 13 - 5 = 8.
  const Case cases[] = {
      {"7 x 8 = 56", FirstTry(Op::kMultiplication, 7, 8, 56, 56), {{"7 x 8", true}}},
      {"7 x 8 = 65", FirstTry(Op::kMultiplication, 7, 8, 56, 65), {{"7 x 8", false}}},
      {"12 x 12, the grid's corner", FirstTry(Op::kMultiplication, 12, 12, 144, 144), {{"12 x 12", true}}},
      {"a second try is no first try", second_try, {}},
      {"13 x 8: past the tables", FirstTry(Op::kMultiplication, 13, 8, 104, 104), {}},
      {"47 x 8: a drawn problem", FirstTry(Op::kMultiplication, 47, 8, 376, 376), {}},
      {"56 / 7 = 8: divisor 7, quotient 8", FirstTry(Op::kDivision, 56, 7, 8, 8), {{"56 / 7", true}}},
      {"57 / 7: no fact", FirstTry(Op::kDivision, 57, 7, 8.142857, 8), {}},
      {"252 / 12 = 21: the quotient past 12", FirstTry(Op::kDivision, 252, 12, 21, 21), {}},
      {"47 + 38 = 85: a fact a column", FirstTry(Op::kAddition, 47, 38, 85, 85), {{"7 + 8", true}, {"4 + 3", true}}},
      {"47 + 38 = 75: the carry forgotten, both facts right",
       FirstTry(Op::kAddition, 47, 38, 85, 75),
       {{"7 + 8", true}, {"4 + 3", true}}},
      {"47 + 38 = 95: the tens wrong", FirstTry(Op::kAddition, 47, 38, 85, 95), {{"7 + 8", true}, {"4 + 3", false}}},
      {"36 + 27 = 36: both wrong", FirstTry(Op::kAddition, 36, 27, 63, 36), {{"6 + 7", false}, {"3 + 2", false}}},
      {"47 + 8 = 55: the ones only", FirstTry(Op::kAddition, 47, 8, 55, 55), {{"7 + 8", true}}},
      {"158 - 23 = 135", FirstTry(Op::kSubtraction, 158, 23, 135, 135), {{"8 - 3", true}, {"5 - 2", true}}},
      {"134 - 57 = 77: a ten borrowed for the ones, the tens lowered to 2",
       FirstTry(Op::kSubtraction, 134, 57, 77, 77),
       {{"14 - 7", true}, {"12 - 5", true}}},
      {"134 - 57 = 87: the tens not lowered, 13 - 5 got right",
       FirstTry(Op::kSubtraction, 134, 57, 77, 87),
       {{"14 - 7", true}, {"13 - 5", true}}},
      {"134 - 57 = 123: nothing borrowed",
       FirstTry(Op::kSubtraction, 134, 57, 77, 123),
       {{"14 - 7", false}, {"12 - 5", false}}},
      {"100 - 15 = 85: the 0 of the tens lowered to 9",
       FirstTry(Op::kSubtraction, 100, 15, 85, 85),
       {{"10 - 5", true}, {"9 - 1", true}}},
      {"a negative answer gives no digits", FirstTry(Op::kAddition, 47, 38, 85, -85), {}},
      {"a fraction gives no digits", FirstTry(Op::kSubtraction, 134, 57, 77, 7.5), {}},
      {"a number past the columns", FirstTry(Op::kAddition, 1e12, 38, 1e12 + 38, 38), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Facts(c.line), c.want) << c.name;
}

TEST(Facts, EveryFactHasItsOwnNumberAndText) {
  // Getting the same index back from every fact proves that no two indexes share one.
  for (int index = 0; index < kFactCount; ++index) {
    const Fact fact = FactAt(index);
    ASSERT_EQ(FactIndex(fact.operation, fact.row, fact.column), index);
  }
  EXPECT_EQ(FactText(FactAt(0)), "0 + 0");
  EXPECT_EQ(FactText(FactAt(FactIndex(Op::kSubtraction, 9, 9))), "18 - 9");
  EXPECT_EQ(FactText(FactAt(kFactCount - 1)), "144 / 12");
}

TEST(FactTimes, TheMedianToTwoSignificantDigits) {
  struct Case {
    std::vector<double> ms;
    double median;
  };
  // Times are cut to two digits, not rounded, so 4380 gives 4300. Anything under 100 becomes 0 and
  // 150000 is held at 100000. Of an even number of times the lower middle one counts.
  const Case cases[] = {
      {{0}, 0},         {{99}, 0},        {{4380}, 4300},     {{9999}, 9900},       {{10000}, 10000},
      {{12345}, 12000}, {{99999}, 99000}, {{150000}, 100000}, {{1000, 9000}, 1000}, {{1000, 2000, 9000}, 2000},
  };
  for (const Case& c : cases) {
    FactTimes times;
    for (double ms : c.ms) times.Add(ms);
    EXPECT_EQ(times.MedianMs(), c.median) << c.ms[0];
  }
  // Without times there is no median at all, which differs from the median of 0 in the first case.
  EXPECT_FALSE(FactTimes().MedianMs());
  for (int bucket = 0; bucket < FactTimes::kBuckets; ++bucket)
    ASSERT_EQ(FactTimes::BucketOf(FactTimes::LowestMs(bucket)), bucket) << bucket;

  // Past 65,535 in one bucket the counts go on in 32 bits.
  FactTimes many;
  // Of 130,000 times the middle one falls among the 70,000 of 3 s. A 16-bit count would wrap to
  // 4,464 and move the median to 8 s.
  for (int i = 0; i < 70000; ++i) many.Add(3000);
  for (int i = 0; i < 60000; ++i) many.Add(8000);
  EXPECT_EQ(many.MedianMs(), 3000);

  // The class's times are its learners' added up, past a byte too.
  FactTimes one, other;
  for (int i = 0; i < 200; ++i) one.Add(3000);
  for (int i = 0; i < 200; ++i) other.Add(3000);
  for (int i = 0; i < 500; ++i) other.Add(8000);
  // On its own `one` has a median of 3 s. After the merge the middle of 900 times lies past the
  // 400 short ones.
  one.Merge(other);
  EXPECT_EQ(one.MedianMs(), 8000);  // 400 of 3 s, 500 of 8 s
}

}  // namespace
}  // namespace qw
