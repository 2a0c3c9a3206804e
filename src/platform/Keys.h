// The key form that PollKey and line input deliver: one character for an
// ordinary key (code page 437; Enter 13, Escape 27, Backspace 8), two for an
// extended key: code 0, then its scan code.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qw {

using Key = std::string;

inline constexpr char kEnterCode = 13;
inline constexpr char kEscapeCode = 27;
inline constexpr char kBackspaceCode = 8;

// Scan codes of the extended keys.
enum class Scan : std::uint8_t {
  kF1 = 59,
  kF2 = 60,
  kF3 = 61,
  kF4 = 62,
  kF5 = 63,
  kF6 = 64,
  kF7 = 65,
  kF8 = 66,
  kF9 = 67,
  kF10 = 68,
  kHome = 71,
  kUp = 72,
  kPgUp = 73,
  kLeft = 75,
  kCenter = 76,
  kRight = 77,
  kEnd = 79,
  kDown = 80,
  kPgDn = 81,
  kIns = 82,
  kDel = 83,
  kF11 = 133,
  kF12 = 134,
};

inline Key CharKey(char c) { return Key(1, c); }
inline Key ExtendedKey(Scan scan) { return Key{'\0', static_cast<char>(scan)}; }
inline bool IsEnter(std::string_view key) { return key.size() == 1 && key[0] == kEnterCode; }
inline bool IsExtended(std::string_view key) { return key.size() == 2 && key[0] == '\0'; }

}  // namespace qw
