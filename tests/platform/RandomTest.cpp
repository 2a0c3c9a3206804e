#include "platform/Random.h"

#include <gtest/gtest.h>

#include "platform/Numbers.h"

namespace qw {
namespace {

TEST(RandomSequence, UnseededStartsWithTheKnownFractions) {
  RandomSequence r;
  const char* want[] = {" .7055475", " .533424", " .5795186", " .2895625", " .301948"};
  for (const char* w : want) EXPECT_EQ(NumberText(r.NextFraction()), w);
}

TEST(RandomSequence, FractionsStayBelowOne) {
  RandomSequence r;
  for (int i = 0; i < 100000; ++i) {
    const float f = r.NextFraction();
    ASSERT_GE(f, 0.0f);
    ASSERT_LT(f, 1.0f);
  }
}

TEST(RandomSequence, SeedSetsBits8To23AndKeepsTheLowByte) {
  struct Case {
    float seconds;
    std::uint32_t state;
  };
  const Case cases[] = {
      // 45296.78 as a single widens to the double 0x40E61E1900000000:
      // 0x40E6 XOR 0x1E19 = 0x5EFF goes to bits 8 to 23; the low byte of
      // the unseeded state (0x00) stays.
      {45296.78f, 0x5EFF00u},
      {0.0f, 0x000000u},
      // 1.0 is 0x3FF0000000000000.
      {1.0f, 0x3FF000u},
  };
  for (const Case& c : cases) {
    RandomSequence r;
    r.Seed(c.seconds);
    EXPECT_EQ(r.state(), c.state) << c.seconds;
  }
}

TEST(RandomSequence, SameSeedSameSequence) {
  RandomSequence a, b;
  a.Seed(3600.5f);
  b.Seed(3600.5f);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(a.NextFraction(), b.NextFraction());
}

}  // namespace
}  // namespace qw
