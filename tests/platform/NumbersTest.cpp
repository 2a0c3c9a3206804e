#include "platform/Numbers.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace qw {
namespace {

TEST(NumberText, PrintFormat) {
  struct Case {
    float x;
    const char* text;
  };
  const Case cases[] = {
      {0.0f, " 0"},
      {-0.0f, " 0"},
      {-3.0f, "-3"},
      {0.5f, " .5"},
      {-0.25f, "-.25"},
      {7.0f, " 7"},
      {1000.0f, " 1000"},
      {12345678.0f, " 1.234568E+07"},
      {1234567.0f, " 1234567"},
      {9999999.0f, " 9999999"},
      {10000000.0f, " 1E+07"},
      {0.0000001f, " .0000001"},
      {0.00000001f, " 1E-08"},
      {0.1f, " .1"},
      {1.0f / 3.0f, " .3333333"},
      {2.0f / 3.0f, " .6666667"},
      {123.456f, " 123.456"},
      {3.4e38f, " 3.4E+38"},
      {-1.5e-10f, "-1.5E-10"},
      {1e-45f, " 1.401298E-45"},
      {1999.9998779296875f, " 2000"},  // 1999.999877... rounds up into a new digit
      {99999992.0f, " 9.999999E+07"},
      {0.00012345f, " 1.2345E-04"},  // 12345 times 10 to the -8
      {0.0012345f, " .0012345"},
  };
  for (const Case& c : cases) EXPECT_EQ(NumberText(c.x), c.text) << c.x;
}

TEST(NumberText, RoundsHalfUpOnTheExactValue) {
  // 0.5 and 2.5 at the eighth digit are exact in binary: they round up.
  EXPECT_EQ(NumberText(1.5f), " 1.5");
  EXPECT_EQ(NumberText(16777215.0f), " 1.677722E+07");
  EXPECT_EQ(NumberText(12345675.0f), " 1.234568E+07");  // ...675 rounds up, not to even
}

TEST(TextValue, Reading) {
  struct Case {
    const char* text;
    double value;
    std::size_t end;
  };
  const Case cases[] = {
      {"", 0, 0},       {"A", 0, 0},       {"1 2", 12, 3},   {"  12  ", 12, 6}, {"12a", 12, 2},
      {"1,2", 1, 1},    {"-3", -3, 2},     {"+4", 4, 2},     {"- 5", -5, 3},    {".5", 0.5, 2},
      {"2.7", 2.7, 3},  {"1E3", 1000, 3},  {"1e3", 1000, 3}, {"1D-2", 0.01, 4}, {"\t\n7", 7, 3},
      {"3,more", 3, 1}, {" 3 more", 3, 3}, {"abc", 0, 0},    {"-", 0, 1},       {".", 0, 1},
  };
  for (const Case& c : cases) {
    const NumberScan scan = ScanNumber(c.text);
    EXPECT_DOUBLE_EQ(scan.value, c.value) << '"' << c.text << '"';
    EXPECT_EQ(scan.end, c.end) << '"' << c.text << '"';
  }
  // An extended key (code 0, then its scan code) has no number in it.
  EXPECT_EQ(TextValue(std::string("\0H", 2)), 0);
}

// An exponent is E or D, an optional sign and at least one digit; a mark or
// a sign with no digit after it is not part of the number, which ends before
// the mark.
TEST(TextValue, ExponentNeedsADigit) {
  struct Case {
    const char* text;
    double value;
    std::size_t end;
  };
  const Case cases[] = {
      {"1E", 1, 1},    {"2E+", 2, 1},  {"3D-", 3, 1},    {"4e-x", 4, 1},        {"5 E ", 5, 2},    {"6E+ ", 6, 1},
      {"7E++1", 7, 1}, {"8DE1", 8, 1}, {"1E 2", 100, 4}, {"1 E - 2 ", 0.01, 8}, {"2.5d+1", 25, 6}, {".5E1", 5, 4},
      {"-E1", 0, 1},   {"E1", 0, 0},   {".E1", 0, 1},    {"9E2x", 900, 3},      {"1e0", 1, 3},     {"1E+00002", 100, 8},
  };
  for (const Case& c : cases) {
    const NumberScan scan = ScanNumber(c.text);
    EXPECT_DOUBLE_EQ(scan.value, c.value) << '"' << c.text << '"';
    EXPECT_EQ(scan.end, c.end) << '"' << c.text << '"';
  }
}

// Texts far longer than any number needs: the value is the one the whole
// text gives, digits far from the point included.
TEST(TextValue, LongTextsReadAsAWhole) {
  const std::string zeros(5000, '0');
  struct Case {
    std::string text;
    double value;
  };
  const Case cases[] = {
      {zeros + "3", 3},
      {"0." + std::string(4999, '0') + "3E5000", 3},
      {"3" + zeros + "E-5000", 3},
      {"1" + zeros, INFINITY},
      {"." + zeros + "1", 0},
      {"-0" + zeros, 0},
      {"12" + std::string(2000, '9') + "E-2000", 13},
      {"1E" + zeros + "2", 100},
      {"1E-" + std::string(30, '9'), 0},
      // Just past the tie between 1 and the next double: rounds up.
      {"1.00000000000000011102230246251565404236316680908203125" + zeros + "1", 1.0000000000000002},
      {"1.00000000000000011102230246251565404236316680908203125" + zeros, 1},
  };
  for (const Case& c : cases) {
    const NumberScan scan = ScanNumber(c.text);
    EXPECT_EQ(scan.value, c.value) << c.text.substr(0, 40);
    EXPECT_EQ(scan.end, c.text.size()) << c.text.substr(0, 40);
  }
}

TEST(TextValue, HugeExponentsAndLongTexts) {
  EXPECT_TRUE(std::isinf(TextValue("1E99999")));
  EXPECT_EQ(TextValue("1E-99999"), 0);
  EXPECT_DOUBLE_EQ(TextValue(std::string(5000, '0') + "7"), 7);
}

TEST(Singles, RangeAndRounding) {
  EXPECT_TRUE(FitsSingle(3.4e38));
  EXPECT_TRUE(FitsSingle(FLT_MAX));
  EXPECT_FALSE(FitsSingle(3.5e38));
  EXPECT_FALSE(FitsSingle(-1e39));
  EXPECT_FALSE(FitsSingle(INFINITY));
  EXPECT_EQ(ToSingle(1e39), FLT_MAX);
  EXPECT_EQ(ToSingle(-1e39), -FLT_MAX);
  EXPECT_EQ(ToSingle(NAN), 0.0f);
  EXPECT_EQ(ToSingle(0.1), 0.1f);
}

TEST(Floor, WholeAndFractions) {
  EXPECT_EQ(Floor(2.9), 2);
  EXPECT_EQ(Floor(-0.5), -1);
  EXPECT_EQ(Floor(-3), -3);
  EXPECT_EQ(Floor(0.5), 0);
}

}  // namespace
}  // namespace qw
