/*
 * Advances a 24-bit state on each draw; reseeding keeps its low byte, so what follows a Seed also
 * depends on earlier draws.
 */
#include "platform/Random.h"

#include <cstring>

namespace qw {

float RandomSequence::NextFraction() {
  state_ = static_cast<std::uint32_t>((std::uint64_t{state_} * 16598013u + 12820163u) & 0xFFFFFFu);
  // Exact, since 24 bits fit a float: even 16777215 gives a result below 1.
  return static_cast<float>(state_) / 16777216.0f;
}

void RandomSequence::Seed(float seconds) {
  const double wide = seconds;
  std::uint64_t bits;
  std::memcpy(&bits, &wide, sizeof bits);
  const std::uint32_t top = static_cast<std::uint32_t>(bits >> 48) & 0xFFFFu;
  const std::uint32_t next = static_cast<std::uint32_t>(bits >> 32) & 0xFFFFu;
  state_ = ((top ^ next) << 8) | (state_ & 0xFFu);
}

}  // namespace qw
