// The pseudo-random sequence of the drills: a 24-bit linear congruential
// generator, seeded once from the time of day.
#pragma once

#include <cstdint>

namespace qw {

class RandomSequence {
 public:
  static constexpr std::uint32_t kUnseeded = 327680;

  // The next fraction in [0, 1): s becomes (s * 16598013 + 12820163) mod 2^24
  // and the result is s / 2^24.
  float NextFraction();

  // Seeds from `seconds` since midnight (with hundredths, as a single): the
  // XOR of the two top 16-bit words of its double form becomes bits 8 to 23
  // of the state; bits 0 to 7 stay.
  void Seed(float seconds);

  std::uint32_t state() const { return state_; }

 private:
  std::uint32_t state_ = kUnseeded;
};

}  // namespace qw
