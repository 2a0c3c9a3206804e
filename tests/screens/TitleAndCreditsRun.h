// Test support for the title and credits screens: a Program whose presenter
// keeps every Pause it was asked for, with its length and a copy of the
// screen shown during it (the headless presenter underneath supplies the keys).
#pragma once

#include <chrono>
#include <string_view>
#include <vector>

#include "control/Program.h"
#include "platform/Clock.h"
#include "platform/headless/HeadlessPresenter.h"
#include "support/Harness.h"

namespace qw::test {

class PauseRecorder final : public Presenter {
 public:
  struct Held {
    std::chrono::microseconds duration;
    Screen screen;
  };

  explicit PauseRecorder(std::string_view script) : keys_(Options(script)) {}

  std::optional<Key> TakeKey(Screen& screen) override { return keys_.TakeKey(screen); }
  void WaitForKey(Screen& screen) override { keys_.WaitForKey(screen); }
  void Sleep(Screen& screen, std::chrono::microseconds duration) override {
    pauses.push_back({duration, screen});
    keys_.Sleep(screen, duration);
  }
  Interrupt PendingInterrupt() override { return keys_.PendingInterrupt(); }
  void ClearBreak() override { keys_.ClearBreak(); }
  void Beep() override { keys_.Beep(); }
  void Finish(Screen& screen) override { keys_.Finish(screen); }

  std::size_t keys_left() const { return keys_.keys_left(); }

  std::vector<Held> pauses;

 private:
  static HeadlessPresenter::Options Options(std::string_view script) {
    HeadlessPresenter::Options options;
    options.keys = Keys(script);
    options.sleep = false;
    return options;
  }
  HeadlessPresenter keys_;
};

// A Program on a PauseRecorder. One count lasts 1 us, so a Pause of N counts
// is recorded as N us.
struct RecordedRun {
  explicit RecordedRun(std::string_view script = "") : presenter(script), program(presenter, clock, Options(dir)) {}

  static ProgramOptions Options(const TempDir& d) {
    ProgramOptions o;
    o.pause_count = std::chrono::duration<double, std::micro>(1.0);
    o.directory = d.path();
    return o;
  }

  TempDir dir;
  FixedClock clock{0};
  PauseRecorder presenter;
  Program program;
};

// The display as the set-up leaves it for each flavour.
inline void SetUpCga(Program& p) {
  p.adapter_code = 2;
  p.screen.SetColor(1, 2);
  p.screen.ClearScreen();
}

inline void SetUpEgaVga(Program& p) {
  p.adapter_code = 3;
  p.screen.SetDisplayMode(DisplayMode::kGraphics);
  p.screen.SetColor(15, 1);
  p.screen.ClearScreen();
}

// 2 and 3 as above; any other code leaves the display as it was found.
inline void SetUpFlavour(Program& p, int adapter) {
  if (adapter == 2) SetUpCga(p);
  if (adapter == 3) SetUpEgaVga(p);
  p.adapter_code = static_cast<float>(adapter);
}

}  // namespace qw::test
