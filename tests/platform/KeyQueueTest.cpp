// The queue of keys typed ahead: order, the bound and its beep (on a clock
// the test sets), and the break key's rule.
#include "platform/KeyQueue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qw {
namespace {

using std::chrono::milliseconds;
// Flood(kFull) exactly fills a new queue, so the next key pushed with none taken is the first one
// dropped.
constexpr std::size_t kFull = KeyQueue::kMaxWaitingKeys;

// One thing that happens to the queue, at `at_ms` on its clock.
struct Step {
  // Only kType and kFlood read at_ms; breaking, clearing and taking pass no time to the queue.
  enum class Kind { kType, kFlood, kBreak, kClearBreak, kTake } kind;
  std::string keys;       // kType: one key a character
  std::size_t count = 0;  // kFlood: this many digits; kTake: at most this many keys
  int at_ms = 0;
};

Step Type(std::string keys, int at_ms = 0) { return {Step::Kind::kType, std::move(keys), 0, at_ms}; }
Step Flood(std::size_t count, int at_ms = 0) { return {Step::Kind::kFlood, {}, count, at_ms}; }
Step Break() { return {Step::Kind::kBreak, {}, 0, 0}; }
Step ClearBreak() { return {Step::Kind::kClearBreak, {}, 0, 0}; }
// The default asks for one key more than the bound, so a plain Take() goes on until the queue
// gives nothing, and a key held beyond the bound would show up in the result.
Step Take(std::size_t count = kFull + 1) { return {Step::Kind::kTake, {}, count, 0}; }

// The counts start at 0, so a case that lists only the keys taken also requires that nothing was
// dropped and nothing beeped.
struct Outcome {
  std::string taken;  // the keys taken, one after the other
  int dropped = 0;
  int beeps = 0;
};

// Each call plays its steps on a new queue, so no keys, pending break or beep time pass from one
// case to the next.
Outcome Play(const std::vector<Step>& steps) {
  KeyQueue queue;
  Outcome out;
  // Times are offsets from a fixed point, so the 250 ms gap is tested without waiting.
  const KeyQueue::Clock::time_point start{};
  auto push = [&](char c, int at_ms) {
    switch (queue.Push(CharKey(c), start + milliseconds(at_ms))) {
      case KeyQueue::Queued::kKept: return;
      // A drop with a beep counts in both totals: kFull + 100 keys at one time give 100 drops but
      // 1 beep.
      case KeyQueue::Queued::kDroppedWithBeep: ++out.beeps; [[fallthrough]];
      case KeyQueue::Queued::kDropped: ++out.dropped; return;
    }
  };
  for (const Step& s : steps) {
    switch (s.kind) {
      case Step::Kind::kType:
        for (const char c : s.keys) push(c, s.at_ms);
        break;
      case Step::Kind::kFlood:
        for (std::size_t i = 0; i < s.count; ++i) push(static_cast<char>('0' + i % 10), s.at_ms);
        break;
      case Step::Kind::kBreak: queue.Break(); break;
      case Step::Kind::kClearBreak: queue.ClearBreak(); break;
      case Step::Kind::kTake:
        for (std::size_t i = 0; i < s.count; ++i) {
          const auto key = queue.Take();
          // Take gives nothing when the queue is empty or a break is pending; this leaves only the
          // inner loop, and the next step still runs.
          if (!key) break;
          out.taken += key->text();
        }
        break;
    }
  }
  return out;
}

// The first `count` digits of a flood.
std::string Digits(std::size_t count) {
  // The digits must cycle just as in the kFlood step of Play, or the full-queue cases would
  // compare different keys.
  std::string digits;
  for (std::size_t i = 0; i < count; ++i) digits += static_cast<char>('0' + i % 10);
  return digits;
}

TEST(KeyQueue, KeepsOrderBoundAndBreakRule) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
    Outcome want;
  };
  // In the 250 ms case the drops at 0, 250 and 500 beep while those at 100, 249 and 499 are
  // silent: 6 drops, 3 beeps. In the 60000 ms case the flood's extra key beeps, "x" fills the
  // place of the "0" taken, and "y" is dropped with a second beep.
  const Case cases[] = {
      {"keys come out in the order typed", {Type("12\r"), Take()}, {"12\r"}},
      {"nothing waits: nothing is taken", {Take(), Type("5"), Take(), Take()}, {"5"}},
      {"a full queue keeps the first keys and beeps once for the flood",
       {Flood(kFull + 100), Take()},
       {Digits(kFull), 100, 1}},
      {"a key taken makes room for one more", {Flood(kFull), Take(1), Type("xy"), Take()}, {Digits(kFull) + "x", 1, 1}},
      {"drops beep once in 250 ms, not once a key",
       {Flood(kFull), Type("a", 0), Type("b", 100), Type("c", 249), Type("d", 250), Type("e", 499), Type("f", 500)},
       {"", 6, 3}},
      {"the gap runs from the last beep, not from the last drop",
       {Flood(kFull), Type("a", 0), Type("b", 200), Type("c", 400)},
       {"", 3, 2}},
      {"a drop long after the last beeps again",
       {Flood(kFull + 1, 0), Take(1), Type("x", 60000), Type("y", 60000)},
       {"0", 2, 2}},
      {"the break key forgets the keys before it and keeps those after",
       {Type("12"), Break(), Type("3"), ClearBreak(), Take()},
       {"3"}},
      {"no key is taken while the break key is pending",
       {Type("12"), Break(), Type("3"), Take(), ClearBreak(), Type("4"), Take()},
       {"34"}},
      {"a second break key forgets the keys between the two",
       {Type("1"), Break(), Type("2"), Break(), Type("3"), ClearBreak(), Take()},
       {"3"}},
      {"the break key empties a full queue: room at once",
       {Flood(kFull), Break(), Type("z"), ClearBreak(), Take()},
       {"z"}},
      {"clearing with no break key pending forgets nothing", {Type("7"), ClearBreak(), Take()}, {"7"}},
  };
  for (const Case& c : cases) {
    const Outcome got = Play(c.steps);
    EXPECT_EQ(got.taken, c.want.taken) << c.name;
    EXPECT_EQ(got.dropped, c.want.dropped) << c.name;
    EXPECT_EQ(got.beeps, c.want.beeps) << c.name;
  }
}

}  // namespace
}  // namespace qw
