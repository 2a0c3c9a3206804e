/*
 * Checks the code page 437 table in both directions on chosen characters, then that no two codes
 * from 1 to 255 share a character, without which the way back would be ambiguous.
 */
#include "platform/CodePage437.h"

#include <gtest/gtest.h>

namespace qw {
namespace {

TEST(CodePage437, BoxCharactersMapToUnicodeAndBack) {
  struct Case {
    std::uint8_t code;
    char32_t ch;
  };
  const Case cases[] = {{179, U'\u2502'}, {186, U'\u2551'}, {196, U'\u2500'}, {201, U'\u2554'},
                        {205, U'\u2550'}, {206, U'\u256C'}, {216, U'\u256A'}, {218, U'\u250C'},
                        {1, U'\u263A'},   {127, U'\u2302'}, {65, U'A'},       {0, U' '}};
  for (const Case& c : cases) {
    EXPECT_EQ(Cp437ToUnicode(c.code), c.ch) << int(c.code);
    // Code 0 shows as a blank, which is also the character of code 32, so it cannot be expected
    // back.
    if (c.code != 0) {
      EXPECT_EQ(UnicodeToCp437(c.ch), c.code) << int(c.code);
    }
  }
  EXPECT_FALSE(UnicodeToCp437(U'\u20AC'));
}

TEST(CodePage437, EveryCodeFrom1To255HasItsOwnCharacter) {
  for (int a = 1; a < 256; ++a)
    for (int b = a + 1; b < 256; ++b)
      ASSERT_NE(Cp437ToUnicode(static_cast<std::uint8_t>(a)), Cp437ToUnicode(static_cast<std::uint8_t>(b)))
          << a << " " << b;
}

}  // namespace
}  // namespace qw
