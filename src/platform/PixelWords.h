// Eight page pixels, a byte each, taken as one 64-bit word: loads and stores
// that need no alignment, and byte tests that are exact (no carry crosses a
// byte). The page's fill and the pixel encoders work eight pixels at a time
// with these.
#pragma once

#include <cstdint>
#include <cstring>

namespace qw {

inline constexpr std::uint64_t kEveryByte = 0x0101010101010101ULL;
inline constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

inline std::uint64_t LoadWord(const void* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

inline void StoreWord(void* p, std::uint64_t w) { std::memcpy(p, &w, sizeof w); }

// The high bit of each byte where a and b hold the same byte.
inline std::uint64_t SameBytes(std::uint64_t a, std::uint64_t b) {
  constexpr std::uint64_t kLow7 = ~kHighBits;
  const std::uint64_t z = a ^ b;
  return ~(((z & kLow7) + kLow7) | z | kLow7);
}

}  // namespace qw
