// Benchmarks of the terminal presenter: the bytes a typed digit costs, the
// time from a key's arrival to its echo on the terminal, and the renderer's
// frames. Start-up time and CPU use while waiting are measured on real runs
// by bench/TerminalBench.py; bench/figures.py measures each figure of a real
// run beside its reference.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/Screen.h"
#include "presenters/terminal/TerminalPresenter.h"
#include "presenters/terminal/TerminalRenderer.h"

namespace {

// The screen a digit is typed on: a prompt on the text screen, or inside a
// framed EGA/VGA page.
qw::Screen PromptScreen(qw::PageOutput output) {
  qw::Screen screen;
  if (output != qw::PageOutput::kBlocks) {
    screen.SetDisplayMode(qw::DisplayMode::kGraphics);
    screen.SetColor(15, 1);
    screen.DrawLine(20, 10, 619, 339, qw::LineKind::kBox);
  }
  screen.Locate(12, 1);
  screen.PrintText(" HOW MANY PROBLEMS DO YOU WANT TO DO? ", qw::Ending::kNone);
  return screen;
}

// Line input: a digit echoed at the shown cursor, then rubbed out, frame by
// frame; the bytes of each and the time to make a frame.
void BM_TerminalLineInputDigitBytes(benchmark::State& state, qw::PageOutput output) {
  qw::Screen screen = PromptScreen(output);
  screen.SetCursorVisible(true);
  qw::TerminalRenderer renderer(qw::ColorDepth::kTrueColor, output);
  std::string frame;
  renderer.Render(screen, frame);
  std::size_t digit_bytes = 0, rubout_bytes = 0, keys = 0;
  for (auto _ : state) {
    screen.PrintText("7", qw::Ending::kNone);
    frame.clear();
    renderer.Render(screen, frame);
    digit_bytes += frame.size();
    const int row = screen.cursor_row(), col = screen.cursor_col() - 1;
    screen.PlaceCursor(row, col);
    screen.PrintText(" ", qw::Ending::kNone);
    screen.PlaceCursor(row, col);
    frame.clear();
    renderer.Render(screen, frame);
    rubout_bytes += frame.size();
    ++keys;
  }
  state.counters["bytes_per_digit"] = static_cast<double>(digit_bytes) / static_cast<double>(keys);
  state.counters["bytes_per_rubout"] = static_cast<double>(rubout_bytes) / static_cast<double>(keys);
  state.SetItemsProcessed(static_cast<std::int64_t>(2 * keys));  // frames
}
BENCHMARK_CAPTURE(BM_TerminalLineInputDigitBytes, text, qw::PageOutput::kBlocks);
BENCHMARK_CAPTURE(BM_TerminalLineInputDigitBytes, sixel, qw::PageOutput::kSixel);
BENCHMARK_CAPTURE(BM_TerminalLineInputDigitBytes, kitty, qw::PageOutput::kKitty);

// Column answers: three digits right to left, cursor hidden, each ending its
// line; the bytes of the digits after the first of a row.
void BM_TerminalColumnDigitBytes(benchmark::State& state, qw::PageOutput output) {
  qw::Screen screen = PromptScreen(output);
  qw::TerminalRenderer renderer(qw::ColorDepth::kTrueColor, output);
  std::string frame;
  renderer.Render(screen, frame);
  std::size_t bytes = 0, digits = 0;
  char digit = '1';
  for (auto _ : state) {
    for (int col = 44; col > 41; --col) {
      screen.Locate(14, col);
      screen.PrintText(std::string(1, digit), qw::Ending::kLine);
      frame.clear();
      renderer.Render(screen, frame);
      if (col < 44) {
        bytes += frame.size();
        ++digits;
      }
    }
    digit = digit == '9' ? '1' : static_cast<char>(digit + 1);
  }
  state.counters["bytes_per_digit"] = static_cast<double>(bytes) / static_cast<double>(digits);
}
BENCHMARK_CAPTURE(BM_TerminalColumnDigitBytes, text, qw::PageOutput::kBlocks);
BENCHMARK_CAPTURE(BM_TerminalColumnDigitBytes, sixel, qw::PageOutput::kSixel);
BENCHMARK_CAPTURE(BM_TerminalColumnDigitBytes, kitty, qw::PageOutput::kKitty);

void BM_TerminalFullRepaintText(benchmark::State& state) {
  qw::Screen screen;
  for (int r = 1; r <= 25; ++r) {
    screen.SetColor(r % 16, r % 8);
    screen.Locate(r, 1);
    screen.PrintText(std::string(r == 25 ? 79 : 80, static_cast<char>('A' + r)), qw::Ending::kNone);
  }
  qw::TerminalRenderer renderer(qw::ColorDepth::kTrueColor);
  std::string frame;
  for (auto _ : state) {
    renderer.Invalidate();
    frame.clear();
    renderer.Render(screen, frame);
    benchmark::DoNotOptimize(frame.data());
  }
  state.counters["bytes"] = static_cast<double>(frame.size());
}
BENCHMARK(BM_TerminalFullRepaintText)->Unit(benchmark::kMicrosecond);

qw::Screen FramedPage() {
  qw::Screen s;
  s.SetDisplayMode(qw::DisplayMode::kGraphics);
  s.SetColor(15, 0);
  s.DrawLine(20, 10, 619, 339, qw::LineKind::kBox);
  s.DrawLine(100, 50, 540, 120, qw::LineKind::kBox);
  s.PaintRegion(300, 80, 1, 15);
  s.DrawLine(100, 160, 540, 300, qw::LineKind::kBox);
  s.PaintRegion(300, 200, 4, 15);
  return s;
}

// A full frame of the framed page in one of the page outputs.
void PageFrame(benchmark::State& state, qw::PageOutput output) {
  qw::Screen screen = FramedPage();
  qw::TerminalRenderer renderer(qw::ColorDepth::kTrueColor, output);
  std::string frame;
  for (auto _ : state) {
    renderer.Invalidate();
    frame.clear();
    renderer.Render(screen, frame);
    benchmark::DoNotOptimize(frame.data());
  }
  state.counters["bytes"] = static_cast<double>(frame.size());
}

void BM_TerminalPageAsBlocks(benchmark::State& state) { PageFrame(state, qw::PageOutput::kBlocks); }
BENCHMARK(BM_TerminalPageAsBlocks)->Unit(benchmark::kMicrosecond);

void BM_TerminalPageAsSixel(benchmark::State& state) { PageFrame(state, qw::PageOutput::kSixel); }
BENCHMARK(BM_TerminalPageAsSixel)->Unit(benchmark::kMillisecond);

void BM_TerminalPageAsKitty(benchmark::State& state) { PageFrame(state, qw::PageOutput::kKitty); }
BENCHMARK(BM_TerminalPageAsKitty)->Unit(benchmark::kMillisecond);

// A key written to the terminal until its echo comes back, through the
// presenter on a pty: poll wakes, the key is taken and printed, the frame
// is written. Reports the median and the 99th percentile in microseconds.
void BM_TerminalKeyToEcho(benchmark::State& state) {
  int master = -1, slave = -1;
  struct winsize ws {};
  ws.ws_row = 25;
  ws.ws_col = 80;
  if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) {
    state.SkipWithError("no pty");
    return;
  }
  std::string error;
  qw::PresenterSettings settings;
  settings.graphics = qw::GraphicsChoice::kBlocks;
  auto presenter = qw::MakeTerminalPresenterOn(slave, slave, settings, error);
  if (!presenter) {
    state.SkipWithError(error.c_str());
    return;
  }
  // The program's side: echo every key, as line input does, until 'q'.
  std::thread program([&] {
    qw::Screen screen;
    screen.Locate(10, 1);
    screen.PrintText("? ", qw::Ending::kNone);
    screen.SetCursorVisible(true);
    for (;;) {
      auto key = presenter->TakeKey(screen);
      if (!key) {
        presenter->WaitForKey(screen);
        continue;
      }
      if (*key == qw::CharKey('q')) break;
      screen.PrintText(key->text(), qw::Ending::kNone);
      if (screen.cursor_col() > 70) screen.Locate(10, 3);
    }
    presenter->Finish(screen);
  });
  auto drain = [&](int timeout_ms) {
    char buffer[65536];
    pollfd p{master, POLLIN, 0};
    std::size_t total = 0;
    while (poll(&p, 1, timeout_ms) > 0) {
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      total += static_cast<std::size_t>(n);
      timeout_ms = 0;
    }
    return total;
  };
  drain(200);  // the first frame
  std::vector<double> us;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    if (write(master, "7", 1) != 1) break;
    pollfd p{master, POLLIN, 0};
    poll(&p, 1, 1000);
    const auto t1 = std::chrono::steady_clock::now();
    us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    drain(0);
  }
  [[maybe_unused]] const ssize_t n = write(master, "q", 1);
  program.join();
  presenter.reset();
  drain(50);
  close(slave);
  close(master);
  if (us.empty()) return;
  std::sort(us.begin(), us.end());
  state.counters["p50_us"] = us[us.size() / 2];
  state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
}
BENCHMARK(BM_TerminalKeyToEcho)->Iterations(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
