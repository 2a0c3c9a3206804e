// What the drills and the end of a run tell the learning record: the events
// of a run as they happen, without any idea of how they are kept. The Program
// holds a pointer to a sink, null when no record is kept, so a run without a
// record does nothing more than before. The writer (src/record/) turns the
// events into lines of a file.
//
// Order of the calls within a run:
//   { SetStarted, { ProblemShown, (RowTyped... | DivisionTyped), TryJudged }..., SetDone }...,
//   RunEnded, once, last.
// A set or a try cut short by the end of the run gets no SetDone or
// TryJudged.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "control/Errors.h"
#include "platform/Keys.h"

namespace qw {

// The rows of a column answer.
enum class RowKind {
  kAnswer,  // the one row of addition, subtraction and a one-digit multiplier
  kOnes,    // the worksheet's first partial product
  kTens,    // the second, typed without its trailing zero
  kTotal,   // the worksheet's total
};

struct TypedKey {
  Key key;
  // The column the digit landed in, counting from the right (1 ones, 2 tens,
  // ...); 0 for a key that landed nowhere (Enter, a key that is not a digit).
  int column = 0;
};

// The keys a row keeps for the record. A real answer takes at most five
// keys (four digits and Enter); the rest are keys the row ignores (letters,
// Backspace tried as a rubber), of which a learner's hesitations seldom give
// more than a few. 64 keeps every key of any row a learner types in earnest,
// while a row held down or pasted into stays a few kilobytes in memory and
// in its line, however long it goes on.
inline constexpr std::size_t kRowKeysKept = 64;

struct TypedRow {
  RowKind kind = RowKind::kAnswer;
  std::vector<TypedKey> keys;  // the first kRowKeysKept keys taken, in the order typed
  float value = 0;             // the row's value as the entry read it
  // What the row should hold, when the entry knows it (the partial
  // products); otherwise the problem's expected answer.
  std::optional<float> expected;
  std::uint64_t keys_left_out = 0;  // the keys taken after those kept

  // Keeps `key`, or counts it once kRowKeysKept are kept.
  void AddKey(const TypedKey& key) {
    if (keys.size() < kRowKeysKept)
      keys.push_back(key);
    else
      ++keys_left_out;
  }
};

struct ShownProblem {
  int operation = 0;          // the OperationCode, 1 to 4
  double problem_number = 0;  // within its set, from 1
  int try_number = 0;         // 1 to 3
  float a = 0;
  float b = 0;
  float expected = 0;
};

// How a run ended.
enum class RunEnd {
  kNormal,        // after the closing screen
  kErrorReport,   // the error trap reported an error and ended the run
  kErrorInTrap,   // an error inside the error trap
  kBreak,         // the break key
  kSignal,        // SIGTERM, SIGHUP: the status is 128 + the signal
  kWindowClosed,  // the window was closed
  kKeysRanOut,    // a headless key script ran out
  kQuit,          // the presenter could not go on (snapshots that cannot be written)
};

struct RunEnding {
  RunEnd end = RunEnd::kNormal;
  std::optional<ProgramError> error;  // for kErrorReport and kErrorInTrap
};

struct RunSummary {
  float adapter_code = 0;
  std::optional<float> seed_seconds;             // none when the sequence was never seeded
  std::array<std::array<float, 4>, 4> scores{};  // ScoreTable, [operation - 1][column - 1]
  RunEnding ending;
  ExitStatus status = ExitStatus::kOk;
};

class RecordSink {
 public:
  virtual ~RecordSink() = default;

  // A problem set of `operation` asks for `count` problems.
  virtual void SetStarted(int operation, double count) = 0;

  // A problem is on the screen for a try, and its answer is read next.
  virtual void ProblemShown(const ShownProblem& problem) = 0;

  // One row of a column answer has been typed.
  virtual void RowTyped(const TypedRow& row) = 0;

  // The line typed as a division answer (the one read as a number).
  virtual void DivisionTyped(const std::string& line) = 0;

  // The try's answer, and whether it is right.
  virtual void TryJudged(float answer, bool correct) = 0;

  // The set's last problem is done.
  virtual void SetDone() = 0;

  // The run ends; called before the presenter gives the screen back.
  virtual void RunEnded(const RunSummary& summary) = 0;
};

}  // namespace qw
