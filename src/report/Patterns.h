// The column patterns: what the digits of a wrong answer (and the rows of a
// worksheet) show about how a problem was worked. The report counts them per
// learner and operation and shows one example of each.
#pragma once

#include <array>
#include <string>

#include "report/RecordReader.h"

namespace qw {

// The patterns, each defined where it is found (Patterns.cpp):
enum class ColumnPattern {
  kCarryForgotten,         // addition: ones right, tens one short
  kBorrowNotTaken,         // subtraction: the ten for the ones never taken from the tens
  kPartialProductShifted,  // worksheet: a partial product one column off
  kPartialProductWrong,    // worksheet: a partial product that is wrong otherwise
  kDigitsReversed,         // the right digits typed in the wrong order
};
inline constexpr int kColumnPatternCount = 5;

inline constexpr std::array<ColumnPattern, kColumnPatternCount> kColumnPatterns = {
    ColumnPattern::kCarryForgotten, ColumnPattern::kBorrowNotTaken, ColumnPattern::kPartialProductShifted,
    ColumnPattern::kPartialProductWrong, ColumnPattern::kDigitsReversed};

// "carry forgotten", "borrow not taken", ...
const char* PatternName(ColumnPattern pattern);
// The CSV column: "carry_forgotten", ...
const char* PatternKey(ColumnPattern pattern);

// The patterns one try shows, as bits (1 << pattern). A try may show none,
// and (rarely) more than one.
unsigned FindPatterns(const RecordLine& line);

inline bool Shows(unsigned found, ColumnPattern pattern) { return (found >> static_cast<int>(pattern)) & 1u; }

// The problem as the report writes it: "7 x 8", "134 - 57", "47 + 38", "56 / 7".
std::string ProblemText(RecordOperation operation, double a, double b);

// A number as the report writes it: whole numbers without a fraction.
std::string NumberText(double x);

// One example of `pattern` in `line`, in the learner's own numbers:
// "47 + 38 = 75 (right: 85)", "34 x 26: second row 6800 (right: 680)".
std::string PatternExample(ColumnPattern pattern, const RecordLine& line);

}  // namespace qw
