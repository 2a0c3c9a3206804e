// The column patterns: what the digits of a wrong answer (and the rows of a
// worksheet) show about how a problem was worked. The report counts them per
// learner and operation and shows one example of each.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "report/RecordReader.h"

namespace qw {

// The patterns, each defined where it is found (Patterns.cpp). The order is
// that of the CSV's columns: the first five as they were before the columns
// above the tens were told apart, the others after them.
enum class ColumnPattern {
  kCarryForgottenTens,       // addition: the carry into the tens never added in
  kBorrowNotTakenTens,       // subtraction: the ten for the ones never taken from the tens
  kPartialProductShifted,    // worksheet: a partial product one column off
  kPartialProductWrong,      // worksheet: a partial product that is wrong otherwise
  kDigitsReversed,           // the right digits typed in the wrong order
  kCarryForgottenHundreds,   // addition: the carry into the hundreds
  kCarryForgottenThousands,  // addition: the carry into the thousands or a column above
  kBorrowNotTakenHundreds,   // subtraction: the ten for the tens never taken from the hundreds
  kBorrowNotTakenThousands,  // subtraction: from the thousands or a column above
};
inline constexpr int kColumnPatternCount = 9;

inline constexpr std::array<ColumnPattern, kColumnPatternCount> kColumnPatterns = {
    ColumnPattern::kCarryForgottenTens,      ColumnPattern::kBorrowNotTakenTens,
    ColumnPattern::kPartialProductShifted,   ColumnPattern::kPartialProductWrong,
    ColumnPattern::kDigitsReversed,          ColumnPattern::kCarryForgottenHundreds,
    ColumnPattern::kCarryForgottenThousands, ColumnPattern::kBorrowNotTakenHundreds,
    ColumnPattern::kBorrowNotTakenThousands};

// The order a reader meets them in the text and the page: the carries by
// column, the borrows by column, then the worksheet's and the reversal.
inline constexpr std::array<ColumnPattern, kColumnPatternCount> kPatternsShown = {
    ColumnPattern::kCarryForgottenTens,      ColumnPattern::kCarryForgottenHundreds,
    ColumnPattern::kCarryForgottenThousands, ColumnPattern::kBorrowNotTakenTens,
    ColumnPattern::kBorrowNotTakenHundreds,  ColumnPattern::kBorrowNotTakenThousands,
    ColumnPattern::kPartialProductShifted,   ColumnPattern::kPartialProductWrong,
    ColumnPattern::kDigitsReversed};

// "carry forgotten into the tens", "borrow not taken from the hundreds", ...
const char* PatternName(ColumnPattern pattern);
// The CSV column: "carry_forgotten" (the tens), "carry_forgotten_hundreds", ...
const char* PatternKey(ColumnPattern pattern);

// The patterns one try shows, as bits (1 << pattern). A try may show none,
// and (rarely) more than one.
unsigned FindPatterns(const RecordLine& line);

inline bool Shows(unsigned found, ColumnPattern pattern) { return (found >> static_cast<int>(pattern)) & 1u; }

// The problem as the report writes it: "7 x 8", "134 - 57", "47 + 38", "56 / 7".
std::string ProblemText(RecordOperation operation, double a, double b);

// A number as the report writes it: whole numbers without a fraction.
std::string NumberText(double x);

// Digit `column` of n (0 the ones) and how many digits n has (1 for 0):
// the columns of a written answer.
int DigitAt(std::int64_t n, int column);
int DigitCount(std::int64_t n);

// One example of `pattern` in `line`, in the learner's own numbers:
// "47 + 38 = 75 (right: 85)", "34 x 26: second row 6800 (right: 680)".
std::string PatternExample(ColumnPattern pattern, const RecordLine& line);

}  // namespace qw
