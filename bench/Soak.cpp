// The soak: one whole run of 100,000 problems, from a missing configuration
// file through the adapter prompt, the title, the credits and 1,000 problem
// sets of 100 problems in all four operations, to the results table and the
// closing screen, with no pauses. The keys are made on the fly from what the
// screen shows (so the run holds no script that grows with its length), and
// every try is answered right or wrong at random, so all four outcomes are
// counted.
//
// It reports the resident set and the open file descriptors after problem
// 1,000, after problem 100,000 and as the run ends; past the first thousand problems the resident set
// must grow by no more than 64 KiB, and the descriptors not at all. The
// figures mean something only in a build without sanitizers, whose
// allocators hold on to freed memory and record every new call stack.
//   build/qwizard_bench --benchmark_filter=Soak
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "chain/Chain.h"
#include "control/Program.h"
#include "platform/Clock.h"
#include "platform/Presenter.h"

#include "support/ProcessProbes.h"

namespace {

using qw::probes::OpenDescriptors;
using qw::probes::ResidentKiB;

constexpr long kProblems = 100000;
constexpr long kProblemsPerSet = 100;
constexpr long kWarmUpProblems = 1000;
constexpr long kAllowedGrowthKiB = 64;

std::string RowOf(const qw::Screen& s, int row) {
  std::string text(qw::Screen::kCols, ' ');
  for (int col = 1; col <= qw::Screen::kCols; ++col)
    text[static_cast<std::size_t>(col - 1)] = static_cast<char>(s.cell(row, col).ch);
  return text;
}

bool Shows(const qw::Screen& s, const char* text) {
  for (int row = 1; row <= qw::Screen::kRows; ++row) {
    if (RowOf(s, row).find(text) != std::string::npos) return true;
  }
  return false;
}

// The whole number standing in `text` from `from` on (the first digits found).
long NumberIn(const std::string& text, std::size_t from = 0) {
  const std::size_t start = text.find_first_of("0123456789", from);
  if (start == std::string::npos) return -1;
  return std::strtol(text.c_str() + start, nullptr, 10);
}

// A learner who reads the screen. Keys wait in a small queue that is filled
// only when it is empty, with the keys of the one question on the screen.
class SoakLearner final : public qw::Presenter {
 public:
  SoakLearner(int adapter_key, long problems) : adapter_key_(adapter_key), problems_(problems) {}

  void Attach(const qw::Program& program) { program_ = &program; }

  std::optional<qw::Key> TakeKey(qw::Screen& screen) override {
    screen.TakeChanges();
    Sample();
    if (next_ == pending_.size()) {
      pending_.clear();
      next_ = 0;
      if (!Decide(screen)) return std::nullopt;
    }
    return pending_[next_++];
  }
  void WaitForKey(qw::Screen& screen) override {
    // Only a screen the learner cannot read leaves the queue empty.
    screen.TakeChanges();
    lost_ = true;
  }
  void Sleep(qw::Screen& screen, std::chrono::microseconds) override {
    screen.TakeChanges();
    Sample();
  }
  qw::Interrupt PendingInterrupt() override {
    return lost_ ? qw::Interrupt{qw::Interrupt::Kind::kQuit, qw::ExitStatus::kKeysRanOut,
                                 "the soak could not read the screen:\n" + last_screen_}
                 : qw::Interrupt{};
  }
  void ClearBreak() override {}
  void Beep() override {}
  void Finish(qw::Screen& screen) override {
    screen.TakeChanges();
    end_rss_kib = ResidentKiB();
    end_fds = OpenDescriptors();
  }

  long ProblemsDone() const {
    long done = 0;
    for (int op = 1; op <= 4; ++op) {
      for (int col = 1; col <= 4; ++col) done += static_cast<long>(program_->score_table.at(op, col));
    }
    return done;
  }

  // After problem 1,000, after the last problem, and as the run ends (the
  // results table and the closing screen run for the first time then, so
  // their code may only now be paged in).
  long warm_rss_kib = -1, last_rss_kib = -1, end_rss_kib = -1;
  int warm_fds = -1, last_fds = -1, end_fds = -1;

 private:
  void Sample() {
    if (program_ == nullptr) return;
    const long done = ProblemsDone();
    if (warm_rss_kib < 0 && done >= kWarmUpProblems) {
      warm_rss_kib = ResidentKiB();
      warm_fds = OpenDescriptors();
    }
    if (last_rss_kib < 0 && done >= problems_) {
      last_rss_kib = ResidentKiB();
      last_fds = OpenDescriptors();
    }
  }

  void Push(const std::string& keys) {
    for (const char c : keys) pending_.push_back(qw::CharKey(c));
  }

  // The digits of `value` from the right, then Enter unless the row fills
  // after `most_digits` digits.
  void PushRow(long value, std::size_t most_digits) {
    const std::string digits = std::to_string(value);
    Push(std::string(digits.rbegin(), digits.rend()));
    if (digits.size() < most_digits) Push("\r");
  }

  bool AnswerRight() {
    // xorshift: about half the tries right, the rest wrong.
    random_ ^= random_ << 13;
    random_ ^= random_ >> 7;
    random_ ^= random_ << 17;
    return (random_ >> 32) & 1;
  }

