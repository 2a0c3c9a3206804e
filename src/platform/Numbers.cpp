#include "platform/Numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace qw {
namespace {

// The smallest magnitude that rounds to infinity as a single: the largest
// single plus half a unit in its last place (the tie goes to the even
// neighbour, which is infinity).
constexpr double kSingleOverflow = 0x1.ffffffp+127;

constexpr int kSignificantDigits = 7;

// More significant digits than any correctly rounded conversion to double
// needs to tell a tie from a value just above it (767), so the kept digits
// with a sticky last digit round as the whole text would.
constexpr std::size_t kKeptDigits = 800;
// An exponent this large makes any number 0 or infinite; the powers of ten
// are clamped further in, and still stay far past the double range.
constexpr long long kExponentCap = 1000000000000LL;
constexpr long long kFarPower = 100000;

bool IsSkipped(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool FitsSingle(double x) { return std::isfinite(x) && std::fabs(x) < kSingleOverflow; }

float ToSingle(double x) {
  if (std::isnan(x)) return 0.0f;
  if (!FitsSingle(x)) return x < 0 ? -std::numeric_limits<float>::max() : std::numeric_limits<float>::max();
  return static_cast<float>(x);
}

std::string NumberText(float value) {
  double x = value;
  if (!std::isfinite(x)) x = x < 0 ? -std::numeric_limits<float>::max() : std::numeric_limits<float>::max();
  std::string out = x < 0 ? "-" : " ";
  x = std::fabs(x);
  if (x == 0) return out + "0";

  // The exact decimal expansion of a single has at most about 112 significant
  // digits, so this shows every digit and rounding half up below is exact.
  char buf[160];
  std::snprintf(buf, sizeof buf, "%.120e", x);
  std::string digits;
  const char* p = buf;
  for (; *p != 'e'; ++p) {
    if (IsDigit(*p)) digits += *p;
  }
  int exponent = std::atoi(p + 1);  // of the first digit

  std::string kept = digits.substr(0, kSignificantDigits);
  if (digits[kSignificantDigits] >= '5') {
    int i = kSignificantDigits - 1;
    while (i >= 0 && kept[static_cast<std::size_t>(i)] == '9') kept[static_cast<std::size_t>(i--)] = '0';
    if (i < 0) {
      kept.insert(kept.begin(), '1');
      kept.pop_back();
      ++exponent;
    } else {
      ++kept[static_cast<std::size_t>(i)];
    }
  }
  while (kept.size() > 1 && kept.back() == '0') kept.pop_back();

  // x = kept (as a whole number of n digits) times 10 to the e.
  const int n = static_cast<int>(kept.size());
  const int e = exponent - (n - 1);
  if (e < -7 || e + n > 7) {
    out += kept[0];
    if (n > 1) out += "." + kept.substr(1);
    char exp[16];
    std::snprintf(exp, sizeof exp, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return out + exp;
  }
  if (e >= 0) return out + kept + std::string(static_cast<std::size_t>(e), '0');
  const int whole = n + e;  // digits before the point
  if (whole > 0)
    return out + kept.substr(0, static_cast<std::size_t>(whole)) + "." + kept.substr(static_cast<std::size_t>(whole));
  return out + "." + std::string(static_cast<std::size_t>(-whole), '0') + kept;
}

void NumberReader::TakeMantissaDigit(char c, bool in_fraction) {
  digits_ = true;
  if (significant_.empty() && c == '0') {
    // A leading zero: only its place counts, and only after the point.
    if (in_fraction) --scale_;
    return;
  }
  if (significant_.size() < kKeptDigits) {
    significant_ += c;
    if (in_fraction) --scale_;
    return;
  }
  // Past the kept digits only whether one is not 0 matters for the rounding;
  // a whole-number digit still moves the point.
  if (c != '0') sticky_ = true;
  if (!in_fraction) ++scale_;
}

bool NumberReader::Take(char c) {
  auto end = [&] {
    // An exponent still without digits is not part of the number.
    pending_ = 0;
    state_ = State::kEnded;
    return false;
  };
  switch (state_) {
    case State::kEnded: return false;
    case State::kExponentMark:
    case State::kExponentSign:
      if (IsSkipped(c)) {
        ++pending_;
        return true;
      }
      if (state_ == State::kExponentMark && (c == '+' || c == '-')) {
        exponent_negative_ = c == '-';
        state_ = State::kExponentSign;
        ++pending_;
        return true;
      }
      if (!IsDigit(c)) return end();
      // A digit: the mark and the sign belong to the number now.
      length_ += pending_;
      pending_ = 0;
      state_ = State::kExponentDigits;
      [[fallthrough]];
    case State::kExponentDigits:
      if (IsSkipped(c)) {
        ++length_;
        return true;
      }
      if (!IsDigit(c)) return end();
      exponent_ = std::min(exponent_ * 10 + (c - '0'), kExponentCap);
      ++length_;
      return true;
    case State::kStart:
    case State::kInteger:
    case State::kFraction: break;
  }
  // The mantissa.
  if (IsSkipped(c)) {
    ++length_;
    return true;
  }
  if (state_ == State::kStart && (c == '+' || c == '-')) {
    negative_ = c == '-';
    state_ = State::kInteger;
    ++length_;
    return true;
  }
  if (IsDigit(c)) {
    TakeMantissaDigit(c, state_ == State::kFraction);
    if (state_ == State::kStart) state_ = State::kInteger;
    ++length_;
    return true;
  }
  if (c == '.' && state_ != State::kFraction) {
    state_ = State::kFraction;
    ++length_;
    return true;
  }
  if ((c == 'E' || c == 'e' || c == 'D' || c == 'd') && digits_) {
    state_ = State::kExponentMark;
    pending_ = 1;
    return true;
  }
  return end();
}

double NumberReader::value() const {
  if (!digits_) return 0;
  if (significant_.empty()) return negative_ ? -0.0 : 0.0;
  std::string text = negative_ ? "-" : "";
  text += significant_;
  long long power = scale_ + (exponent_negative_ ? -exponent_ : exponent_);
  if (sticky_) {
    // One more digit below the last one kept: the rounding sees a value just
    // above it, as it would the whole tail.
    text += '1';
    --power;
  }
  // Beyond this the value is 0 or infinite whatever the digits.
  power = std::max(-kFarPower, std::min(power, kFarPower));
  text += "e" + std::to_string(power);
  return std::strtod(text.c_str(), nullptr);
}

NumberScan ScanNumber(std::string_view text) {
  NumberReader reader;
  for (const char c : text) {
    if (!reader.Take(c)) break;
  }
  NumberScan scan;
  scan.value = reader.value();
  scan.end = reader.length();
  scan.digits = reader.digits();
  return scan;
}

double TextValue(std::string_view text) { return ScanNumber(text).value; }

double Floor(double x) { return std::floor(x); }

}  // namespace qw
