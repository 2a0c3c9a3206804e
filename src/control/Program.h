// The program: its program-wide state and the services the screens draw and
// read with. Screens are free functions over one Program; nothing else is
// global, so a test builds a fresh Program with a scripted presenter, a fixed
// clock and a directory of its own.
//
// Every service looks for the break key before it runs (and a Pause after it
// has run to its end); a failing service raises a ProgramError located at
// the step the chain is running.
#pragma once

#include <array>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "control/Errors.h"
#include "control/RecordSink.h"
#include "control/RetryList.h"
#include "platform/Clock.h"
#include "platform/FileServices.h"
#include "platform/Presenter.h"
#include "platform/Random.h"
#include "platform/Screen.h"

namespace qw {

// Counts of problems by operation (1 Addition to 4 Division) and outcome
// (1 to 3: right on that try; 4: still wrong after the third).
class ScoreTable {
 public:
  float& at(int operation, int column) { return counts_[Slot(operation, column)]; }
  float at(int operation, int column) const { return counts_[Slot(operation, column)]; }
  void Clear() { counts_.fill(0.0f); }

 private:
  static std::size_t Slot(int operation, int column) {
    return static_cast<std::size_t>((operation - 1) * 4 + (column - 1));
  }
  std::array<float, 16> counts_{};
};

struct ProgramOptions {
  // How long one count of Pause lasts (1 ms times --pause-scale).
  std::chrono::duration<double, std::micro> pause_count{1000.0};
  std::filesystem::path directory = ".";
  // Where the learning record goes; null: no record is kept.
  RecordSink* record = nullptr;
  // The times tables that multiplication and division draw from; empty: the
  // usual draws.
  std::vector<int> tables;
};

class Program {
 public:
  Program(Presenter& presenter, Clock& clock, ProgramOptions options = {});

  // --- program-wide state ---
  float adapter_code = 0;
  float save_config_pending = 0;
  ScoreTable score_table;
  RandomSequence random;
  Screen screen;
  FileServices files;
  // Problems to ask again before fresh draws (--retry-missed); set up by main.
  RetryList retry_missed;

  // The seconds since midnight the random sequence was seeded from.
  std::optional<float> seed_seconds;

  // The step the chain is running, for the location of errors raised by the
  // screen services.
  Location location = Location::kRunProgram;

  // --- screen services ---
  void SetDisplayMode(DisplayMode mode);
  void SetWidth(int columns);
  void SetColor(int fg);
  void SetColor(int fg, int bg);
  void ClearScreen();
  void Locate(int row, int col);
  void PrintText(std::string_view text, Ending ending = Ending::kLine);
  void PrintNumber(double x, Ending ending = Ending::kLine);
  void TabTo(int col);
  void DrawLine(double x1, double y1, double x2, double y2, LineKind kind = LineKind::kLine);
  void PaintRegion(double x, double y, int fill, int border);

  // --- keyboard, line input, numbers ---
  // The next key, or nothing when none is waiting. Returns at once when a
  // key is waiting; when none is, it lets the presenter show the screen and
  // wait for one (a poll loop never spins) and then returns nothing.
  std::optional<Key> PollKey();
  std::string InputText(std::string_view prompt);
  float InputNumber(std::string_view prompt);
  float RandomFraction();
  void SeedFromClock();

  // The counted pause: `counts` counts, nothing drawn, no key read.
  void Pause(int counts);

  // Raises BreakSignal or QuitSignal when the presenter has one pending.
  void CheckBreak();

  Presenter& presenter() { return presenter_; }
  const ProgramOptions& options() const { return options_; }
  RecordSink* record() const { return options_.record; }

  // The last line that line input took, as typed (for the record).
  const std::string& last_input_line() const { return last_input_line_; }

  // Waits for any key without looking for the break key (the final reports);
  // a break key pressed here counts as the key.
  void WaitForAnyKey();

  // The next key, waiting as long as it takes (the break key still ends the
  // wait).
  Key WaitKey();

  // An answer row has ended by itself at its last digit: if the next key the
  // program reads (by PollKey, WaitKey or line input), whenever it was
  // typed, is Enter, it is dropped. A learner presses Enter after a row out
  // of habit, and that Enter is no answer to what comes next. Any other key
  // keeps its place, so typing ahead still works.
  void DropNextEnter() { drop_next_enter_ = true; }

  // Runs a service of the machine as a service of the program: the break key
  // first, then the call, whose ServiceError becomes an error at `where`.
  template <typename F>
  auto Service(Location where, F&& f) -> decltype(f()) {
    CheckBreak();
    try {
      return std::forward<F>(f)();
    } catch (const ServiceError& e) {
      throw ProgramError{e.code, where};
    }
  }
  // The same, at the step the chain is running.
  template <typename F>
  auto Service(F&& f) -> decltype(f()) {
    return Service(location, std::forward<F>(f));
  }

 private:
  // Reads one line after printing the prompt and "? ".
  std::string ReadLine(std::string_view prompt);
  // The "Redo from start" dialogue after a bad entry.
  void RedoFromStart();
  // The presenter's next key, after DropNextEnter's rule.
  std::optional<Key> TakeKey();
  Presenter& presenter_;
  Clock& clock_;
  ProgramOptions options_;
  std::string last_input_line_;
  bool drop_next_enter_ = false;
};

}  // namespace qw
