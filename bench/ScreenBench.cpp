// Benchmarks of the screen model and the number services.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/Numbers.h"
#include "platform/Screen.h"

namespace {

// A fill of the whole open page: the worst case of PaintRegion.
void BM_PaintRegionWholePage(benchmark::State& state) {
  qw::Screen screen;
  screen.SetDisplayMode(qw::DisplayMode::kGraphics);
  int fill = 1;
  for (auto _ : state) {
    screen.PaintRegion(320, 175, fill, 15);
    fill = fill == 1 ? 2 : 1;
    benchmark::DoNotOptimize(screen.pixel(0, 0));
  }
}
BENCHMARK(BM_PaintRegionWholePage)->Unit(benchmark::kMicrosecond);

// The floor for the fill: one memset over a page of the same size.
void BM_MemsetPage(benchmark::State& state) {
  std::vector<std::uint8_t> page(static_cast<std::size_t>(qw::Screen::kWidth * qw::Screen::kHeight));
  int fill = 1;
  for (auto _ : state) {
    std::memset(page.data(), fill, page.size());
    fill = fill == 1 ? 2 : 1;
    benchmark::DoNotOptimize(page.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MemsetPage)->Unit(benchmark::kMicrosecond);

// 25 rows of 80 characters, printed and ended, in text mode.
void BM_PrintFullTextScreen(benchmark::State& state) {
  qw::Screen screen;
  const std::string row(80, 'x');
  for (auto _ : state) {
    screen.Locate(1, 1);
    for (int r = 0; r < 25; ++r) screen.PrintText(row, qw::Ending::kLine);
    benchmark::DoNotOptimize(screen.cell(1, 1));
  }
}
BENCHMARK(BM_PrintFullTextScreen)->Unit(benchmark::kMicrosecond);

// The same on the graphics page, where every character paints its glyph.
void BM_PrintFullGraphicsScreen(benchmark::State& state) {
  qw::Screen screen;
  screen.SetDisplayMode(qw::DisplayMode::kGraphics);
  const std::string row(80, 'x');
  for (auto _ : state) {
    screen.Locate(1, 1);
    for (int r = 0; r < 25; ++r) screen.PrintText(row, qw::Ending::kLine);
    benchmark::DoNotOptimize(screen.pixel(0, 0));
  }
}
BENCHMARK(BM_PrintFullGraphicsScreen)->Unit(benchmark::kMicrosecond);

void BM_NumberText(benchmark::State& state) {
  float x = 1.0f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(qw::NumberText(x));
    x = x * 1.37f + 0.01f;
    if (x > 1e30f) x = 1.0f;
  }
}
BENCHMARK(BM_NumberText);

}  // namespace
