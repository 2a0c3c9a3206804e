// The key script of a whole run through every screen (the adapter prompt,
// the title, the credits and instructions, the menu, an addition set with one
// problem right and one wrong three times, a division and a multiplication
// problem, the results table and the closing screen), worked out from the
// draws of the seed time the run is started with. Used by the headless and
// the terminal whole-run tests.
#pragma once

#include <string>

#include "drills/DrillSupport.h"
#include "platform/Numbers.h"
#include "platform/Random.h"

namespace qw::test {

inline constexpr double kWholeRunSeedTime = 30000;

// The keys of the whole run for the adapter key `adapter`.
inline std::string RunKeys(char adapter) {
  RandomSequence r;
  r.Seed(ToSingle(kWholeRunSeedTime));
  const Drawn add1 = DrawFor(r, 1);
  const Drawn add2 = DrawFor(r, 1);
  const Drawn div = DrawFor(r, 4);
  const Drawn mul = DrawFor(r, 3);
  std::string keys(1, adapter);
  keys +=
      "y{Enter}"
      "x{Enter}";  // instructions, then the menu
  keys +=
      "1"
      "2{Enter}" +
      RightKeys(1, add1);  // addition: right at once
  keys += WrongKeys(1, add2) + WrongKeys(1, add2) + WrongKeys(1, add2);
  keys +=
      "y{Enter}"
      "4"
      "1{Enter}" +
      WrongKeys(4, div) + RightKeys(4, div);
  keys +=
      "y{Enter}"
      "3"
      "1{Enter}" +
      RightKeys(3, mul);
  keys +=
      "n{Enter}"
      "{F1}{Enter}";  // results, then the closing screen
  return keys;
}

}  // namespace qw::test
