// A long run: many problem sets in a row, back to the menu with "y" each
// time. The chain must hand over without nesting, so the stack used at the
// key polls stays the same from the first set to the last.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "chain/Chain.h"
#include "control/Program.h"
#include "platform/Clock.h"
#include "platform/Presenter.h"
#include "support/Harness.h"

namespace qw {
namespace {

// Keys for `sets` addition sets of one problem, every try answered with
// Enter (0, always wrong), then End Program and Enter on the results table.
// Made on the fly, so the run itself holds no growing script; it notes how
// deep the stack stands at every key.
class CyclingKeys final : public Presenter {
 public:
  explicit CyclingKeys(long sets) : sets_(sets) {}

  std::optional<Key> TakeKey(Screen&) override {
    NoteStack();
    static constexpr Key kSet[] = {CharKey('1'),  CharKey('1'),  CharKey('\r'), CharKey('\r'),
                                   CharKey('\r'), CharKey('\r'), CharKey('y'),  CharKey('\r')};
    constexpr long kPerSet = static_cast<long>(std::size(kSet));
    if (taken_ < sets_ * kPerSet) {
      const Key& key = kSet[taken_ % kPerSet];
      if (++taken_ % kPerSet == 0) ++sets_done_;
      return key;
    }
    const long tail = taken_ - sets_ * kPerSet;
    if (tail == 0) return ++taken_, CharKey('5');
    if (tail == 1) return ++taken_, CharKey('\r');
    return std::nullopt;
  }
  void WaitForKey(Screen&) override { out_ = true; }
  void Sleep(Screen&, std::chrono::microseconds) override {}
  Interrupt PendingInterrupt() override {
    return out_ ? Interrupt{Interrupt::Kind::kQuit, qw::ExitStatus::kKeysRanOut, "keys ran out"} : Interrupt{};
  }
  void ClearBreak() override {}
  void Beep() override {}
  void Finish(Screen&) override {}

  long sets_done() const { return sets_done_; }
  // The deepest the stack stood at a key poll, in bytes below the first poll.
  std::uintptr_t deepest() const { return top_ - bottom_; }
  std::uintptr_t deepest_in_first_sets() const { return early_top_ - early_bottom_; }

 private:
  void NoteStack() {
    volatile char here = 0;
    const auto at = reinterpret_cast<std::uintptr_t>(&here);
    if (top_ == 0) top_ = bottom_ = early_top_ = early_bottom_ = at;
    top_ = std::max(top_, at);
    bottom_ = std::min(bottom_, at);
    if (sets_done_ < 10) {
      early_top_ = std::max(early_top_, at);
      early_bottom_ = std::min(early_bottom_, at);
    }
  }

  long sets_;
  long taken_ = 0;
  long sets_done_ = 0;
  bool out_ = false;
  std::uintptr_t top_ = 0, bottom_ = 0, early_top_ = 0, early_bottom_ = 0;
};

TEST(ProblemSets, TenThousandSetsInARowKeepTheStackFlat) {
  constexpr long kSets = 10000;
  test::TempDir dir;
  FixedClock clock(0);
  CyclingKeys keys(kSets);
  ProgramOptions options;
  options.directory = dir.path();
  options.pause_count = std::chrono::duration<double, std::micro>(0);
  Program p(keys, clock, options);
  const RunResult r = RunChain(p, {StepId::kShowMainMenu});
  EXPECT_EQ(r.status, ExitStatus::kOk) << r.message;
  EXPECT_EQ(keys.sets_done(), kSets);
  EXPECT_EQ(p.score_table.at(1, 4), static_cast<float>(kSets));
  // Nesting of one frame per hand-over would add hundreds of kilobytes here.
  EXPECT_LE(keys.deepest(), keys.deepest_in_first_sets() + 1024);
}

}  // namespace
}  // namespace qw
