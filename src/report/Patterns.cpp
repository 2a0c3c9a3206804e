#include "report/Patterns.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace qw {

const char* PatternName(ColumnPattern pattern) {
  switch (pattern) {
    case ColumnPattern::kCarryForgottenTens: return "carry forgotten into the tens";
    case ColumnPattern::kCarryForgottenHundreds: return "carry forgotten into the hundreds";
    case ColumnPattern::kCarryForgottenThousands: return "carry forgotten into the thousands or above";
    case ColumnPattern::kBorrowNotTakenTens: return "borrow not taken from the tens";
    case ColumnPattern::kBorrowNotTakenHundreds: return "borrow not taken from the hundreds";
    case ColumnPattern::kBorrowNotTakenThousands: return "borrow not taken from the thousands or above";
    case ColumnPattern::kPartialProductShifted: return "partial product shifted";
    case ColumnPattern::kPartialProductWrong: return "partial product wrong";
    case ColumnPattern::kDigitsReversed: return "digits reversed";
  }
  return "";
}

const char* PatternKey(ColumnPattern pattern) {
  switch (pattern) {
    case ColumnPattern::kCarryForgottenTens: return "carry_forgotten";
    case ColumnPattern::kCarryForgottenHundreds: return "carry_forgotten_hundreds";
    case ColumnPattern::kCarryForgottenThousands: return "carry_forgotten_thousands";
    case ColumnPattern::kBorrowNotTakenTens: return "borrow_not_taken";
    case ColumnPattern::kBorrowNotTakenHundreds: return "borrow_not_taken_hundreds";
    case ColumnPattern::kBorrowNotTakenThousands: return "borrow_not_taken_thousands";
    case ColumnPattern::kPartialProductShifted: return "partial_product_shifted";
    case ColumnPattern::kPartialProductWrong: return "partial_product_wrong";
    case ColumnPattern::kDigitsReversed: return "digits_reversed";
  }
  return "";
}

std::string NumberText(double x) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, x);
  return std::string(text, result.ptr);
}

std::string ProblemText(RecordOperation operation, double a, double b) {
  const char* sign = " + ";
  switch (operation) {
    case RecordOperation::kAddition: sign = " + "; break;
    case RecordOperation::kSubtraction: sign = " - "; break;
    case RecordOperation::kMultiplication: sign = " x "; break;
    case RecordOperation::kDivision: sign = " / "; break;
  }
  return NumberText(a) + sign + NumberText(b);
}

int DigitAt(std::int64_t n, int column) {
  for (int i = 0; i < column; ++i) n /= 10;
  return static_cast<int>(n % 10);
}

int DigitCount(std::int64_t n) {
  int count = 1;
  for (; n >= 10; n /= 10) ++count;
  return count;
}

