/*
 * Converts facts between index, grid place and text, splits a first try into the facts it worked,
 * and keeps times in buckets for a median. FactsOfTry screens the line, scores a product or
 * quotient itself, and hands the rest to AdditionFacts or SubtractionFacts, which pass a carry or
 * a borrow from each column to the next. FactTimes counts in counts_ until a bucket would pass
 * 255, then in wide_ for good; CountAt hides which one is in use from Merge and MedianMs.
 */
#include "report/Facts.h"

#include <algorithm>
#include <cmath>

#include "report/Patterns.h"

namespace qw {

Fact FactAt(int index) {
  Fact fact;
  // Tries the grids from the last down, so the first start not above the index is the right one.
  // Index 205 stops at 200, a grid of 12: row 1 + 5 / 12 = 1, column 1 + 5 % 12 = 6.
  for (int op = 3; op >= 0; --op) {
    const auto operation = static_cast<RecordOperation>(op);
    const int start = kGridStarts[static_cast<std::size_t>(op)];
    if (index < start) continue;
    const FactGridShape shape = GridShape(operation);
    fact.operation = operation;
    fact.row = shape.first + (index - start) / shape.size;
    fact.column = shape.first + (index - start) % shape.size;
    break;
  }
  return fact;
}

std::pair<int, int> FactNumbers(const Fact& fact) {
  switch (fact.operation) {
    case RecordOperation::kAddition:
    case RecordOperation::kMultiplication: return {fact.row, fact.column};
    case RecordOperation::kSubtraction: return {fact.row + fact.column, fact.row};
    case RecordOperation::kDivision: return {fact.row * fact.column, fact.row};
  }
  return {0, 0};
}

std::string FactText(const Fact& fact) {
  const auto [a, b] = FactNumbers(fact);
  return ProblemText(fact.operation, a, b);
}

namespace {

constexpr double kLargest = 1e9;

// NaN fails the comparison with itself and infinity fails the range, so what passes can be cast to
// an integer.
bool Whole(double x, double least, double most) { return std::floor(x) == x && x >= least && x <= most; }

// The columns are worked from the ones, each number's digits taken off as
// they are used.
int AdditionFacts(std::int64_t a, std::int64_t b, std::int64_t answer, FactScore (&out)[kMostFactsPerTry]) {
  const int columns = std::min(DigitCount(a), DigitCount(b));
  int carry = 0;
  for (int c = 0; c < columns; ++c, a /= 10, b /= 10, answer /= 10) {
    const int top = static_cast<int>(a % 10);
    const int bottom = static_cast<int>(b % 10);
    const int typed = static_cast<int>(answer % 10);
    const int sum = top + bottom + carry;
    // For 47 + 38 the tens are 4 + 3 + 1 = 8; a typed 7 leaves out the carry and still counts as
    // right.
    const bool right = typed == sum % 10 || (carry != 0 && typed == (top + bottom) % 10);
    out[c] = {FactIndex(RecordOperation::kAddition, top, bottom), right};
    // The carry comes from the correct sum, not the typed digit, so one wrong column does not
    // spoil the next.
    carry = sum / 10;
  }
  return columns;
}

// A column of subtraction worked from `top` (the digit as it stands, maybe
// lowered to -1 below a 0): the fact's index and its difference.
std::pair<int, int> SubtractionColumn(int top, int bottom, int& borrows) {
  borrows = top < bottom ? 1 : 0;
  // Stays within 0 to 9, as the grid's columns need: a top of -1 less 9 gives -1 + 10 - 9 = 0.
  const int difference = top + 10 * borrows - bottom;
  return {FactIndex(RecordOperation::kSubtraction, bottom, difference), difference};
}

int SubtractionFacts(std::int64_t a, std::int64_t b, std::int64_t answer, FactScore (&out)[kMostFactsPerTry]) {
  const int columns = DigitCount(b);
  int lent = 0;  // to the column on the right
  for (int c = 0; c < columns; ++c, a /= 10, b /= 10, answer /= 10) {
    const int top = static_cast<int>(a % 10);
    const int bottom = static_cast<int>(b % 10);
    const int typed = static_cast<int>(answer % 10);
    int borrows = 0;
    const auto [fact, difference] = SubtractionColumn(top - lent, bottom, borrows);
    out[c] = {fact, typed == difference};
    // For 52 - 17 the tens are 4 - 1 = 3 after lending; a typed 4 matches 5 - 1 instead and is
    // scored as that fact, right.
    if (!out[c].right && lent != 0) {
      int ignored = 0;
      const auto [unlowered, unlowered_difference] = SubtractionColumn(top, bottom, ignored);
      if (typed == unlowered_difference) out[c] = {unlowered, true};
    }
    // The borrow follows the lowered digit even when the typed one matched the digit not lowered.
    lent = borrows;
  }
  return columns;
}

}  // namespace

int FactsOfTry(const RecordLine& line, FactScore (&out)[kMostFactsPerTry]) {
  if (line.type != RecordType::kTry || line.try_number != 1) return 0;
  if (!Whole(line.a, 0, kLargest - 1) || !Whole(line.b, 0, kLargest - 1)) return 0;
  const auto a = static_cast<std::int64_t>(line.a);
  const auto b = static_cast<std::int64_t>(line.b);
  switch (line.operation) {
    case RecordOperation::kMultiplication:
      if (a < 1 || a > 12 || b < 1 || b > 12) return 0;
      out[0] = {FactIndex(line.operation, static_cast<int>(a), static_cast<int>(b)), line.correct};
      return 1;
    case RecordOperation::kDivision: {
      // The divisor is tested first, so a % b never divides by zero.
      if (b < 1 || b > 12 || a % b != 0 || a / b < 1 || a / b > 12) return 0;
      out[0] = {FactIndex(line.operation, static_cast<int>(b), static_cast<int>(a / b)), line.correct};
      return 1;
    }
    case RecordOperation::kAddition:
    case RecordOperation::kSubtraction: break;
  }
  // The columns are read from the answer's digits.
  if (!line.has_answer || !Whole(line.answer, 0, kLargest - 1)) return 0;
  const auto answer = static_cast<std::int64_t>(line.answer);
  if (line.operation == RecordOperation::kAddition) return AdditionFacts(a, b, answer, out);
  // The column working needs a top number at least as large as the one taken away.
  if (a < b) return 0;
  return SubtractionFacts(a, b, answer, out);
}

// --- FactTimes ---

int FactTimes::BucketOf(double ms) {
  // Written as a negation so that NaN lands here along with negative times.
  if (!(ms >= 0)) return 0;
  if (ms < 10000) return static_cast<int>(ms / 100);
  // 12500 ms goes to bucket 100 + 2 = 102, whose lowest time is 12000 ms.
  if (ms < 100000) return 100 + static_cast<int>((ms - 10000) / 1000);
  return kBuckets - 1;
}

double FactTimes::LowestMs(int bucket) {
  if (bucket < 100) return 100.0 * bucket;
  return 10000.0 + 1000.0 * (bucket - 100);
}

void FactTimes::AddTo(int bucket, std::uint32_t count) {
  const auto i = static_cast<std::size_t>(bucket);
  // Added in 64 bits, since a merged count near the 32-bit limit would wrap and seem to fit.
  if (!wide_ && counts_[i] + std::uint64_t{count} > UINT8_MAX) {
    wide_ = std::make_unique<std::array<std::uint32_t, kBuckets>>();
    for (std::size_t j = 0; j < counts_.size(); ++j) (*wide_)[j] = counts_[j];
  }
  if (wide_) {
    // A full bucket stays at its limit, and only what fitted is added to count_, which so remains
    // the sum of the buckets that MedianMs relies on.
    const std::uint32_t room = UINT32_MAX - (*wide_)[i];
    count = std::min(count, room);
    (*wide_)[i] += count;
  } else {
    counts_[i] = static_cast<std::uint8_t>(counts_[i] + count);
  }
  count_ += count;
}

void FactTimes::Merge(const FactTimes& other) {
  for (int bucket = 0; bucket < kBuckets; ++bucket)
    if (const std::uint32_t count = other.CountAt(bucket)) AddTo(bucket, count);
}

std::uint32_t FactTimes::CountAt(int bucket) const {
  const auto i = static_cast<std::size_t>(bucket);
  return wide_ ? (*wide_)[i] : counts_[i];
}

std::optional<double> FactTimes::MedianMs() const {
  if (count_ == 0) return std::nullopt;
  // The lower median's place: the 2nd of 4 times, the 3rd of 5.
  const std::uint64_t middle = (count_ + 1) / 2;
  std::uint64_t seen = 0;
  for (int i = 0; i < kBuckets; ++i) {
    seen += CountAt(i);
    if (seen >= middle) return LowestMs(i);
  }
  return LowestMs(kBuckets - 1);
}

}  // namespace qw
