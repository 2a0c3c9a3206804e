// Test support: a presenter that passes everything to a headless one and
// keeps every Pause it was asked for, with its length and a copy of the
// screen shown during it; and a Program on it.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "control/Program.h"
#include "platform/Clock.h"
#include "presenters/headless/HeadlessPresenter.h"
#include "support/Harness.h"

namespace qw::test {

class PauseRecorder final : public Presenter {
 public:
  struct Held {
    std::chrono::microseconds duration;
    Screen screen;
    std::string text() const;  // snapshot text
  };

  explicit PauseRecorder(std::string_view script);

  std::optional<Key> TakeKey(Screen& screen) override { return keys_.TakeKey(screen); }
  void WaitForKey(Screen& screen) override { keys_.WaitForKey(screen); }
  void Sleep(Screen& screen, std::chrono::microseconds duration) override;
  Interrupt PendingInterrupt() override { return keys_.PendingInterrupt(); }
  void ClearBreak() override { keys_.ClearBreak(); }
  void Beep() override { keys_.Beep(); }
  void Finish(Screen& screen) override { keys_.Finish(screen); }

  std::size_t keys_left() const { return keys_.keys_left(); }

  std::vector<Held> pauses;

 private:
  HeadlessPresenter keys_;
};

// A Program on a PauseRecorder. One count of Pause is recorded as
// `count_us` microseconds; nothing actually waits.
struct RecordedRun {
  explicit RecordedRun(std::string_view script = "", double count_us = 1.0);

  TempDir dir;
  FixedClock clock{0};
  PauseRecorder presenter;
  Program program;
};

}  // namespace qw::test
