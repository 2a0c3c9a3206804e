#include "presenters/headless/HeadlessPresenter.h"

#include <cstdio>
#include <thread>
#include <utility>

#include "presenters/headless/Snapshot.h"

namespace qw {

HeadlessPresenter::HeadlessPresenter(Options options) : options_(std::move(options)) {}

void HeadlessPresenter::Snapshot(const Screen& screen) {
  if (options_.observer) options_.observer(screen);
  if (!options_.snapshots || quit_.kind != Interrupt::Kind::kNone) return;
  char stem[16];
  std::snprintf(stem, sizeof stem, "%04d", ++snapshot_count_);
  std::string error;
  if (!WriteSnapshot(*options_.snapshots, stem, screen, error)) {
    quit_ = {Interrupt::Kind::kQuit, ExitStatus::kUsage, "qwizard: " + error};
  }
}

std::optional<Key> HeadlessPresenter::TakeKey(Screen& screen) {
  if (next_ >= options_.keys.size() || options_.keys[next_].is_break) return std::nullopt;
  screen.TakeChanges();
  Snapshot(screen);
  return options_.keys[next_++].key;
}

void HeadlessPresenter::WaitForKey(Screen&) {
  if (next_ >= options_.keys.size() && quit_.kind == Interrupt::Kind::kNone) {
    quit_ = {Interrupt::Kind::kQuit, ExitStatus::kKeysRanOut,
             "qwizard: the key script ran out while the program waits for a key"};
  }
}

void HeadlessPresenter::Sleep(Screen& screen, std::chrono::microseconds duration) {
  screen.TakeChanges();
  Snapshot(screen);
  if (options_.sleep && duration.count() > 0) std::this_thread::sleep_for(duration);
}

Interrupt HeadlessPresenter::PendingInterrupt() {
  if (quit_.kind != Interrupt::Kind::kNone) return quit_;
  if (next_ < options_.keys.size() && options_.keys[next_].is_break)
    return {Interrupt::Kind::kBreak, ExitStatus::kOk, {}};
  return {};
}

void HeadlessPresenter::ClearBreak() {
  if (next_ < options_.keys.size() && options_.keys[next_].is_break) ++next_;
}

void HeadlessPresenter::Finish(Screen& screen) {
  if (finished_) return;
  finished_ = true;
  screen.TakeChanges();
  const Interrupt before = quit_;
  quit_ = {};
  Snapshot(screen);
  if (quit_.kind == Interrupt::Kind::kNone) quit_ = before;
}

}  // namespace qw