  bool Decide(const qw::Screen& s) {
    const std::string cursor_row = RowOf(s, s.cursor_row());
    if (cursor_row.find("HOW MANY PROBLEMS DO YOU WANT TO DO") != std::string::npos) {
      Push(std::to_string(kProblemsPerSet) + "\r");
    } else if (cursor_row.find("DO YOU WANT TO PRACTICE AGAIN") != std::string::npos) {
      Push(ProblemsDone() < problems_ ? "y\r" : "n\r");
    } else if (cursor_row.find("What is ") != std::string::npos) {
      // Division: "What is  a / b  ? " on the cursor row.
      const std::size_t slash = cursor_row.find('/');
      const long a = NumberIn(cursor_row), b = NumberIn(cursor_row, slash);
      Push(AnswerRight() && b > 0 ? std::to_string(a / b) + "\r" : "0\r");
    } else if (Shows(s, "PROBLEM #") && RowOf(s, 10).find("What is") != std::string::npos) {
      const std::string row11 = RowOf(s, 11);
      const long a = NumberIn(RowOf(s, 10)), b = NumberIn(row11, 41);
      const char op = row11[40];
      const bool right = AnswerRight();
      if (op == 'x' && b >= 10) {
        if (right) {
          PushRow((b % 10) * a, 3);
          PushRow((b / 10) * a, 3);
          PushRow(a * b, 4);
        } else {
          Push("\r\r\r");
        }
      } else if (right) {
        PushRow(op == '+' ? a + b : op == '-' ? a - b : a * b, 3);
      } else {
        Push("\r");  // 0, never the answer
      }
    } else if (Shows(s, "<<Pick a number from 1-5>>")) {
      if (ProblemsDone() < problems_) {
        Push(std::to_string(operation_));
        operation_ = operation_ % 4 + 1;
      } else {
        Push("5");
      }
    } else if (Shows(s, "Please type the number coresponding")) {
      Push(std::to_string(adapter_key_));
    } else if (Shows(s, "WOULD YOU LIKE INSTRUCTIONS")) {
      Push("n\r");
    } else if (Shows(s, "Press the <Enter/Return> key")) {
      Push("\r");
    } else {
      last_screen_.clear();
      for (int row = 1; row <= qw::Screen::kRows; ++row) last_screen_ += RowOf(s, row) + "\n";
      return false;
    }
    return true;
  }

  int adapter_key_;
  long problems_;
  const qw::Program* program_ = nullptr;
  std::vector<qw::Key> pending_;
  std::size_t next_ = 0;
  int operation_ = 1;
  std::uint64_t random_ = 0x9E3779B97F4A7C15ull;
  bool lost_ = false;
  std::string last_screen_;
};

// Arg: the adapter key (1 Monochrome, 2 CGA, 3 EGA/VGA).
void BM_Soak(benchmark::State& state) {
  const auto dir = std::filesystem::temp_directory_path() / ("qwizard-soak-" + std::to_string(::getpid()));
  for (auto _ : state) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // Once before the run, so that the buffers the probes themselves take
    // are not counted as growth of the run.
    (void)ResidentKiB();
    const int fds_before = OpenDescriptors();
    SoakLearner learner(static_cast<int>(state.range(0)), kProblems);
    qw::FixedClock clock(30000);
    qw::ProgramOptions options;
    options.directory = dir;
    options.pause_count = std::chrono::duration<double, std::micro>(0);
    qw::RunResult r;
    long done = 0;
    {
      qw::Program program(learner, clock, options);
      learner.Attach(program);
      r = qw::RunProgram(program);
      done = learner.ProblemsDone();
      for (int col = 1; col <= 4; ++col) {
        float counted = 0;
        for (int op = 1; op <= 4; ++op) counted += program.score_table.at(op, col);
        state.counters["outcome_" + std::to_string(col)] = counted;
      }
    }
    const int fds_after = OpenDescriptors();
    state.counters["problems"] = static_cast<double>(done);
    state.counters["rss_at_1000_KiB"] = static_cast<double>(learner.warm_rss_kib);
    state.counters["rss_at_100000_KiB"] = static_cast<double>(learner.last_rss_kib);
    state.counters["rss_at_end_KiB"] = static_cast<double>(learner.end_rss_kib);
    state.counters["rss_growth_KiB"] = static_cast<double>(learner.last_rss_kib - learner.warm_rss_kib);
    state.counters["fds_at_1000"] = learner.warm_fds;
    state.counters["fds_at_100000"] = learner.last_fds;
    state.counters["fds_at_end"] = learner.end_fds;
    state.counters["fds_before_after"] = fds_after - fds_before;
    if (r.status != qw::ExitStatus::kOk) {
      state.SkipWithError(("the run did not end in order: " + r.message).c_str());
    } else if (done != kProblems) {
      state.SkipWithError("the run did not do all the problems");
    } else if (learner.last_rss_kib - learner.warm_rss_kib > kAllowedGrowthKiB) {
      state.SkipWithError("the resident set grew by more than 64 KiB after the first 1,000 problems");
    } else if (learner.last_fds != learner.warm_fds || learner.end_fds != learner.warm_fds || fds_after != fds_before) {
      state.SkipWithError("the number of open file descriptors changed");
    }
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_Soak)->Arg(1)->Arg(2)->Arg(3)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