namespace {

// Numbers of the column forms are small whole numbers; anything else (a
// record made by hand) shows no pattern.
constexpr double kLargest = 1e9;

bool Small(double x) { return std::isfinite(x) && std::floor(x) == x && x >= 0 && x < kLargest; }

std::int64_t Whole(double x) { return static_cast<std::int64_t>(x); }

// The number that the decimal digits of `n` make read backwards, leading
// zeros dropped (50 gives 5).
std::int64_t Reversed(std::int64_t n) {
  std::int64_t r = 0;
  for (; n > 0; n /= 10) r = r * 10 + n % 10;
  return r;
}

std::int64_t PowerOfTen(int column) {
  std::int64_t p = 1;
  for (int i = 0; i < column; ++i) p *= 10;
  return p;
}

// Columns as bits: bit c stands for column c (1 the tens, 2 the hundreds).
using ColumnBits = unsigned;

// Carry forgotten (addition): the carry into a column never added in. Each
// carry left out makes the sum short by that column's place value and
// changes nothing else that the other columns do with what they are given,
// so the answer is the sum less 10 for a carry into the tens, 100 for one
// into the hundreds, and so on: the columns of the carries are where the
// shortfall has a 1. Worked again from the ones with those carries left
// out, each must have been there to forget (the column to its right came to
// ten or more) and the digits must come out as typed.
//   47 + 38 = 75 (right: 85): the tens.   95 + 17 = 12 (right: 112): the
//   hundreds.   56 + 78 = 24 (right: 134): no carry at all, both.
ColumnBits CarriesForgotten(std::int64_t a, std::int64_t b, std::int64_t answer) {
  const std::int64_t short_by = a + b - answer;
  if (short_by <= 0) return 0;
  ColumnBits forgotten = 0;
  int column = 0;
  for (std::int64_t rest = short_by; rest > 0; rest /= 10, ++column) {
    const int digit = static_cast<int>(rest % 10);
    if (digit > 1 || (column == 0 && digit != 0)) return 0;
    if (digit == 1) forgotten |= 1u << column;
  }
  const int columns = std::max(DigitCount(a), DigitCount(b)) + 1;
  int carry = 0;
  std::int64_t worked = 0;
  for (int c = 0; c < columns; ++c) {
    const bool left_out = (forgotten >> c) & 1u;
    if (left_out && carry == 0) return 0;  // no carry came into this column
    const int sum = DigitAt(a, c) + DigitAt(b, c) + (left_out ? 0 : carry);
    worked += (sum % 10) * PowerOfTen(c);
    carry = sum / 10;
  }
  return worked == answer ? forgotten : 0;
}

// Borrow not taken (subtraction): worked from the ones, a column whose top
// digit is the smaller needs a ten from the column on its left, which is
// then one lower. A learner may slip at each column in one of two ways:
//  - the ten taken for the column on the right, but this column not
//    lowered (134 - 57 = 87, right: 77: the tens);
//  - no ten taken at all, the smaller digit taken from the larger (134 - 57
//    = 123: the ones took nothing from the tens, nor the tens from the
//    hundreds; 139 - 78 = 141, right: 61: the hundreds).
// The slips are looked for column by column, each step kept only while the
// digit it gives is the one typed; of the ways that give the answer, the
// one with the fewest slips is taken. The bits are the columns the ten
// should have come from.
class BorrowSearch {
 public:
  BorrowSearch(std::int64_t a, std::int64_t b, std::int64_t answer)
      : a_(a), b_(b), answer_(answer), columns_(std::max(DigitCount(a), DigitCount(b))) {}

  ColumnBits Find() {
    Walk(0, 0, 0);
    return found_ ? best_ : 0;
  }

 private:
  static int Slips(ColumnBits bits) {
    int n = 0;
    for (; bits != 0; bits &= bits - 1) ++n;
    return n;
  }

  void Walk(int column, int borrowed, ColumnBits slips) {
    if (column == columns_) {
      // Nothing is left to borrow from, and no digit typed is left over.
      if (borrowed != 0 || answer_ / PowerOfTen(column) != 0 || slips == 0) return;
      if (!found_ || Slips(slips) < Slips(best_)) best_ = slips;
      found_ = true;
      return;
    }
    const int top = DigitAt(a_, column);
    const int bottom = DigitAt(b_, column);
    const int typed = DigitAt(answer_, column);
    Column(column, top - borrowed, slips, bottom, typed);
    if (borrowed != 0) Column(column, top, slips | 1u << column, bottom, typed);  // not lowered
  }

  void Column(int column, int top, ColumnBits slips, int bottom, int typed) {
    if (top >= bottom) {
      if (top - bottom == typed) Walk(column + 1, 0, slips);
      return;
    }
    if (top + 10 - bottom == typed) Walk(column + 1, 1, slips);
    if (top >= 0 && bottom - top == typed) Walk(column + 1, 0, slips | 1u << (column + 1));  // nothing taken
  }

