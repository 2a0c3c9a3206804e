// Test support: keys written in the tests' tables as text, and keys shown as
// text when a comparison fails.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Keys.h"

namespace qw {

// How GoogleTest shows a key: its character's code, or "ext" and its scan code.
inline void PrintTo(Key key, std::ostream* out) {
  if (key.extended())
    *out << "ext " << static_cast<unsigned>(key.scan());
  else
    *out << "char " << static_cast<unsigned>(key.code());
}

namespace test {

// Every character of `chars` as its character key.
inline std::vector<Key> CharKeys(std::string_view chars) {
  std::vector<Key> keys;
  for (const char c : chars) keys.push_back(CharKey(c));
  return keys;
}

// The extended key of scan code `scan`, also one that Scan has no name for.
inline Key Ext(int scan) { return Key::Extended(static_cast<Scan>(scan)); }

// The keys' texts one after the other.
inline std::string TextOf(const std::vector<Key>& keys) {
  std::string text;
  for (const Key key : keys) text += key.text();
  return text;
}

}  // namespace test
}  // namespace qw
