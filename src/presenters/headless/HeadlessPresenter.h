// The headless presenter: keys from a script, the screen written as
// snapshots (before each key is taken, at each pause, at the end). For tests,
// demos and pictures; it needs no terminal.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Presenter.h"
#include "presenters/headless/KeyScript.h"

namespace qw {

class HeadlessPresenter final : public Presenter {
 public:
  struct Options {
    std::vector<ScriptKey> keys;
    std::optional<std::filesystem::path> snapshots;  // no snapshots when empty
    bool sleep = true;                               // pauses take their time (tests turn this off)
    // Called wherever a snapshot is taken, with the screen as it is then.
    std::function<void(const Screen&)> observer;
  };

  explicit HeadlessPresenter(Options options);

  std::optional<Key> TakeKey(Screen& screen) override;
  void WaitForKey(Screen& screen) override;
  void Sleep(Screen& screen, std::chrono::microseconds duration) override;
  Interrupt PendingInterrupt() override;
  void ClearBreak() override;
  void Beep() override { ++beeps_; }
  void Finish(Screen& screen) override;

  int snapshots_written() const { return snapshot_count_; }
  int beeps() const { return beeps_; }
  bool finished() const { return finished_; }
  // The keys of the script not yet taken.
  std::size_t keys_left() const { return options_.keys.size() - next_; }

 private:
  void Snapshot(const Screen& screen);

  Options options_;
  std::size_t next_ = 0;
  int snapshot_count_ = 0;
  int beeps_ = 0;
  bool finished_ = false;
  Interrupt quit_;
};

}  // namespace qw
