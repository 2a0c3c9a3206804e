#include "platform/Numbers.h"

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

NumberScan ScanNumber(std::string_view text) {
  NumberScan scan;
  std::string clean;  // the number without the skipped characters, for strtod
  std::size_t i = 0;
  auto skip = [&] {
    while (i < text.size() && IsSkipped(text[i])) ++i;
  };
  auto take_digits = [&] {
    bool any = false;
    for (skip(); i < text.size() && IsDigit(text[i]); skip()) {
      clean += text[i++];
      any = true;
    }
    return any;
  };
  skip();
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) clean += text[i++];
  scan.digits = take_digits();
  skip();
  if (i < text.size() && text[i] == '.') {
    clean += text[i++];
    scan.digits = take_digits() || scan.digits;
  }
  skip();
  if (scan.digits && i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    ++i;
    std::string exponent = "e";
    skip();
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) exponent += text[i++];
    std::string before = clean;
    clean += exponent;
    if (!take_digits()) clean = before;
  }
  skip();
  scan.end = i;
  if (scan.digits) scan.value = std::strtod(clean.c_str(), nullptr);
  return scan;
}

double TextValue(std::string_view text) { return ScanNumber(text).value; }

double Floor(double x) { return std::floor(x); }

}  // namespace qw
