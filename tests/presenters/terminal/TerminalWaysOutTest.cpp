// Every way out of a run in a real terminal under tmux (TmuxRun.h), in each
// flavour: every signal whose own action ends a process, the break key, the
// final error report and the normal end. Each time the terminal is given back
// as it was found (settings, cursor, colours, pane title), the shell's next
// line starts at column 1, and the configuration file is whole. One case a
// test, so that ctest runs them side by side.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "control/WholeRunKeys.h"
#include "presenters/terminal/TmuxRun.h"

namespace qw {
namespace {

constexpr const char* kMarker = "AFTER-THE-RUN";
constexpr const char* kTitle = "qwizard-pane-title";

struct Flavour {
  const char* name;
  char adapter;
  const char* args;
};

void PrintTo(const Flavour& f, std::ostream* os) { *os << f.name; }

const Flavour kFlavours[] = {
    {"mono", '1', ""},
    {"cga", '2', ""},
    {"ega", '3', ""},
    {"ega_pixels", '3', "--graphics=pixels"},
    {"ega_blocks", '3', "--graphics=blocks"},
};

// The pane gets a title of its own before the program starts; after the
// program the marker is printed where the program left the cursor.
TmuxOptions WaysOutOptions() {
  TmuxOptions options;
  options.width = 80;
  options.height = 25;
  options.prefix = std::string("printf '\\033]2;") + kTitle + "\\033\\\\'; ";
  options.after = std::string("printf '") + kMarker + "'";
  return options;
}

std::string PaneTitle(const TmuxRun& run) {
  std::string title = run.Tmux("display -p '#{pane_title}'");
  while (!title.empty() && title.back() == '\n') title.pop_back();
  return title;
}

// The terminal given back: the same settings, the cursor shown, the marker
// in the terminal's own colours at the start of a line, the pane's title as
// it was.
void ExpectGivenBack(const TmuxRun& run) {
  EXPECT_EQ(run.SettingsAfter(), run.SettingsBefore());
  EXPECT_TRUE(run.CursorVisible());
  ASSERT_TRUE(run.WaitFor([&] { return run.Screen().find(kMarker) != std::string::npos; })) << run.Screen();
  const std::string shown = run.ScreenWithAttributes();
  EXPECT_TRUE(PlainAt(shown, kMarker)) << shown;
  std::istringstream lines(run.Screen());
  bool at_column_one = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.find(kMarker) != std::string::npos) at_column_one = line.rfind(kMarker, 0) == 0;
  }
  EXPECT_TRUE(at_column_one) << run.Screen();
  EXPECT_EQ(PaneTitle(run), kTitle);
}

// --- every end signal, in each flavour -----------------------------------

struct EndSignal {
  const char* name;
  int number;
};

const EndSignal kEndSignals[] = {
    {"QUIT", SIGQUIT}, {"USR1", SIGUSR1}, {"USR2", SIGUSR2}, {"ALRM", SIGALRM},
    {"PIPE", SIGPIPE}, {"XCPU", SIGXCPU}, {"XFSZ", SIGXFSZ}, {"VTALRM", SIGVTALRM},
    {"PROF", SIGPROF}, {"TRAP", SIGTRAP}, {"SYS", SIGSYS},
};

class EndSignalTest : public ::testing::TestWithParam<std::tuple<EndSignal, Flavour>> {};

// The signal lands in the instructions question's line input, after the
// adapter is chosen and written: status 128 + the signal, the terminal as
// found, the file holding the choice.
TEST_P(EndSignalTest, GivesTheTerminalBackAndEndsWithItsStatus) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  // Not a structured binding: the lambdas below capture `flavour`.
  const EndSignal& sig = std::get<0>(GetParam());
  const Flavour& flavour = std::get<1>(GetParam());
  TmuxRun run(std::string("--pause-scale=0 ") + flavour.args, WaysOutOptions());
  ASSERT_TRUE(run.WaitForText("Monochrome")) << run.Screen();
  run.Keys(std::string(1, flavour.adapter));
  ASSERT_TRUE(run.WaitFor([&] { return run.DirFile("qwizard.cfg") == std::string(" ") + flavour.adapter + " \r\n"; }));
  ASSERT_TRUE(WaitUntilStill(run, std::chrono::milliseconds(300)));
  const pid_t pid = run.ProgramPid();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(kill(pid, sig.number), 0);
  ASSERT_TRUE(run.WaitFor([&] { return run.Ended(); })) << run.Screen();
  EXPECT_EQ(run.Status(), 128 + sig.number);
  ExpectGivenBack(run);
  EXPECT_EQ(run.DirFile("qwizard.cfg"), std::string(" ") + flavour.adapter + " \r\n");
}