  std::int64_t a_;
  std::int64_t b_;
  std::int64_t answer_;
  int columns_;
  bool found_ = false;
  ColumnBits best_ = 0;
};

// The pattern of a carry or borrow in `column` (1 the tens).
ColumnPattern CarryPattern(int column) {
  if (column == 1) return ColumnPattern::kCarryForgottenTens;
  if (column == 2) return ColumnPattern::kCarryForgottenHundreds;
  return ColumnPattern::kCarryForgottenThousands;
}

ColumnPattern BorrowPattern(int column) {
  if (column == 1) return ColumnPattern::kBorrowNotTakenTens;
  if (column == 2) return ColumnPattern::kBorrowNotTakenHundreds;
  return ColumnPattern::kBorrowNotTakenThousands;
}

// Digits reversed: the right answer has two digits or more and does not
// read the same both ways, and the answer is it read backwards: typed from
// the left, its first digit went into the ones column (85 typed 8, 5 gives
// 58; 50 typed 5, 0 gives 5).
bool DigitsReversed(std::int64_t right, std::int64_t answer) {
  return right >= 10 && Reversed(right) != right && answer == Reversed(right);
}

// The worksheet's partial products (multiplier 10 or more): the "ones" row
// should hold the ones digit of b times a, the "tens" row the tens digit of
// b times a, times 10. A row is
//  - shifted when it holds ten times or a tenth of what it should (and that
//    is not 0): the partial product written one column off, as when the
//    zero of the tens row is typed as well (34 x 26: second row 6800,
//    right: 680);
//  - wrong when it holds anything else that is not right (the row that the
//    worksheet marks WRONG).
// Both are found on every try, also one whose total is right.
enum class RowFault { kNone, kShifted, kWrong };

RowFault PartialRowFault(const RecordRow& row) {
  if (!row.has_value || !row.has_expected || !Small(row.value) || !Small(row.expected)) return RowFault::kNone;
  const std::int64_t value = Whole(row.value);
  const std::int64_t expected = Whole(row.expected);
  if (value == expected) return RowFault::kNone;
  if (expected != 0 && (value == expected * 10 || value * 10 == expected)) return RowFault::kShifted;
  return RowFault::kWrong;
}

bool IsPartialRow(const RecordRow& row) {
  return row.kind == RecordRow::Kind::kOnes || row.kind == RecordRow::Kind::kTens;
}

unsigned Bit(ColumnPattern pattern) { return 1u << static_cast<int>(pattern); }

unsigned ColumnBitsAs(ColumnBits columns, ColumnPattern (*pattern_of)(int)) {
  unsigned found = 0;
  for (int column = 1; columns >> column != 0; ++column)
    if ((columns >> column) & 1u) found |= Bit(pattern_of(column));
  return found;
}

}  // namespace

unsigned FindPatterns(const RecordLine& line) {
  unsigned found = 0;
  if (line.type != RecordType::kTry) return 0;
  if (line.operation == RecordOperation::kMultiplication) {
    for (const RecordRow& row : line.rows) {
      if (!IsPartialRow(row)) continue;
      const RowFault fault = PartialRowFault(row);
      if (fault == RowFault::kShifted) found |= Bit(ColumnPattern::kPartialProductShifted);
      if (fault == RowFault::kWrong) found |= Bit(ColumnPattern::kPartialProductWrong);
    }
  }
  if (line.correct || !line.has_answer || !Small(line.a) || !Small(line.b) || !Small(line.answer) ||
      !Small(line.expected))
    return found;
  const std::int64_t a = Whole(line.a);
  const std::int64_t b = Whole(line.b);
  const std::int64_t answer = Whole(line.answer);
  const std::int64_t right = Whole(line.expected);
  if (answer == right) return found;
  if (line.operation == RecordOperation::kAddition) found |= ColumnBitsAs(CarriesForgotten(a, b, answer), CarryPattern);
  if (line.operation == RecordOperation::kSubtraction && a >= b)
    found |= ColumnBitsAs(BorrowSearch(a, b, answer).Find(), BorrowPattern);
  if (DigitsReversed(right, answer)) found |= Bit(ColumnPattern::kDigitsReversed);
  return found;
}

std::string PatternExample(ColumnPattern pattern, const RecordLine& line) {
  std::string problem = ProblemText(line.operation, line.a, line.b);
  if (pattern == ColumnPattern::kPartialProductShifted || pattern == ColumnPattern::kPartialProductWrong) {
    const RowFault wanted = pattern == ColumnPattern::kPartialProductShifted ? RowFault::kShifted : RowFault::kWrong;
    for (const RecordRow& row : line.rows) {
      if (!IsPartialRow(row) || PartialRowFault(row) != wanted) continue;
      const char* which = row.kind == RecordRow::Kind::kOnes ? "first row " : "second row ";
      return problem + ": " + which + NumberText(row.value) + " (right: " + NumberText(row.expected) + ")";
    }
    return problem;
  }
  return problem + " = " + NumberText(line.answer) + " (right: " + NumberText(line.expected) + ")";
}

}  // namespace qw
