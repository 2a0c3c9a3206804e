// The facts a learner works: the times tables up to 12 x 12 and their
// divisions, and the single-digit pairs that the columns of addition and
// subtraction are made of, each counted from first tries, with how fast
// they came and whether they are fluent.
//
// SummaryBuilder finds the facts of every first try (FactsOfTry) and counts
// them per learner and per date, and for the class; the renderers show them
// as grids (HTML) and rows (text, CSV). Everything here has a fixed size: there
// are kFactCount facts, whatever the record holds.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "report/RecordReader.h"

namespace qw {

// The facts of each operation, as a grid of rows and columns:
//  - addition: a digit of the top number (rows) plus the digit below it
//    (columns), 0 to 9 each: "7 + 8";
//  - subtraction: the digit taken away (rows) and the difference (columns),
//    0 to 9 each, from a top digit of 0 to 18 (a ten borrowed included):
//    "14 - 7";
//  - multiplication: the table (rows) times the multiplier (columns), 1 to
//    12 each: "7 x 8";
//  - division: the divisor (rows) and the quotient (columns), 1 to 12 each:
//    "56 / 7".
struct FactGridShape {
  int first = 0;  // the number of the first row and of the first column
  int size = 0;   // rows, and columns
};
constexpr FactGridShape GridShape(RecordOperation operation) {
  const bool digits = operation == RecordOperation::kAddition || operation == RecordOperation::kSubtraction;
  return digits ? FactGridShape{0, 10} : FactGridShape{1, 12};
}

// A fact by number, 0 to kFactCount - 1: the operations in the order of
// kOperations, and in each the grid row by row.
inline constexpr std::array<int, 5> kGridStarts = {0, 100, 200, 344, 488};
inline constexpr int kFactCount = kGridStarts[4];
static_assert(kGridStarts[1] - kGridStarts[0] == 10 * 10 && kGridStarts[2] - kGridStarts[1] == 10 * 10 &&
                  kGridStarts[3] - kGridStarts[2] == 12 * 12 && kGridStarts[4] - kGridStarts[3] == 12 * 12,
              "each operation's grid whole, in the order of the operations");

struct Fact {
  RecordOperation operation = RecordOperation::kAddition;
  int row = 0;  // as numbered in the grid (GridShape().first up)
  int column = 0;
};
constexpr int FactIndex(RecordOperation operation, int row, int column) {
  const FactGridShape shape = GridShape(operation);
  return kGridStarts[static_cast<std::size_t>(operation)] + (row - shape.first) * shape.size + (column - shape.first);
}
Fact FactAt(int index);
// The two numbers of the fact as it is written, a and b of "a op b": 7 and
// 8 of "7 x 8", 56 and 7 of "56 / 7", 14 and 7 of "14 - 7".
std::pair<int, int> FactNumbers(const Fact& fact);
std::string FactText(const Fact& fact);

// A first try's fact and whether the try got it right.
struct FactScore {
  int fact = 0;
  bool right = false;
};
// At most one fact per column of numbers below 10^9, plus one.
inline constexpr int kMostFactsPerTry = 10;

// The facts a try worked, written to `out`; how many. Only a first try
// counts, only one whose numbers are whole and small, and:
//  - multiplication and division: the problem itself when it is a fact (a
//    table and multiplier, a divisor and quotient, from 1 to 12), right when
//    the answer is;
//  - addition: each column where both numbers have a digit: the pair of
//    digits, right when the answer's digit there is (the carry that came in
//    from the right is added after the fact, so a digit short by it alone
//    is the fact got right and the carry forgotten);
//  - subtraction: each column where the number taken away has a digit: the
//    top digit as it stands when the column is worked (lowered by a ten
//    lent to the right, with a ten borrowed when it is the smaller) less the
//    bottom one, right when the answer's digit there is; a digit that is
//    right for the top digit not lowered counts for that fact instead, got
//    right (the borrow not taken is the column pattern's).
int FactsOfTry(const RecordLine& line, FactScore (&out)[kMostFactsPerTry]);

// The first-try times of one fact, for the median to two significant
// digits as the tables round times: below 10 s by the tenth of a second,
// below 100 s by the second; longer ones share one last bucket, as times
// under a tenth share the first. The counts take a byte each, as most of a
// learner's facts never need more; the first that would pass that moves
// them all to 32 bits.
class FactTimes {
 public:
  static constexpr int kBuckets = 191;
  void Add(double ms) { AddTo(BucketOf(ms)); }
  void AddTo(int bucket) {
    std::uint8_t& narrow = counts_[static_cast<std::size_t>(bucket)];
    if (wide_ || narrow == UINT8_MAX) return AddTo(bucket, 1);
    ++narrow;
    ++count_;
  }
  // Adds the times of `other`, as if each had been added here.
  void Merge(const FactTimes& other);
  // The lower median, as the lowest time of its bucket. None when empty.
  std::optional<double> MedianMs() const;
  static int BucketOf(double ms);
  static double LowestMs(int bucket);

 private:
  std::uint32_t CountAt(int bucket) const;
  void AddTo(int bucket, std::uint32_t count);

  std::array<std::uint8_t, kBuckets> counts_{};
  std::unique_ptr<std::array<std::uint32_t, kBuckets>> wide_;
  std::uint64_t count_ = 0;
};

// One fact's first tries.
struct FactTally {
  std::uint32_t tries = 0;
  std::uint32_t right = 0;
  std::uint32_t right_in_time = 0;   // right within the fluency threshold
  std::unique_ptr<FactTimes> times;  // made at its first timed try
};

// Fluent: right at the first try within the threshold at least half the
// times it was asked; that is, its median first try, a wrong one counted as
// too slow, is within the threshold.
inline bool IsFluent(std::uint64_t tries, std::uint64_t right_in_time) {
  return tries > 0 && right_in_time >= (tries + 1) / 2;
}

// Whether a try of `ms` was within `fluent_ms`, judged on its time as the
// report shows it (so that a median shown as "6 s" is within 6 s).
inline bool WithinThreshold(double ms, double fluent_ms) {
  return ms >= 0 && FactTimes::LowestMs(FactTimes::BucketOf(ms)) <= fluent_ms;
}

// The default threshold of `--fluent-seconds`, and its range.
inline constexpr double kDefaultFluentSeconds = 6;
inline constexpr double kLeastFluentSeconds = 0.1;
inline constexpr double kMostFluentSeconds = 99;

}  // namespace qw
