// One key as the program reads it (Presenter::TakeKey, line input, the
// screens' key waits): an ordinary key is a character of code page 437
// (Enter 13, Escape 27, Backspace 8); an extended key (a function key, the
// cursor block) has no character: the PC gives code 0 for it, then its scan
// code. Every presenter makes its keys in this form; "no key" is an empty
// std::optional<Key>, never a key.
#pragma once

#include <cstdint>
#include <string>

namespace qw {

inline constexpr char kEnterCode = 13;
inline constexpr char kEscapeCode = 27;
inline constexpr char kBackspaceCode = 8;

// Scan codes of the extended keys. With Shift, Ctrl or Alt held a key has a
// scan code of its own (PcKeys.h), which has no name here.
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

class Key {
 public:
  static constexpr Key Character(std::uint8_t code) { return Key(false, code); }
  static constexpr Key Extended(Scan scan) { return Key(true, static_cast<std::uint8_t>(scan)); }

  constexpr bool extended() const { return extended_; }
  // The character's code in code page 437; 0 for an extended key, as the PC
  // gives it (a character key of code 0, Ctrl+@, is not extended).
  constexpr std::uint8_t code() const { return extended_ ? 0 : code_; }
  // An extended key's scan code.
  constexpr Scan scan() const { return static_cast<Scan>(extended_ ? code_ : 0); }

  // The key as the program's text, what the screens print and take the
  // value of: its character, or code 0 and the scan code.
  std::string text() const {
    return extended_ ? std::string{'\0', static_cast<char>(code_)} : std::string(1, static_cast<char>(code_));
  }

  constexpr bool operator==(const Key&) const = default;

 private:
  constexpr Key(bool extended, std::uint8_t code) : extended_(extended), code_(code) {}
  bool extended_;
  std::uint8_t code_;
};

constexpr Key CharKey(char c) { return Key::Character(static_cast<std::uint8_t>(c)); }
constexpr Key ExtendedKey(Scan scan) { return Key::Extended(scan); }
constexpr bool IsEnter(Key key) { return key == CharKey(kEnterCode); }

}  // namespace qw