INSTANTIATE_TEST_SUITE_P(SignalsAndFlavours, EndSignalTest,
                         ::testing::Combine(::testing::ValuesIn(kEndSignals), ::testing::ValuesIn(kFlavours)),
                         [](const ::testing::TestParamInfo<std::tuple<EndSignal, Flavour>>& p) {
                           return std::string(std::get<0>(p.param).name) + "_" + std::get<1>(p.param).name;
                         });

// --- the break key and the normal end, in each flavour ------------------

class WayOutTest : public ::testing::TestWithParam<Flavour> {};

TEST_P(WayOutTest, TheNormalEndLeavesTheTitleAndTheNextLineAtColumnOne) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  const Flavour& flavour = GetParam();
  TmuxRun run(std::string("--pause-scale=0 --seed-time=30000 ") + flavour.args, WaysOutOptions());
  ASSERT_TRUE(run.WaitForText("Monochrome")) << run.Screen();
  for (const std::string& key : TmuxKeys(test::RunKeys(flavour.adapter))) run.Keys(key);
  ASSERT_TRUE(run.WaitFor([&] { return run.Ended(); }, 30)) << run.Screen();
  EXPECT_EQ(run.Status(), 0);
  ExpectGivenBack(run);
}

// "Hit any key to return to system" ends its row with no line end: the
// shell's prompt still starts on a line of its own.
TEST_P(WayOutTest, TheBreakKeyLeavesTheTitleAndTheNextLineAtColumnOne) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  const Flavour& flavour = GetParam();
  TmuxRun run(std::string("--pause-scale=0 ") + flavour.args, WaysOutOptions());
  ASSERT_TRUE(run.WaitForText("Monochrome")) << run.Screen();
  run.Keys(std::string(1, flavour.adapter));
  ASSERT_TRUE(WaitUntilStill(run, std::chrono::milliseconds(300)));
  run.Keys("C-c");
  // The report's key wait: on a page of pixels tmux cannot show it, so keys
  // are typed until the run ends.
  for (int i = 0; i < 30 && !run.Ended(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    if (!run.Ended()) run.Keys("x");
  }
  ASSERT_TRUE(run.WaitFor([&] { return run.Ended(); })) << run.Screen();
  EXPECT_EQ(run.Status(), 130);
  ExpectGivenBack(run);
}

INSTANTIATE_TEST_SUITE_P(Flavours, WayOutTest, ::testing::ValuesIn(kFlavours),
                         [](const ::testing::TestParamInfo<Flavour>& p) { return std::string(p.param.name); });

// The final error report: the folder the program runs in is gone, so the
// trap cannot make the configuration file; "Hit any key to return to system"
// and a key end the run with status 1.
TEST(WayOutTest, TheFinalErrorReportLeavesTheNextLineAtColumnOne) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TmuxOptions options = WaysOutOptions();
  options.prefix += "(mkdir gone && cd gone && rmdir ../gone && exec ";
  TmuxRun run("--pause-scale=0)", options);
  ASSERT_TRUE(run.WaitForText("Hit any key to return to system")) << run.Screen();
  EXPECT_NE(run.Screen().find("in the error trap"), std::string::npos) << run.Screen();
  run.Keys("x");
  ASSERT_TRUE(run.WaitFor([&] { return run.Ended(); })) << run.Screen();
  EXPECT_EQ(run.Status(), 1);
  ExpectGivenBack(run);
}

}  // namespace
}  // namespace qw
