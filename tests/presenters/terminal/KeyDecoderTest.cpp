/*
 * Checks what the terminal's key decoder makes of byte strings, and when. The table tests send
 * their parts through FeedParts, which gives each case a fresh decoder and lets the escape
 * time-out pass after every part, and compare the result as readable texts, so that keys and
 * replies are checked together and in order. The tests of timing drive a decoder directly, passing
 * each Feed its own time and looking at both the collected keys and the deadline. Time is just the
 * value handed to Feed, so nothing here sleeps.
 */
#include "presenters/terminal/KeyDecoder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "presenters/terminal/DecodeBytes.h"

namespace qw {
namespace {

using test::Arrival;
using test::Ext;

// What the decoder makes of `parts`, each after the escape time-out of the
// one before, as when the next bytes are late.
std::vector<std::string> DecodeParts(const std::vector<std::string>& parts) {
  // Replies, the break key and the suspend key appear as texts in angle brackets, so a case fails
  // if one is lost, added or out of order.
  return test::Shown(test::FeedParts(parts, Arrival::kLate));
}

// With a single part the time-out still passes after it, which is what turns a lone Esc at the end
// into a key.
std::vector<std::string> Decode(const std::string& bytes) { return DecodeParts({bytes}); }

// The keys are written as Shown gives them; the name only labels a failure.
struct KeyCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> keys;
};

TEST(KeyDecoderTest, BytesBecomeKeys) {
  // An extended key is a NUL and a scan code, so Ext(72), cursor up, is NUL and 'H'. In the
  // sequences a second parameter is one more than the sum of Shift 1, Alt 2 and Ctrl 4: "1;5D" is
  // Ctrl+Left, "24;3~" Alt+F12. The Ctrl+C case is split into two literals because "\x032" would
  // be read as one hex escape.
  const std::vector<KeyCase> cases = {
      {"digits and letters", "5aZ", {"5", "a", "Z"}},
      {"enter as CR", "\r", {"\r"}},
      {"line feed (ctrl J) stays itself", "\n", {"\n"}},
      {"backspace as DEL", "\x7f", {"\b"}},
      {"backspace as BS", "\b", {"\b"}},
      {"tab", "\t", {"\t"}},
      {"lone escape", "\x1b", {"\x1b"}},
      {"up, normal cursor keys", "\x1b[A", {Ext(72)}},
      {"down, application cursor keys", "\x1bOB", {Ext(80)}},
      {"left and right, both forms", "\x1b[D\x1bOC", {Ext(75), Ext(77)}},
      {"home and end, both forms", "\x1b[H\x1b[F\x1b[1~\x1b[4~", {Ext(71), Ext(79), Ext(71), Ext(79)}},
      {"page up and down", "\x1b[5~\x1b[6~", {Ext(73), Ext(81)}},
      {"insert and delete", "\x1b[2~\x1b[3~", {Ext(82), Ext(83)}},
      {"F1 to F4 as SS3", "\x1bOP\x1bOQ\x1bOR\x1bOS", {Ext(59), Ext(60), Ext(61), Ext(62)}},
      {"F5 and F10", "\x1b[15~\x1b[21~", {Ext(63), Ext(68)}},
      {"F11 and F12", "\x1b[23~\x1b[24~", {Ext(133), Ext(134)}},
      {"shift F1", "\x1b[1;2P", {Ext(84)}},
      {"ctrl F5", "\x1b[15;5~", {Ext(98)}},
      {"alt F12", "\x1b[24;3~", {Ext(140)}},
      {"shift F12", "\x1b[24;2~", {Ext(136)}},
      {"ctrl left and right", "\x1b[1;5D\x1b[1;5C", {Ext(115), Ext(116)}},
      {"shift up is up", "\x1b[1;2A", {Ext(72)}},
      {"UTF-8 in code page 437", "\xc3\xa9\xc2\xbd\xe2\x94\x80", {"\x82", "\xab", "\xc4"}},
      {"UTF-8 not in code page 437 is dropped", "x\xe2\x82\xacy", {"x", "y"}},
      {"ctrl letter", "\x01", {"\x01"}},
      {"ctrl C is the break key",
       "1\x03"
       "2",
       {"1", "<break>", "2"}},
      {"ctrl Z suspends", "\x1a", {"<suspend>"}},
      {"alt letter is escape and the letter", "\x1bx", {"\x1b", "x"}},
      {"unknown sequence is dropped", "\x1b[99~q", {"q"}},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(Decode(c.bytes), c.keys) << c.name;
  }
}

// The terminal's replies to the presenter's queries are no keys, wherever
// they fall among the keys; a reply with a parameter too large for any
// number is still read, with checked arithmetic.
TEST(KeyDecoderTest, RepliesAreToldFromKeys) {
  // Sixel is told by an attribute equal to 4 as a whole number: "0004" counts, while a huge number
  // that merely ends in 4 does not, and one too large for an int must not spoil the 4 after it. A
  // string opened by Esc and an underscore is dropped when Enter, Ctrl+C or a key's sequence
  // breaks into it, but that key itself is kept. In the last case the 512 filler characters give
  // no key, and the two digits after them do.
  const std::vector<KeyCase> cases = {
      {"device attributes with sixel", "\x1b[?62;4;22c", {"<DA sixel>"}},
      {"device attributes without", "\x1b[?1;2c", {"<DA>"}},
      {"the kitty answer, then the attributes", "\x1b_Gi=31;OK\x1b\\\x1b[?62;22c", {"<kitty OK>", "<DA>"}},
      {"a kitty refusal", "\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\", {"<kitty>"}},
      {"among keys", "1\x1b[?62;4c2\x1b_Gi=31;OK\x1b\\3", {"1", "<DA sixel>", "2", "<kitty OK>", "3"}},
      {"a parameter past any int", "\x1b[?62;99999999999999999999999;4c", {"<DA sixel>"}},
      {"a huge parameter ending in 4 is not 4", "\x1b[?62;99999999999999999999994c", {"<DA>"}},
      {"leading zeros", "\x1b[?62;0004c", {"<DA sixel>"}},
      {"a parameter of thousands of digits", "\x1b[?62;" + std::string(5000, '9') + ";4cx", {"<DA sixel>", "x"}},
      {"secondary attributes", "\x1b[>41;380;0c", {"<reply>"}},
      {"a mode report", "\x1b[?2026;2$y5", {"<reply>", "5"}},
      {"an OSC colour answer ended by BEL", "\x1b]11;rgb:0000/0000/0000\a7", {"<reply>", "7"}},
      {"an OSC answer ended by ST", "\x1b]10;rgb:aaaa/aaaa/aaaa\x1b\\", {"<reply>"}},
      {"a DCS answer", "\x1bP1$r0m\x1b\\", {"<reply>"}},
      {"Enter inside a string is typed", "\x1b_Gi=31\r", {"\r"}},
      {"the break key inside a string", "\x1b_Gi\x03", {"<break>"}},
      {"a key's sequence inside a string ends it", "\x1b_Gi=31\x1b[A", {Ext(72)}},
      {"Alt with the underscore, alone", "\x1b_", {"\x1b", "_"}},
      {"Alt with P, alone", "\x1bP", {"\x1b", "P"}},
      {"Esc, Esc and the underscore are keys (Alt with Esc is Esc)", "\x1b\x1b_", {"\x1b", "_"}},
      {"a report cut at its start is dropped", "\x1b[?", {}},
      {"a string longer than any reply gives back the keys after it",
       "\x1b_" + std::string(512, 'x') + "12",
       {"1", "2"}},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(Decode(c.bytes), c.keys) << c.name;
  }
}

// Replies that come late, in pieces with the escape time-out between them,
// or with nothing asked: never typed into line input.
TEST(KeyDecoderTest, LateAndCutRepliesAreNoKeys) {
  // The time-out that makes a lone Esc a key passes between these parts, yet an open reply must
  // survive it. In the third case the first part ends in the Esc of the terminator: it must not
  // come out as a key, and the backslash that follows still closes the reply. In the last, Enter
  // ends the fragment and is the only key.
  const struct {
    const char* name;
    std::vector<std::string> parts;
    std::vector<std::string> keys;
  } cases[] = {
      {"the kitty answer long after the keys", {"12", "\x1b_Gi=31;OK\x1b\\", "3"}, {"1", "2", "<kitty OK>", "3"}},
      {"the kitty answer cut in its text", {"\x1b_Gi=31;", "OK\x1b\\4"}, {"<kitty OK>", "4"}},
      {"the kitty answer cut before its terminator", {"\x1b_Gi=31;OK\x1b", "\\5"}, {"<kitty OK>", "5"}},
      {"the attributes cut in a parameter", {"\x1b[?62;", "4c6"}, {"<DA sixel>", "6"}},
      {"an oversized parameter cut", {"\x1b[?62;999999999999", "99999999999;4c"}, {"<DA sixel>"}},
      {"a cut answer, then Enter", {"\x1b_Gi=3", "\r"}, {"\r"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeParts(c.parts), c.keys) << c.name;
  }
}

using std::chrono::milliseconds;

// The second half comes 29 ms after the first, which must stay below kEscapeWait for the sequence
// to be still open.
TEST(KeyDecoderTest, SequenceSplitAcrossReadsStaysOneKey) {
  KeyDecoder decoder;
  test::Collected out;
  const KeyDecoder::Clock::time_point start{};
  decoder.Feed("\x1b[", start, out);
  EXPECT_TRUE(out.keys.empty());
  EXPECT_EQ(decoder.deadline(), start + KeyDecoder::kEscapeWait);
  decoder.Feed("A", start + milliseconds(29), out);
  EXPECT_EQ(test::Shown(out.keys), std::vector<std::string>{Ext(72)});
  // With no bytes waiting there is no deadline, so a caller has nothing to wake up for.
  EXPECT_EQ(decoder.deadline(), std::nullopt);
}

// A lone Esc is the Esc key once the escape time-out has passed since it
// came, not before; a Feed with nothing in it before then leaves the
// deadline where it was.
TEST(KeyDecoderTest, LoneEscapeWaitsForItsDeadline) {
  KeyDecoder decoder;
  test::Collected out;
  const KeyDecoder::Clock::time_point start{};
  decoder.Feed("\x1b", start, out);
  // An empty Feed brings only the time. It is how the decoder learns that the wait is over when no
  // byte arrives.
  decoder.Feed({}, start + milliseconds(29), out);
  EXPECT_TRUE(out.keys.empty());
  EXPECT_EQ(decoder.deadline(), start + KeyDecoder::kEscapeWait);
  // The deadline itself already counts as passed: the key comes at exactly kEscapeWait, not one
  // tick later.
  decoder.Feed({}, start + KeyDecoder::kEscapeWait, out);
  EXPECT_EQ(test::Shown(out.keys), std::vector<std::string>{"\x1b"});
  EXPECT_EQ(decoder.deadline(), std::nullopt);
}

// Every new byte that leaves a sequence open starts the wait again.
TEST(KeyDecoderTest, TheDeadlineRunsFromTheLastBytes) {
  KeyDecoder decoder;
  test::Collected out;
  const KeyDecoder::Clock::time_point start{};
  decoder.Feed("\x1b", start, out);
  decoder.Feed("[1;", start + milliseconds(20), out);
  EXPECT_EQ(decoder.deadline(), start + milliseconds(20) + KeyDecoder::kEscapeWait);
  // This is the deadline the first Esc had set. If later bytes did not move it, the sequence would
  // be given up here and "5D" would come out as typed keys.
  decoder.Feed({}, start + KeyDecoder::kEscapeWait, out);
  // The three pieces join to Esc [ 1 ; 5 D. At 45 ms the last one is still ahead of the moved
  // deadline, 20 ms plus kEscapeWait.
  decoder.Feed("5D", start + milliseconds(45), out);
  EXPECT_EQ(test::Shown(out.keys), std::vector<std::string>{Ext(115)});  // Ctrl+Left
}

// More than the key library's buffer holds, in one Feed.
TEST(KeyDecoderTest, ManyBytesAtOnceAllArrive) {
  // One Feed takes all 10000 bytes, and the count of keys shows whether some were dropped on the
  // way to the library.
  const std::string typed(10000, '7');
  EXPECT_EQ(test::KeysOf(test::FeedParts({typed}, Arrival::kAtOnce)).size(), typed.size());
}

}  // namespace
}  // namespace qw
