#include "report/Patterns.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace qw {

const char* PatternName(ColumnPattern pattern) {
  switch (pattern) {
    case ColumnPattern::kCarryForgotten: return "carry forgotten";
    case ColumnPattern::kBorrowNotTaken: return "borrow not taken";
    case ColumnPattern::kPartialProductShifted: return "partial product shifted";
    case ColumnPattern::kPartialProductWrong: return "partial product wrong";
    case ColumnPattern::kDigitsReversed: return "digits reversed";
  }
  return "";
}

const char* PatternKey(ColumnPattern pattern) {
  switch (pattern) {
    case ColumnPattern::kCarryForgotten: return "carry_forgotten";
    case ColumnPattern::kBorrowNotTaken: return "borrow_not_taken";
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

// Carry forgotten (addition): the ones digits of a and b add up to 10 or
// more, so a ten must be carried into the tens, and the answer is the sum
// less 10: its ones digit is right and its tens one short, as when the
// carried ten is never added in.   47 + 38 = 75 (right: 85).
bool CarryForgotten(std::int64_t a, std::int64_t b, std::int64_t answer) {
  return a % 10 + b % 10 >= 10 && answer == a + b - 10;
}

// Borrow not taken (subtraction): the ones digit of a is below that of b, so
// a ten must be borrowed from the tens, and the answer shows it was not
// taken, in one of two forms:
//  - the ones are right but the tens were not lowered: the answer is the
//    difference plus 10 (134 - 57 = 87, right: 77);
//  - nothing was borrowed at all: every column holds the larger digit less
//    the smaller (134 - 57 = 123).
bool BorrowNotTaken(std::int64_t a, std::int64_t b, std::int64_t answer) {
  if (a < b || a % 10 >= b % 10) return false;
  const std::int64_t right = a - b;
  if (answer == right + 10) return true;
  std::int64_t columns = 0;
  std::int64_t place = 1;
  for (std::int64_t x = a, y = b; x > 0 || y > 0; x /= 10, y /= 10, place *= 10)
    columns += std::llabs(x % 10 - y % 10) * place;
  return answer == columns && columns != right;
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
  if (line.operation == RecordOperation::kAddition && CarryForgotten(a, b, answer))
    found |= Bit(ColumnPattern::kCarryForgotten);
  if (line.operation == RecordOperation::kSubtraction && BorrowNotTaken(a, b, answer))
    found |= Bit(ColumnPattern::kBorrowNotTaken);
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
