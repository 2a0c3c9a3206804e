#include "presenters/terminal/KeyDecoder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace qw {
namespace {

// What the decoder makes of `bytes`, forcing what is left waiting at the end,
// as the presenter does after the escape wait. Keys in the key form; the
// break key as "<break>", the suspend key as "<suspend>".
std::vector<std::string> Decode(const std::string& bytes) {
  KeyDecoder decoder;
  std::vector<std::string> out;
  auto take = [&](const DecodedKey& k) {
    if (k.kind == DecodedKey::Kind::kBreak)
      out.push_back("<break>");
    else if (k.kind == DecodedKey::Kind::kSuspend)
      out.push_back("<suspend>");
    else
      out.push_back(k.key);
  };
  std::string_view rest = bytes;
  while (!rest.empty()) {
    const std::size_t taken = decoder.Push(rest);
    rest.remove_prefix(taken);
    while (auto k = decoder.Next()) take(*k);
    if (taken == 0) break;
  }
  if (decoder.Waiting()) {
    if (auto k = decoder.Force()) take(*k);
    while (auto k = decoder.Next()) take(*k);
  }
  return out;
}

std::string Ext(int scan) { return std::string{'\0', static_cast<char>(scan)}; }

struct KeyCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> keys;
};

TEST(KeyDecoderTest, BytesBecomeKeys) {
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

TEST(KeyDecoderTest, SequenceSplitAcrossReadsStaysOneKey) {
  KeyDecoder decoder;
  decoder.Push("\x1b[");
  EXPECT_FALSE(decoder.Next());
  EXPECT_TRUE(decoder.Waiting());
  decoder.Push("A");
  const auto key = decoder.Next();
  ASSERT_TRUE(key);
  EXPECT_EQ(key->key, Ext(72));
}

TEST(KeyDecoderTest, LoneEscapeWaitsThenForces) {
  KeyDecoder decoder;
  decoder.Push("\x1b");
  EXPECT_FALSE(decoder.Next());
  ASSERT_TRUE(decoder.Waiting());
  const auto key = decoder.Force();
  ASSERT_TRUE(key);
  EXPECT_EQ(key->key, "\x1b");
  EXPECT_FALSE(decoder.Waiting());
}

TEST(KeyDecoderTest, ManyBytesAtOnceAllArrive) {
  KeyDecoder decoder;
  const std::string typed(10000, '7');
  std::string_view rest = typed;
  std::size_t keys = 0;
  while (!rest.empty()) {
    const std::size_t taken = decoder.Push(rest);
    ASSERT_GT(taken, 0u);
    rest.remove_prefix(taken);
    while (decoder.Next()) ++keys;
  }
  EXPECT_EQ(keys, typed.size());
}

}  // namespace
}  // namespace qw
