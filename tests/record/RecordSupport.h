// Test support for the learning record: a Program that keeps a record on a
// headless presenter, with fixed clocks (each try takes 1250 ms), a presenter
// that can end the run as a signal would, and readers of the record.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "control/Program.h"
#include "platform/Clock.h"
#include "presenters/headless/HeadlessPresenter.h"
#include "record/RecordClock.h"
#include "record/RecordWriter.h"
#include "support/Harness.h"

namespace qw::test {

using Json = nlohmann::json;

// The wall clock stands at 2026-12-21T09:30:00.123Z; every look at the
// monotonic clock finds it `step` later.
class FakeRecordClock final : public RecordClock {
 public:
  std::chrono::system_clock::time_point WallNow() override { return wall; }
  std::chrono::steady_clock::time_point MonotonicNow() override { return now += step; }

  std::chrono::system_clock::time_point wall =
      std::chrono::system_clock::from_time_t(1797845400) + std::chrono::milliseconds(123);
  std::chrono::steady_clock::time_point now{};
  std::chrono::milliseconds step{1250};
};

inline constexpr int kTryMs = 1250;
inline constexpr const char* kWallTime = "2026-12-21T09:30:00.123Z";

// A headless presenter that, once `quit_after` keys have been taken, asks
// the run to end with `quit_status` (as SIGTERM does in a terminal).
class QuittingPresenter final : public Presenter {
 public:
  explicit QuittingPresenter(std::string_view script);
  std::optional<Key> TakeKey(Screen& screen) override;
  void WaitForKey(Screen& screen) override { keys_.WaitForKey(screen); }
  void Sleep(Screen& screen, std::chrono::microseconds duration) override { keys_.Sleep(screen, duration); }
  Interrupt PendingInterrupt() override;
  void ClearBreak() override { keys_.ClearBreak(); }
  void Beep() override { keys_.Beep(); }
  void Finish(Screen& screen) override;

  std::optional<std::size_t> quit_after;
  ExitStatus quit_status = ExitStatus::kOk;
  // Called as the presenter gives the screen back.
  std::function<void()> on_finish;
  std::vector<std::string> seen;  // snapshot texts

 private:
  HeadlessPresenter keys_;
  std::size_t taken_ = 0;
};

struct RecordedProgram {
  explicit RecordedProgram(std::string_view script, std::vector<int> tables = {});

  RunResult Run(Next first = {StepId::kRunProgram});

  // Every line of the record, parsed; a line that does not parse fails the
  // test.
  std::vector<Json> Lines() const;
  // The lines of one type.
  std::vector<Json> LinesOf(const std::string& type) const;

  std::filesystem::path record_path() const { return dir.path() / "record.jsonl"; }

  TempDir dir;
  FakeRecordClock record_clock;
  FixedClock clock{0};
  QuittingPresenter presenter;
  std::unique_ptr<RecordWriter> writer;
  std::unique_ptr<Program> program;
};

// The lines of the record file at `path`, parsed; `torn_last` is set when
// the last line does not parse (and it is left out). Any other line that
// does not parse fails the test.
std::vector<Json> ReadRecord(const std::filesystem::path& path, bool* torn_last = nullptr);

// The results table of a text screen: [operation][column] counts, blanks
// read as 0.
std::vector<std::vector<long>> ResultsCounts(const std::string& snapshot);

}  // namespace qw::test
