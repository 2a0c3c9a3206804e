// The key decoder on byte strings that once took the key library out of
// bounds: a control sequence with an intermediate byte before a cursor-key
// final. Such a sequence is no key; the keys around it still come, however
// the bytes are cut into pushes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal/KeyDecoder.h"

namespace qw {
namespace {

// The keys of `bytes` pushed `chunk` bytes at a time, what is left waiting
// forced at the end.
std::vector<std::string> Decode(const std::string& bytes, std::size_t chunk) {
  KeyDecoder decoder;
  std::vector<std::string> out;
  for (std::size_t at = 0; at < bytes.size(); at += chunk) {
    std::string_view rest = std::string_view(bytes).substr(at, chunk);
    while (!rest.empty()) {
      const std::size_t taken = decoder.Push(rest);
      rest.remove_prefix(taken);
      while (auto k = decoder.Next()) out.push_back(k->key);
      if (taken == 0) break;
    }
  }
  if (decoder.Waiting()) {
    if (auto k = decoder.Force()) out.push_back(k->key);
    while (auto k = decoder.Next()) out.push_back(k->key);
  }
  return out;
}

std::string Ext(int scan) { return std::string{'\0', static_cast<char>(scan)}; }

TEST(KeyDecoderFaultTest, SequencesWithIntermediateBytesGiveNoKey) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> keys;
  };
  const std::vector<Case> cases = {
      {"CSI ! B between keys", "a\x1b[!;5Bb", {"a", "b"}},
      {"CSI space A", "\x1b[ A1", {"1"}},
      {"every cursor final", "\x1b[/A\x1b[$B\x1b[#C\x1b[(D\x1b[)E\x1b[*F\x1b[+H\x1b[,P\x1b[-Q\x1b[.R\x1b[\"S\x1b['Zz", {"z"}},
      {"eight-bit CSI", "\x9b!B2", {"2"}},
      {"after an Alt prefix", "\x1b\x1b[ A3", {"3"}},
      {"eight-bit CSI after an Alt prefix", "\x1b\x9b!\xd1" "B6", {"6"}},
      {"intermediate after the parameters", "\x1b[1;5!B4", {"4"}},
      {"the keys without intermediates still come", "\x1b[A\x1b[1;5B\x9b" "C", {Ext(72), Ext(145), Ext(77)}},
      {"0x9b inside a UTF-8 character is no sequence", "\xe2\x9b\x81 A", {" ", "A"}},
  };
  for (const Case& c : cases) {
    for (std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{3}, c.bytes.size()}) {
      EXPECT_EQ(Decode(c.bytes, chunk), c.keys) << c.name << ", pushed " << chunk << " at a time";
    }
  }
}

}  // namespace
}  // namespace qw
