/*
 * A bounded first-in, first-out buffer where a pending break holds back Take but not Push.
 */
#include "platform/KeyQueue.h"

namespace qw {

KeyQueue::Queued KeyQueue::Push(Key key, Clock::time_point now) {
  if (keys_.size() < kMaxWaitingKeys) {
    keys_.push_back(key);
    return Queued::kKept;
  }
  // Silent drops leave the stored time alone, so a steady flood still beeps.
  if (last_drop_beep_ && now - *last_drop_beep_ < kDropBeepGap) return Queued::kDropped;
  last_drop_beep_ = now;
  return Queued::kDroppedWithBeep;
}

void KeyQueue::Break() {
  break_pending_ = true;
  keys_.clear();
}

std::optional<Key> KeyQueue::Take() {
  if (!ready()) return std::nullopt;
  const Key key = keys_.front();
  keys_.pop_front();
  return key;
}

}  // namespace qw
