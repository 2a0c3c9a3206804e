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

// Reads a number as TextValue does, one character at a time, keeping only
// what its value can depend on (leading zeros, digits past those that can
// still change the rounding, the rest of the text after the number are not
// kept), so a number text of any length takes the same small memory.
// ScanNumber reads texts with it; the configuration file's item is fed to it
// straight from the file.
//
// The grammar: blanks, tabs and line feeds are skipped anywhere; an optional
// sign, digits, an optional point and fraction, an optional exponent. An
// exponent is E or D (either case), an optional sign and at least one digit:
// a mark or a sign with no digit after it is not part of the number, which
// then ends before the mark.
class NumberReader {
 public:
  // Takes the next character of the text. False when the number has ended
  // before it; every later character is refused too.
  bool Take(char c);

  // The number read so far (0 when no digit was found).
  double value() const;
  // Whether any digit of the mantissa was found.
  bool digits() const { return digits_; }
  // How many characters the number took, the skipped ones after it
  // included; an exponent mark with no digit after it is not counted.
  std::size_t length() const { return length_; }

 private:
  enum class State { kStart, kInteger, kFraction, kExponentMark, kExponentSign, kExponentDigits, kEnded };
  void TakeMantissaDigit(char c, bool in_fraction);

  State state_ = State::kStart;
  bool negative_ = false;
  bool digits_ = false;
  // The significant digits kept (no leading zeros), and whether a digit
  // other than 0 came after the last one kept.
  std::string significant_;
  bool sticky_ = false;
  // The power of ten that the kept digits, read as a whole number, are
  // scaled by before the exponent.
  long long scale_ = 0;
  long long exponent_ = 0;  // saturates far beyond any finite single or double
  bool exponent_negative_ = false;
  std::size_t length_ = 0;   // characters that belong to the number
  std::size_t pending_ = 0;  // characters of an exponent not yet known to be one
};

// What TextValue found in a text.
struct NumberScan {
  double value = 0;     // the number (0 when no digits were found)
  std::size_t end = 0;  // index of the first character not taken, or the size
  bool digits = false;  // whether any digit was found
};

// Reads the number at the start of `text` as TextValue does (see
// NumberReader).
NumberScan ScanNumber(std::string_view text);

// The value of the number at the start of `text` (0 when there is none).
double TextValue(std::string_view text);

// The greatest whole number not above `x`.
double Floor(double x);

}  // namespace qw
