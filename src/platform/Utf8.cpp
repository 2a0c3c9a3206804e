/*
 * Takes the sequence length and first payload bits from the lead byte, then appends six bits per
 * continuation byte.
 */
#include "platform/Utf8.h"

namespace qw {

std::optional<char32_t> DecodeUtf8(std::string_view text, std::size_t& i) {
  const std::size_t start = i;
  // Read without a bounds check: `i` must be below text.size().
  const auto b = static_cast<unsigned char>(text[i++]);
  if (b < 0x80) return b;
  int extra = 0;
  char32_t ch = 0;
  if ((b & 0xE0) == 0xC0) {
    ch = b & 0x1Fu;
    extra = 1;
  } else if ((b & 0xF0) == 0xE0) {
    ch = b & 0x0Fu;
    extra = 2;
  } else if ((b & 0xF8) == 0xF0) {
    ch = b & 0x07u;
    extra = 3;
  } else {
    return std::nullopt;
  }
  for (int k = 0; k < extra; ++k, ++i) {
    if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      i = start + 1;
      return std::nullopt;
    }
    // For C3 A9, ch goes from 3 to (3 << 6) | 0x29 = 0xE9.
    ch = (ch << 6) | (static_cast<unsigned char>(text[i]) & 0x3Fu);
  }
  return ch;
}

}  // namespace qw
