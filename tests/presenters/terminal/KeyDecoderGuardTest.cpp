// Control sequences on which the key library reads out of bounds (a crash of
// the program): a private marker (< = > ?) before a cursor-key letter, a
// number that overflows, a key by its code (CSI code ; modifiers u, or
// CSI 27 ; modifiers ; code ~) with the code left out. The decoder keeps them
// from the library: they give no key, and the keys around them stay.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "presenters/terminal/DecodeBytes.h"
#include "presenters/terminal/KeyDecoder.h"

namespace qw {
namespace {

// The keys that `bytes` give (what else the decoder reports is not a key).
std::vector<std::string> Decode(const std::string& bytes) {
  return test::KeysOf(test::FeedParts({bytes}, test::Arrival::kAtOnce));
}

TEST(KeyDecoderGuard, SequencesTheLibraryCannotReadGiveNoKey) {
  const char* const sequences[] = {
      "\x1b[?A",     "\x1b[?;A",   "\x1b[?1;5B", "\x1b[<C",    "\x1b[=D",
      "\x1b[>1H",    "\x1b[?F",    "\x1b[?P",    "\x1b[?;S",   "\x1b[??A",
      "\x1b[;5u",    "\x1b[;u",    "\x1b[;;3u",  "\x1b[\t;3u", "\x1b[123456789012345678901234567u",
      "\x1b[27;5;~", "\x1b[27;5~", "\x1b[27~",   "\x1b[1:5A",  "\x1b[1;99999999A",
  };
  for (const char* sequence : sequences) {
    EXPECT_EQ(Decode(std::string("1") + sequence + "2"), (std::vector<std::string>{"1", "2"}))
        << "ESC" << (sequence + 1);
  }
}

// The input the fuzzer found: Esc [ ? ; A among other bytes.
TEST(KeyDecoderGuard, KeysOfTheSameFormsStayKeys) {
  EXPECT_EQ(Decode("\x1b[1;5A\x1b[97;5u\x1b[27;5;97~\x1b[15~").size(), 4u);
}

TEST(KeyDecoderGuard, TheFuzzersInputGivesItsKeys) {
  const std::string bytes("\0\0\0\0\x1f\x1b[?;A((-(((((#l_G\x9a", 22);
  const std::vector<std::string> keys = Decode(bytes);
  EXPECT_EQ(std::count(keys.begin(), keys.end(), std::string("(")), 7);
}

}  // namespace
}  // namespace qw
