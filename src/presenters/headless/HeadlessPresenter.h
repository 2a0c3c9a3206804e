// The headless presenter: keys from a script, the screen written as
// snapshots (before each key is taken, at each pause, at the end; when the
// script runs out at a key wait, the screen waited on too, if the end shows
// another). For tests, demos and pictures; it needs no terminal.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Presenter.h"
#include "presenters/headless/KeyScript.h"
#include "presenters/headless/Snapshot.h"

namespace qw {

class HeadlessPresenter final : public Presenter {
 public:
  struct Options {
    // The keys, held whole (tests) ...
    std::vector<ScriptKey> keys;
    // ... or read from a script as the run takes them, in place of `keys`.
    std::shared_ptr<KeyScriptReader> script;
    std::shared_ptr<SnapshotFolder> snapshots;  // no snapshots when empty
    bool sleep = true;                          // pauses take their time (tests turn this off)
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
  // The keys held whole that are not yet taken.
  std::size_t keys_left() const { return options_.keys.size() - next_; }
  // Why a snapshot could not be written, or a script read ("qwizard: ..."),
  // when that happened; the run ends with status 2 then, the final snapshot
  // included.
  const std::string& failure() const { return failure_; }

 private:
  void Snapshot(const Screen& screen);
  // The key the script gives next, or null when it has ended.
  const ScriptKey* Peek();
  void Advance();
  void Fail(std::string message);

  Options options_;
  std::size_t next_ = 0;
  std::optional<ScriptKey> read_;  // the key read from the script, not yet taken
  std::optional<Screen> waited_;   // the screen a wait found no key for
  bool script_ended_ = false;
  int snapshot_count_ = 0;
  int beeps_ = 0;
  bool finished_ = false;
  std::string failure_;
  Interrupt quit_;
};

}  // namespace qw
