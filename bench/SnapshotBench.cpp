// Benchmarks of the headless snapshots: one whole snapshot (.txt and .png,
// each written under a temporary name and renamed into place) of real screens
// of a run, and the PNG encoding alone.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "chain/Chain.h"
#include "control/Program.h"
#include "platform/Clock.h"
#include "presenters/headless/HeadlessPresenter.h"
#include "presenters/headless/Snapshot.h"

namespace {

// The screen a run shows last, before its final key, for `script` (which
// ends at the menu's End Program).
qw::Screen ScreenOf(const std::string& script, const std::filesystem::path& dir) {
  std::vector<qw::ScriptKey> keys;
  std::string error;
  qw::ParseKeyScript(script, keys, error);
  std::vector<qw::Screen> seen;
  qw::HeadlessPresenter::Options options;
  options.keys = keys;
  options.sleep = false;
  options.observer = [&](const qw::Screen& screen) { seen.push_back(screen); };
  qw::HeadlessPresenter presenter(std::move(options));
  qw::FixedClock clock(30000);
  qw::ProgramOptions program_options;
  program_options.directory = dir;
  program_options.pause_count = std::chrono::duration<double, std::micro>(0);
  qw::Program program(presenter, clock, program_options);
  qw::RunProgram(program);
  return seen.at(seen.size() >= 2 ? seen.size() - 2 : 0);
}

std::filesystem::path TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "qwizard-bench-XXXXXX").string();
  return mkdtemp(pattern.data());
}

// The menu of a flavour: Monochrome (text) or EGA/VGA (the graphics page).
qw::Screen MenuOf(char adapter) {
  const std::filesystem::path dir = TempFolder();
  qw::Screen screen = ScreenOf(std::string(1, adapter) + "n{Enter}5{Enter}", dir);
  std::filesystem::remove_all(dir);
  return screen;
}

void BM_Snapshot(benchmark::State& state, char adapter) {
  const qw::Screen screen = MenuOf(adapter);
  const std::filesystem::path dir = TempFolder();
  std::string error;
  auto folder = qw::SnapshotFolder::Open(dir, error);
  if (!folder) {
    state.SkipWithError(error.c_str());
    return;
  }
  // New names each time, as in a run (a file system may flush a file that
  // is renamed over another); the folder is emptied now and then, untimed.
  constexpr int kPerFolder = 500;
  int written = 0;
  std::uintmax_t png_bytes = 0;
  for (auto _ : state) {
    if (written == kPerFolder) {
      state.PauseTiming();
      png_bytes = std::filesystem::file_size(dir / "0001.png");
      for (const auto& e : std::filesystem::directory_iterator(dir)) std::filesystem::remove(e.path());
      written = 0;
      state.ResumeTiming();
    }
    std::string stem = std::to_string(++written);
    stem.insert(0, 4 - stem.size(), '0');
    if (!folder->Write(stem, screen, error)) {
      state.SkipWithError(error.c_str());
      break;
    }
  }
  if (png_bytes == 0 && written > 0) png_bytes = std::filesystem::file_size(dir / "0001.png");
  state.counters["png_bytes"] = static_cast<double>(png_bytes);
  folder.reset();
  std::filesystem::remove_all(dir);
}
BENCHMARK_CAPTURE(BM_Snapshot, mono_menu, '1')->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Snapshot, ega_menu, '3')->Unit(benchmark::kMillisecond);

void BM_EncodePng(benchmark::State& state, char adapter) {
  const qw::Screen screen = MenuOf(adapter);
  qw::Picture picture;
  qw::RenderPicture(screen, picture);
  std::string png;
  std::string error;
  for (auto _ : state) {
    qw::EncodePng(picture, png, error);
    benchmark::DoNotOptimize(png.data());
  }
  state.counters["png_bytes"] = static_cast<double>(png.size());
}
BENCHMARK_CAPTURE(BM_EncodePng, mono_menu, '1')->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EncodePng, ega_menu, '3')->Unit(benchmark::kMillisecond);

}  // namespace
