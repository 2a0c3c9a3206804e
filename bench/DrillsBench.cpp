// A long run of problem sets: memory and stack must stay flat however many
// sets a run holds. Each benchmark run goes menu, one addition problem (three
// wrong tries), "y", and so on for N sets, then End Program; it reports the
// growth of the resident set over the run and the deepest the stack stood
// at a key poll.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "chain/Chain.h"
#include "control/Program.h"
#include "platform/Clock.h"
#include "platform/Presenter.h"
#include "support/ProcessProbes.h"

namespace {

using qw::probes::ResidentKiB;

// Keys made on the fly, so the run holds no script that grows with N.
class CyclingKeys final : public qw::Presenter {
 public:
  explicit CyclingKeys(long sets) : sets_(sets) {}
  std::optional<qw::Key> TakeKey(qw::Screen&) override {
    volatile char here = 0;
    const auto at = reinterpret_cast<std::uintptr_t>(&here);
    if (top_ == 0) top_ = bottom_ = at;
    top_ = std::max(top_, at);
    bottom_ = std::min(bottom_, at);
    static constexpr qw::Key kSet[] = {qw::CharKey('1'),  qw::CharKey('1'),  qw::CharKey('\r'), qw::CharKey('\r'),
                                       qw::CharKey('\r'), qw::CharKey('\r'), qw::CharKey('y'),  qw::CharKey('\r')};
    constexpr long kPerSet = static_cast<long>(std::size(kSet));
    if (taken_ < sets_ * kPerSet) return kSet[taken_++ % kPerSet];
    const long tail = taken_++ - sets_ * kPerSet;
    if (tail == 0) return qw::CharKey('5');
    if (tail == 1) return qw::CharKey('\r');
    return std::nullopt;
  }
  void WaitForKey(qw::Screen&) override { out_ = true; }
  void Sleep(qw::Screen&, std::chrono::microseconds) override {}
  qw::Interrupt PendingInterrupt() override {
    return out_ ? qw::Interrupt{qw::Interrupt::Kind::kQuit, qw::ExitStatus::kKeysRanOut, "keys ran out"}
                : qw::Interrupt{};
  }
  void ClearBreak() override {}
  void Beep() override {}
  void Finish(qw::Screen&) override {}
  std::uintptr_t stack_span() const { return top_ - bottom_; }

 private:
  long sets_;
  long taken_ = 0;
  bool out_ = false;
  std::uintptr_t top_ = 0, bottom_ = 0;
};

void BM_ProblemSetsInARow(benchmark::State& state) {
  const long sets = state.range(0);
  const auto dir = std::filesystem::temp_directory_path() / "qwizard-bench";
  std::filesystem::create_directories(dir);
  for (auto _ : state) {
    const long before = ResidentKiB();
    qw::FixedClock clock(0);
    CyclingKeys keys(sets);
    qw::ProgramOptions options;
    options.directory = dir;
    options.pause_count = std::chrono::duration<double, std::micro>(0);
    qw::Program program(keys, clock, options);
    const qw::RunResult r = qw::RunChain(program, {qw::StepId::kShowMainMenu});
    if (r.status != qw::ExitStatus::kOk) state.SkipWithError("the run did not end in order");
    state.counters["rss_growth_KiB"] = static_cast<double>(ResidentKiB() - before);
    state.counters["stack_span_B"] = static_cast<double>(keys.stack_span());
    state.counters["wrong_counted"] = program.score_table.at(1, 4);
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ProblemSetsInARow)->Arg(100)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
