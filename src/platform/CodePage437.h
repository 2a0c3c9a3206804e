// Code page 437: the character set of the emulated screen, and its mapping to
// Unicode for presenters and snapshots that show it on modern systems.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qw {

// The Unicode character that code page 437 shows for `code`. Code 0 shows as
// a blank; 1 to 31 and 127 are the graphic characters of the PC screen.
char32_t Cp437ToUnicode(std::uint8_t code);

// The code page 437 character for a Unicode character, if it has one.
std::optional<std::uint8_t> UnicodeToCp437(char32_t ch);

// `count` times the character `code` (box characters are given by their codes).
inline std::string Chars(int code, int count = 1) {
  return std::string(static_cast<std::size_t>(count), static_cast<char>(code));
}

// Appends `ch` to `out` in UTF-8.
void AppendUtf8(std::string& out, char32_t ch);

}  // namespace qw
