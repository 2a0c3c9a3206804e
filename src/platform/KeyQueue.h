// The keys typed ahead and not yet taken, as a PC's keyboard buffer holds
// them: in order, bounded, and emptied by the break key. The presenters
// whose keys come in on their own, while the program does something else
// (the terminal, the window, the web page), keep them here until the
// program takes them (Presenter::TakeKey); a key script needs none.
//
// The one meaning of the port's break rule (Presenter::ClearBreak): the
// break key forgets the keys typed before it, and none is taken until the
// program has acted on it; the keys typed after it are kept.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>

#include "platform/Keys.h"

namespace qw {

class KeyQueue {
 public:
  using Clock = std::chrono::steady_clock;

  // Past this many keys waiting, a key is dropped with a beep, as a PC's
  // keyboard buffer does (it held 15; pastes of answers need more). Memory
  // stays bounded whatever is pasted.
  static constexpr std::size_t kMaxWaitingKeys = 4096;
  // A flood of dropped keys beeps once in this while, not once a key.
  static constexpr std::chrono::milliseconds kDropBeepGap{250};

  enum class Queued {
    kKept,
    kDropped,          // the queue is full
    kDroppedWithBeep,  // the same, and the presenter beeps now
  };

  // Keeps `key`, typed at `now`, after the others; drops it when the queue
  // is full, saying whether the drop beeps (the first drop, or the first
  // once kDropBeepGap has passed since the last beep).
  Queued Push(Key key, Clock::time_point now);

  // The break key came: the keys typed before it are forgotten.
  void Break();
  bool break_pending() const { return break_pending_; }
  // The break key has been acted on.
  void ClearBreak() { break_pending_ = false; }

  // Whether Take gives a key: one waits, and no break key is pending.
  bool ready() const { return !keys_.empty() && !break_pending_; }
  // The next key in the order typed, or nothing (see ready).
  std::optional<Key> Take();

 private:
  std::deque<Key> keys_;
  bool break_pending_ = false;
  std::optional<Clock::time_point> last_drop_beep_;
};

}  // namespace qw
