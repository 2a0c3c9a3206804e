// Number services: the single-precision number form of the program, its
// printed text, the reading of numbers from text, and Floor.
//
// Every numeric variable of the program is a single (float). Arithmetic is
// done in double and rounded to single only when a result is stored.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qw {

// Whether `x` rounds to a finite single.
bool FitsSingle(double x);

// `x` rounded to the nearest single; values beyond the single range become
// the largest single of their sign.
float ToSingle(double x);

// The number print format without its trailing blank: a minus sign or a
// blank, then at most 7 significant digits (rounded half up), no trailing
// zeros after the point, no 0 before it; exponent form (1.234568E+07, 1E-08)
// when the number is too large or too small to show so.
std::string NumberText(float x);

// What TextValue found in a text.
struct NumberScan {
  double value = 0;     // the number (0 when no digits were found)
  std::size_t end = 0;  // index of the first character not taken, or the size
  bool digits = false;  // whether any digit was found
};

// Reads a number as TextValue does: blanks, tabs and line feeds are skipped
// anywhere; then an optional sign, digits, an optional point and fraction,
// an optional exponent (E or D, optional sign, digits). Stops at the first
// other character.
NumberScan ScanNumber(std::string_view text);

// The value of the number at the start of `text` (0 when there is none).
double TextValue(std::string_view text);

// The greatest whole number not above `x`.
double Floor(double x);

}  // namespace qw
