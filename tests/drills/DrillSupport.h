// Test support for the drills: the draws of the problem sets worked out on
// the test side from the table of draws, the keys that answer a problem, and
// a run that records every Pause with the screen it showed.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "control/Program.h"
#include "platform/Clock.h"
#include "platform/Random.h"
#include "platform/Screen.h"
#include "presenters/headless/HeadlessPresenter.h"
#include "support/Harness.h"
#include "support/PauseRecorder.h"

namespace qw::test {

// The numbers of one problem as the table of draws gives them.
struct Drawn {
  long a = 0;
  long b = 0;
  long expected = 0;
};

// Takes the two draws of one problem of `operation` from `r`.
Drawn DrawFor(RandomSequence& r, int operation);

// A random state whose first problem of `operation` satisfies `want`
// (searched over whole-second seeds).
template <typename Want>
RandomSequence StateWhere(int operation, Want want) {
  for (int seconds = 0; seconds < 86400; ++seconds) {
    RandomSequence r;
    r.Seed(static_cast<float>(seconds));
    RandomSequence probe = r;
    if (want(DrawFor(probe, operation))) return r;
  }
  ADD_FAILURE() << "no seed gives the wanted problem";
  return {};
}

// The keys of one answer row: the digits of `value` from the right, then
// Enter unless the row fills up by itself after `most_digits` digits.
std::string RowKeys(long value, int most_digits);

// The keys that answer the problem right, and keys that answer it wrong.
std::string RightKeys(int operation, const Drawn& d);
std::string WrongKeys(int operation, const Drawn& d);
// Keys that answer it wrong and start with a digit (0 is always wrong), so
// they are an answer also right after a row that filled by itself, where a
// lone Enter is dropped.
std::string WrongDigitKeys(int operation, const Drawn& d);

// A run that records each Pause; one count lasts 1 ms, so a Pause 2500 is
// recorded as 2.5 s (nothing actually waits).
struct PauseRun : RecordedRun {
  explicit PauseRun(std::string_view script) : RecordedRun(script, 1000.0) {}
};

// Row `row` of a snapshot text from column `col` on (UTF-8 aware only for
// ASCII, which is all the drills print).
std::string RowFrom(const std::string& snapshot, int row, int col = 1);

}  // namespace qw::test
