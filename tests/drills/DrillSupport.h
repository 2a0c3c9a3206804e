// Test support for the drills: the numbers of a problem, the keys that
// answer it, and a run that records every Pause with the screen it showed.
// The tests write the problems a seed gives as literals; ProblemSetTest and
// TimesTablesTest check the draws themselves against tables of seeds.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "control/Program.h"
#include "drills/ProblemSet.h"
#include "platform/Clock.h"
#include "platform/Random.h"
#include "platform/Screen.h"
#include "presenters/headless/HeadlessPresenter.h"
#include "support/Harness.h"
#include "support/PauseRecorder.h"

namespace qw::test {

// The numbers of one problem: for division `a` is the dividend, `b` the
// divisor and `expected` the quotient.
struct Drawn {
  long a = 0;
  long b = 0;
  long expected = 0;
};

// A seed (whole seconds since midnight) and the first problem it gives, for
// the tests that want a problem of one kind.
struct SeededProblem {
  float seconds = 0;
  int operation = 0;
  Drawn problem;
};
inline constexpr SeededProblem kAdditionProblem{0, kAddition, {71, 38, 109}};
inline constexpr SeededProblem kSubtractionProblem{0, kSubtraction, {252, 36, 216}};
inline constexpr SeededProblem kSubtractionOfOneDigit{11, kSubtraction, {121, 5, 116}};
inline constexpr SeededProblem kMultiplicationByOneDigit{1, kMultiplication, {63, 9, 567}};
inline constexpr SeededProblem kMultiplicationByTwoDigits{0, kMultiplication, {63, 27, 1701}};
inline constexpr SeededProblem kDivisionProblem{0, kDivision, {272, 16, 17}};

// The random state that `seeded` starts from.
RandomSequence StateOf(const SeededProblem& seeded);

// Checks that `program` draws `problems` of `operation` in turn from its
// random sequence as it stands, two draws each and no more.
void ExpectProblemsDrawn(Program& program, int operation, const std::vector<Drawn>& problems);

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
