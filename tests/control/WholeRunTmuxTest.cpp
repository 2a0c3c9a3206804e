// The whole CGA run of WholeRunTest, for real in a terminal under tmux: the
// same seed time and the same keys, each typed once the terminal shows the
// screen at which the headless run took that key. Every such screen, the
// title shown during its pauses and the closing screen left at the end are
// compared with the golden snapshots of the run (tests/golden/run/cga/),
// and the colours with blue on green.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "chain/Chain.h"
#include "control/Program.h"
#include "control/WholeRunKeys.h"
#include "control/WholeRunSnapshots.h"
#include "platform/Clock.h"
#include "presenters/headless/HeadlessPresenter.h"
#include "presenters/headless/Snapshot.h"
#include "presenters/terminal/TmuxRun.h"
#include "support/Harness.h"

namespace qw {
namespace {

std::string Golden(const std::string& name) { return test::WholeRunGoldenText("cga", name); }

// The snapshot points of the headless run: for each, whether the run took
// a key there (the others are pauses and the end).
struct Point {
  std::string text;
  bool takes_key = false;
};

std::vector<Point> HeadlessPoints(const std::string& script) {
  std::vector<Point> points;
  std::vector<std::size_t> keys_left;
  HeadlessPresenter* presenter = nullptr;
  HeadlessPresenter::Options options;
  options.keys = test::Keys(script);
  options.sleep = false;
  options.observer = [&](const Screen& screen) {
    points.push_back({ScreenText(screen), false});
    keys_left.push_back(presenter->keys_left());
  };
  HeadlessPresenter headless(std::move(options));
  presenter = &headless;
  test::TempDir dir;
  FixedClock clock(test::kWholeRunSeedTime);
  ProgramOptions program_options;
  program_options.directory = dir.path();
  Program program(headless, clock, program_options);
  EXPECT_EQ(RunChain(program, Next{StepId::kRunProgram}).status, ExitStatus::kOk);
  for (std::size_t i = 0; i + 1 < points.size(); ++i) points[i].takes_key = keys_left[i + 1] < keys_left[i];
  return points;
}

// The colour codes in a capture-pane -e text.
std::set<std::string> ColourCodes(const std::string& captured) {
  std::set<std::string> codes;
  for (std::size_t i = captured.find("\x1b["); i != std::string::npos; i = captured.find("\x1b[", i + 1)) {
    const std::size_t end = captured.find_first_not_of("0123456789;", i + 2);
    if (end != std::string::npos && captured[end] == 'm') codes.insert(captured.substr(i + 2, end - i - 2));
  }
  return codes;
}

TEST(WholeRunTmux, TheCgaRunInATerminalShowsTheGoldenScreens) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  const std::string script = test::RunKeys('2');
  const std::vector<Point> points = HeadlessPoints(script);
  // The in-process run is the run the golden snapshots were made from.
  const std::vector<std::string> names = test::WholeRunSnapshotNames("cga");
  ASSERT_EQ(points.size(), names.size());
  for (std::size_t i = 0; i < points.size(); ++i) ASSERT_EQ(points[i].text, Golden(names[i])) << names[i];
  const std::vector<std::string> keys = TmuxKeys(script);
  std::size_t key_points = 0;
  for (const Point& p : points) key_points += p.takes_key;
  ASSERT_EQ(key_points, keys.size());

  TmuxOptions options;
  options.width = 80;
  options.height = 25;
  options.prefix = "env -u COLORTERM ";  // colours as the 16 of the terminal's palette
  TmuxRun run("--pause-scale=0.05 --seed-time=30000", options);
  // Every screen the terminal showed, in order of first sight.
  std::set<std::string> seen;
  auto look = [&] {
    const std::string now = ScreenRows(run.Screen());
    seen.insert(now);
    return now;
  };
  std::size_t next_key = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (!points[i].takes_key) continue;
    const std::string want = ScreenRows(points[i].text);
    ASSERT_TRUE(run.WaitFor([&] { return look() == want; })) << names[i] << ":\n" << run.Screen();
    if (names[i] == "menu" || names[i] == "addition-1") {
      // The menu and a problem: blue on green, nothing else.
      EXPECT_EQ(ColourCodes(run.ScreenWithAttributes()), (std::set<std::string>{"34", "42"})) << names[i];
    }
    run.Keys(keys[next_key++]);
  }
  ASSERT_TRUE(run.WaitFor([&] { return run.Ended(); })) << run.Screen();
  EXPECT_EQ(run.Status(), 0);
  EXPECT_EQ(run.DirFile("qwizard.cfg"), " 2 \r\n");
  // The closing screen stays when the run ends.
  EXPECT_EQ(ScreenRows(run.Screen()), ScreenRows(points.back().text));
  EXPECT_EQ(run.SettingsAfter(), run.SettingsBefore());
  // The title was shown during its pauses.
  EXPECT_TRUE(seen.count(ScreenRows(Golden("title-hold-1"))) || seen.count(ScreenRows(Golden("title-hold-2"))));
}

}  // namespace
}  // namespace qw
