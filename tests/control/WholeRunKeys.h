// The key script of a whole run through every screen (the adapter prompt,
// the title, the credits and instructions, the menu, an addition set with one
// problem right and one wrong three times, a division and a multiplication
// problem, the results table and the closing screen), for the problems the
// seed time the run is started with gives. Used by the headless and the
// terminal whole-run tests.
#pragma once

#include <string>

#include "drills/DrillSupport.h"

namespace qw::test {

inline constexpr double kWholeRunSeedTime = 30000;

// The keys of the whole run for the adapter key `adapter`.
inline std::string RunKeys(char adapter) {
  // The problems of the seed time, in the order the run meets them.
  const Drawn add1 = {35, 57, 92};
  const Drawn add2 = {68, 77, 145};
  const Drawn div = {130, 13, 10};
  const Drawn mul = {71, 30, 2130};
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
