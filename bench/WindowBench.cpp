// Benchmarks of the window presenter on a real X display (run them under
// xvfb-run; they are skipped without DISPLAY): the time from a key event to
// the frame that shows its echo, and the CPU used while a key is awaited.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "presenters/window/SdlWindowPresenter.h"

namespace {

using Clock = std::chrono::steady_clock;

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void PushText(const char* text) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  SDL_strlcpy(e.text.text, text, sizeof e.text.text);
  SDL_PushEvent(&e);
}

void PushQuit() {
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
}

// The window's own thread: opens it, then echoes every key typed (as line
// input does) until it is closed. `on_present` is told of every frame.
class EchoWindow {
 public:
  explicit EchoWindow(bool cursor, bool software) {
    thread_ = std::thread([this, cursor, software] { Run(cursor, software); });
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait(lock, [this] { return state_ != State::kStarting; });
  }
  ~EchoWindow() {
    if (state_ == State::kOpen) {
      PushQuit();
      qw::SdlWindowPresenter::WakeUp();
    }
    thread_.join();
  }
  bool open() const { return state_ == State::kOpen; }
  const std::string& renderer() const { return renderer_; }
  const std::string& error() const { return error_; }

  // Types one key and gives the time until the frame after it is shown.
  Clock::duration TypeAndWaitForFrame(const char* text) {
    std::unique_lock<std::mutex> lock(mutex_);
    const std::uint64_t before = frames_;
    const auto start = Clock::now();
    PushText(text);
    qw::SdlWindowPresenter::WakeUp();
    cv_.wait(lock, [&] { return frames_ > before; });
    return last_frame_ - start;
  }

  // Waits `length` while the window waits for a key; the CPU it took.
  double CpuWhileWaiting(std::chrono::milliseconds length) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      cv_.wait(lock, [&] { return waiting_; });
    }
    const double start = ProcessCpuSeconds();
    std::this_thread::sleep_for(length);
    return ProcessCpuSeconds() - start;
  }

 private:
  enum class State { kStarting, kOpen, kFailed };

  void Run(bool cursor, bool software) {
    qw::SdlWindowPresenter::Options options;
    options.software = software;
    options.on_present = [this] {
      std::lock_guard<std::mutex> lock(mutex_);
      ++frames_;
      last_frame_ = Clock::now();
      cv_.notify_all();
    };
    options.on_wait = [this] {
      std::lock_guard<std::mutex> lock(mutex_);
      waiting_ = true;
      cv_.notify_all();
    };
    std::string error;
    auto p = qw::SdlWindowPresenter::Open(std::move(options), error);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      state_ = p ? State::kOpen : State::kFailed;
      error_ = error;
      if (p) renderer_ = p->renderer_name();
      cv_.notify_all();
    }
    if (!p) return;
    qw::Screen screen;
    screen.SetCursorVisible(cursor);
    for (;;) {
      p->WaitForKey(screen);
      if (p->PendingInterrupt().kind != qw::Interrupt::Kind::kNone) break;
      while (auto key = p->TakeKey(screen)) {
        if (screen.cursor_col() >= 80) screen.Locate(screen.cursor_row() % 24 + 1, 1);
        screen.PrintText(key->text(), qw::Ending::kNone);
      }
    }
    p->Finish(screen);
  }

  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable cv_;
  State state_ = State::kStarting;
  std::string error_;
  std::string renderer_;
  std::uint64_t frames_ = 0;
  Clock::time_point last_frame_{};
  bool waiting_ = false;
};

bool HaveDisplay(benchmark::State& state) {
  if (std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr) return true;
  state.SkipWithError("needs a graphical display (run under xvfb-run)");
  return false;
}

// From the key event to the frame that shows its echo (one frame at 60 Hz is
// 16.7 ms).
// Argument: 1 for SDL's software renderer, 0 for the one SDL prefers.
void BM_WindowKeyToEchoFrame(benchmark::State& state) {
  if (!HaveDisplay(state)) return;
  EchoWindow window(true, state.range(0) != 0);
  if (!window.open()) {
    state.SkipWithError(window.error().c_str());
    return;
  }
  state.SetLabel(window.renderer());
  // The first frames pay for setting the renderer up.
  for (int i = 0; i < 10; ++i) window.TypeAndWaitForFrame("0");
  std::vector<double> ms;
  for (auto _ : state) {
    const auto latency = window.TypeAndWaitForFrame("7");
    const double seconds = std::chrono::duration<double>(latency).count();
    ms.push_back(seconds * 1e3);
    state.SetIterationTime(seconds);
  }
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["p99_ms"] = ms[ms.size() * 99 / 100];
  state.counters["worst_ms"] = ms.back();
}
BENCHMARK(BM_WindowKeyToEchoFrame)
    ->ArgName("software")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(500);

// The CPU the whole process uses in two seconds of waiting for a key, as a
// share of one core: with the cursor hidden (a key poll) and blinking (line
// input: a frame every blink), with the renderer SDL prefers and the software
// one.
void BM_WindowCpuWhileWaiting(benchmark::State& state) {
  if (!HaveDisplay(state)) return;
  EchoWindow window(state.range(0) != 0, state.range(1) != 0);
  if (!window.open()) {
    state.SkipWithError(window.error().c_str());
    return;
  }
  state.SetLabel(window.renderer());
  constexpr auto kLength = std::chrono::milliseconds(2000);
  double cpu = 0;
  for (auto _ : state) {
    cpu = window.CpuWhileWaiting(kLength);
    state.SetIterationTime(std::chrono::duration<double>(kLength).count());
  }
  state.counters["cpu_percent"] = 100.0 * cpu / std::chrono::duration<double>(kLength).count();
  state.counters["cpu_ms"] = cpu * 1e3;
}
BENCHMARK(BM_WindowCpuWhileWaiting)
    ->ArgNames({"cursor", "software"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
