#include "presenters/headless/HeadlessPresenter.h"

#include <cstdio>
#include <thread>
#include <utility>

#include "platform/Picture.h"
#include "platform/ScreenText.h"

namespace qw {

namespace {

// Whether two screens give the same snapshot: the same text and picture.
bool SameShown(const Screen& a, const Screen& b) {
  if (ScreenText(a) != ScreenText(b)) return false;
  Picture pa, pb;
  RenderPicture(a, pa);
  RenderPicture(b, pb);
  return pa == pb;
}

}  // namespace

HeadlessPresenter::HeadlessPresenter(Options options) : options_(std::move(options)) {}

void HeadlessPresenter::Fail(std::string message) {
  failure_ = "qwizard: " + std::move(message);
  quit_ = {Interrupt::Kind::kQuit, ExitStatus::kUsage, failure_};
}

const ScriptKey* HeadlessPresenter::Peek() {
  if (!options_.script) return next_ < options_.keys.size() ? &options_.keys[next_] : nullptr;
  if (!read_ && !script_ended_) {
    ScriptKey key;
    if (options_.script->Next(key)) {
      read_ = key;
    } else {
      script_ended_ = true;
      // The script was checked whole before the run; it changed since, or
      // the disk failed.
      if (!options_.script->error().empty() && failure_.empty()) Fail(options_.script->error());
    }
  }
  return read_ ? &*read_ : nullptr;
}

void HeadlessPresenter::Advance() {
  if (options_.script)
    read_.reset();
  else
    ++next_;
}

void HeadlessPresenter::Snapshot(const Screen& screen) {
  if (options_.observer) options_.observer(screen);
  if (!options_.snapshots || quit_.kind != Interrupt::Kind::kNone || !failure_.empty()) return;
  char stem[16];
  // The count goes up first, so the first stem is "0001"; a failed write uses up its number too.
  std::snprintf(stem, sizeof stem, "%04d", ++snapshot_count_);
  std::string error;
  if (!options_.snapshots->Write(stem, screen, error)) Fail(error);
}

std::optional<Key> HeadlessPresenter::TakeKey(Screen& screen) {
  const ScriptKey* next = Peek();
  if (next == nullptr || next->is_break() || quit_.kind != Interrupt::Kind::kNone) return std::nullopt;
  screen.TakeChanges();
  Snapshot(screen);
  if (quit_.kind != Interrupt::Kind::kNone) return std::nullopt;
  const std::optional<Key> key = Peek()->key;
  Advance();
  return key;
}

void HeadlessPresenter::WaitForKey(Screen& screen) {
  if (Peek() == nullptr && quit_.kind == Interrupt::Kind::kNone) {
    // The screen the learner would have answered is kept for the end, which
    // may clear it (the graphics page goes back to text) before its own
    // snapshot.
    screen.TakeChanges();
    waited_ = screen;
    quit_ = {Interrupt::Kind::kQuit, ExitStatus::kKeysRanOut,
             "qwizard: the key script ran out while the program waits for a key"};
  }
}

void HeadlessPresenter::Sleep(Screen& screen, std::chrono::microseconds duration) {
  screen.TakeChanges();
  Snapshot(screen);
  if (options_.sleep && duration.count() > 0 && quit_.kind == Interrupt::Kind::kNone)
    std::this_thread::sleep_for(duration);
}

Interrupt HeadlessPresenter::PendingInterrupt() {
  if (quit_.kind != Interrupt::Kind::kNone) return quit_;
  const ScriptKey* next = Peek();
  if (quit_.kind != Interrupt::Kind::kNone) return quit_;
  if (next != nullptr && next->is_break()) return {Interrupt::Kind::kBreak, ExitStatus::kOk, {}};
  return {};
}

void HeadlessPresenter::ClearBreak() {
  const ScriptKey* next = Peek();
  if (next != nullptr && next->is_break()) Advance();
}

void HeadlessPresenter::Finish(Screen& screen) {
  if (finished_) return;
  finished_ = true;
  screen.TakeChanges();
  // The final snapshot is taken whatever ended the run, unless writing one
  // has already failed.
  const Interrupt before = quit_;
  quit_ = {};
  // The screen waited on comes first when the end shows another.
  if (waited_ && !SameShown(*waited_, screen)) Snapshot(*waited_);
  waited_.reset();
  Snapshot(screen);
  if (quit_.kind == Interrupt::Kind::kNone) quit_ = before;
}

}  // namespace qw
