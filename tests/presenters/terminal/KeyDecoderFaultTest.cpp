// The key decoder on byte strings that once took the key library out of
// bounds: a control sequence with an intermediate byte before a cursor-key
// final. Such a sequence is no key; the keys around it still come, however
// the bytes are cut into feeds and wherever the Esc time-out falls. Bytes of
// 128 or more that make no UTF-8 character (an eight-bit control sequence
// among them) never reach the library.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "presenters/terminal/DecodeBytes.h"
#include "presenters/terminal/KeyDecoder.h"

namespace qw {
namespace {

using test::Arrival;
using test::Ext;

// The keys of `bytes` fed `chunk` bytes at a time, all at once, what is
// left waiting taken at the end.
std::vector<std::string> Decode(const std::string& bytes, std::size_t chunk) {
  std::vector<std::string> parts;
  for (std::size_t at = 0; at < bytes.size(); at += chunk) parts.push_back(bytes.substr(at, chunk));
  return test::KeysOf(test::FeedParts(parts, Arrival::kAtOnce));
}

TEST(KeyDecoderFaultTest, SequencesWithIntermediateBytesGiveNoKey) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> keys;
  };
  const std::vector<Case> cases = {
      {"CSI ! B between keys", "a\x1b[!;5Bb", {"a", "b"}},
      {"CSI space A", "\x1b[ A1", {"1"}},
      {"every cursor final",
       "\x1b[/A\x1b[$B\x1b[#C\x1b[(D\x1b[)E\x1b[*F\x1b[+H\x1b[,P\x1b[-Q\x1b[.R\x1b[\"S\x1b['Zz",
       {"z"}},
      {"an eight-bit CSI is no sequence", "\x9b!B2", {"!", "B", "2"}},
      {"after an Alt prefix", "\x1b\x1b[ A3", {"3"}},
      {"stray bytes after an Alt prefix",
       "\x1b\x9b!\xd1"
       "B6",
       {"\x1b", "!", "B", "6"}},
      {"intermediate after the parameters", "\x1b[1;5!B4", {"4"}},
      {"the keys without intermediates still come",
       "\x1b[A\x1b[1;5B\x9b"
       "C",
       {Ext(72), Ext(145), "C"}},
      {"0x9b inside a UTF-8 character is no sequence", "\xe2\x9b\x81 A", {" ", "A"}},
  };
  for (const Case& c : cases) {
    for (std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{3}, c.bytes.size()}) {
      EXPECT_EQ(Decode(c.bytes, chunk), c.keys) << c.name << ", fed " << chunk << " at a time";
    }
  }
}

// Each case is fed as its parts, with the Esc time-out passing between
// them, as when the rest of a sequence comes late.
TEST(KeyDecoderFaultTest, TimeOutsInTheMiddleOfASequenceLeaveNothingHalfSeen) {
  struct Case {
    const char* name;
    std::vector<std::string> parts;
    std::vector<std::string> last_keys;  // the keys the last part ends with
  };
  const std::vector<Case> cases = {
      {"two eight-bit CSIs, then an intermediate and a cursor final", {"\x9b\x9b", "+B"}, {"+", "B"}},
      {"Esc Esc [ cut short", {"\x1b\x1b[", "!B7"}, {"!", "B", "7"}},
      {"Esc [ cut short", {"\x1b[", "!B8"}, {"!", "B", "8"}},
      {"Esc [ 1 ; cut short", {"\x1b[1;", " A9"}, {" ", "A", "9"}},
      {"a UTF-8 character cut short", {"\xe2\x9b", "!B"}, {"!", "B"}},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> out = test::KeysOf(test::FeedParts(c.parts, Arrival::kLate));
    ASSERT_GE(out.size(), c.last_keys.size()) << c.name;
    EXPECT_EQ(std::vector<std::string>(out.end() - static_cast<std::ptrdiff_t>(c.last_keys.size()), out.end()),
              c.last_keys)
        << c.name;
  }
}

}  // namespace
}  // namespace qw
