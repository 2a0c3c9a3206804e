// Faults from outside while the program runs for real in a terminal under
// tmux (TmuxRun.h): SIGTERM, SIGHUP and SIGINT at seeded moments of a scripted
// run in every flavour, a flood of random bytes typed at the results table,
// and a storm of resizes during a problem set. Each time the terminal must be
// given back as it was found and the configuration file must stay whole.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "control/WholeRunKeys.h"
#include "control/WholeRunSnapshots.h"
#include "presenters/terminal/TmuxRun.h"

namespace qw {
namespace {

constexpr const char* kMarker = "AFTER-THE-RUN";

// Prints the marker after the program, so that the attributes it is shown
// with tell what the program left set.
TmuxOptions MarkedOptions(int width = 80, int height = 25) {
  TmuxOptions options;
  options.width = width;
  options.height = height;
  options.after = std::string("printf '") + kMarker + "'";
  return options;
}

// Types keys one after the other from a thread of its own, a little apart,
// so that the program meets them in its key waits, its pauses and its
// drawing; stops when asked.
class KeyTyper {
 public:
  KeyTyper(const TmuxRun& run, std::vector<std::string> keys, std::chrono::milliseconds gap)
      : thread_([this, &run, keys = std::move(keys), gap] {
          for (const std::string& k : keys) {
            if (stop_) return;
            run.Keys(k);
            std::this_thread::sleep_for(gap);
          }
        }) {}
  ~KeyTyper() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The terminal given back: the same settings, the cursor shown, the text
// after the run in the terminal's own colours; the configuration file whole,
// holding the old or the new adapter, and nothing else left in the folder.
void ExpectGivenBack(const TmuxRun& run, char adapter, const std::string& what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(run.SettingsAfter(), run.SettingsBefore());
  EXPECT_TRUE(run.CursorVisible());
  ASSERT_TRUE(run.WaitFor([&] { return run.Screen().find(kMarker) != std::string::npos; })) << run.Screen();
  const std::string shown = run.ScreenWithAttributes();
  EXPECT_TRUE(PlainAt(shown, kMarker)) << shown;
  const std::string config = run.DirFile("qwizard.cfg");
  EXPECT_TRUE(config == " 0 \r\n" || config == std::string(" ") + adapter + " \r\n") << "[" << config << "]";
  const std::set<std::string> expected = {"before", "after", "status", "qwizard.cfg"};
  for (const auto& e : std::filesystem::directory_iterator(run.dir())) {
    EXPECT_TRUE(expected.count(e.path().filename().string())) << "left behind: " << e.path().filename();
  }
}

struct FaultFlavour {
  const char* name;
  char adapter;
  const char* args;
};

void PrintTo(const FaultFlavour& f, std::ostream* os) { *os << f.name; }

class TerminalSignalsTest : public ::testing::TestWithParam<FaultFlavour> {};

// Each signal lands twice, at moments drawn from a seeded sequence: once at
// a time while keys are typed (in a pause or while a screen is drawn, as it
// falls), once in a key wait after a drawn number of the run's keys. SIGTERM
// and SIGHUP end the run with 128 + the signal; SIGINT from outside is the
// break key: "*Break*", a key, then 130.
TEST_P(TerminalSignalsTest, AtSeededMomentsTheTerminalIsGivenBackAndTheFileStaysWhole) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  const FaultFlavour& f = GetParam();
  std::seed_seq seed(f.name, f.name + std::strlen(f.name));
  std::mt19937 random(seed);
  const std::vector<std::string> keys = TmuxKeys(test::RunKeys(f.adapter));
  std::uniform_int_distribution<int> moment_ms(100, 1600);
  std::uniform_int_distribution<std::size_t> keys_before(1, keys.size() - 1);
  for (const bool in_a_key_wait : {false, true}) {
    for (const int signo : {SIGTERM, SIGHUP, SIGINT}) {
      const int at_ms = moment_ms(random);
      const std::size_t typed = keys_before(random);
      const std::string what =
          std::string(f.name) + ", signal " + std::to_string(signo) +
          (in_a_key_wait ? " after " + std::to_string(typed) + " keys" : " at " + std::to_string(at_ms) + " ms");
      SCOPED_TRACE(what);
      TmuxRun run(std::string("--pause-scale=0.05 --seed-time=30000 ") + f.args, MarkedOptions());
      ASSERT_TRUE(run.Started()) << run.Screen();
      const pid_t pid = run.ProgramPid();
      ASSERT_GT(pid, 0);
      if (in_a_key_wait) {
        for (std::size_t i = 0; i < typed; ++i) run.Keys(keys[i]);
        ASSERT_TRUE(WaitUntilStill(run, std::chrono::milliseconds(400)));
      } else {
        KeyTyper typer(run, keys, std::chrono::milliseconds(15));
        std::this_thread::sleep_for(std::chrono::milliseconds(at_ms));
      }
      const bool ran_to_the_end = run.Ended();
      if (!ran_to_the_end) {
        ASSERT_EQ(kill(pid, signo), 0);
      }
      bool saw_break = false;
      if (signo == SIGINT && !ran_to_the_end) {
        // Keys typed before the signal may still answer the key wait.
        ASSERT_TRUE(run.WaitFor([&] {
          const std::string s = run.Screen();
          saw_break = saw_break || s.find("*Break*") != std::string::npos;
          return run.Ended() || s.find("Hit any key to return to system") != std::string::npos;
        })) << run.Screen();
        if (!run.Ended()) run.Keys("x");
      }
      ASSERT_TRUE(run.WaitFor([&] { return run.Ended(); })) << run.Screen();
      if (ran_to_the_end)
        EXPECT_EQ(run.Status(), 0);
      else if (signo == SIGINT)
        EXPECT_EQ(run.Status(), 130);
      else
        EXPECT_EQ(run.Status(), 128 + signo);
      // The text flavours leave the last screen standing.
      if (signo == SIGINT && !ran_to_the_end && f.adapter != '3') {
        EXPECT_TRUE(saw_break || run.Screen().find("*Break*") != std::string::npos) << run.Screen();
      }
      ExpectGivenBack(run, f.adapter, what);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Flavours, TerminalSignalsTest,
                         ::testing::Values(FaultFlavour{"mono", '1', ""}, FaultFlavour{"cga", '2', ""},
                                           FaultFlavour{"ega", '3', ""},
                                           FaultFlavour{"ega_blocks", '3', "--graphics=blocks"}),
                         [](const ::testing::TestParamInfo<FaultFlavour>& p) { return std::string(p.param.name); });

// A mebibyte of random bytes typed at the results table, which drops every
// key but Enter: no byte of the flood is the Enter key, the break key or
// the suspend key (any other key may come out of it). The Enter typed after it still leads on to the closing
// screen and the end.
TEST(TerminalFaultTest, AFloodOfRandomBytesThenEnterEndsTheRun) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TmuxRun run("--pause-scale=0 --seed-time=30000", MarkedOptions());
  ASSERT_TRUE(run.Started()) << run.Screen();
  for (const std::string& k : TmuxKeys("2y{Enter}x{Enter}5")) run.Keys(k);
  ASSERT_TRUE(run.WaitForText("RESULTS")) << run.Screen();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const std::string table = ScreenRows(run.Screen());

  std::mt19937 random(20261220);
  std::string flood(1 << 20, '\0');
  for (std::size_t i = 0; i < flood.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(random());
    // Enter, the break key and the suspend key, plain and as the eight-bit
    // bytes of the same keys with Alt.
    if (b == '\r' || b == 0x03 || b == 0x1a || b == 0x8d || b == 0x83 || b == 0x9a) b = 'a';
    // ESC O M and its eight-bit form are the keypad's Enter.
    if (b == 'M' && i > 0 && (flood[i - 1] == 'O' || flood[i - 1] == '\x8f')) b = 'N';
    flood[i] = static_cast<char>(b);
  }
  std::ofstream(run.dir() / "flood", std::ios::binary) << flood;
  run.Tmux("load-buffer -b flood " + Quote((run.dir() / "flood").string()));
  std::filesystem::remove(run.dir() / "flood");
  run.Tmux("paste-buffer -r -d -b flood");
  // The flood is taken in and dropped: the table stays.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_FALSE(run.Ended());
  EXPECT_EQ(ScreenRows(run.Screen()), table);
  run.Keys("Enter");
  ASSERT_TRUE(run.WaitFor([&] { return run.Ended(); }, 30)) << run.Screen();
  EXPECT_EQ(run.Status(), 0);
  ExpectGivenBack(run, '2', "flood");
}

// Resizes one after the other during a problem, some below 80x25: the
// program keeps its place, shows the problem as it was once the terminal is
// 80x25 again, and the rest of the run's keys take it to its end.
TEST(TerminalFaultTest, AStormOfResizesDuringAProblemKeepsTheRun) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TmuxRun run("--pause-scale=0.02 --seed-time=30000", MarkedOptions());
  ASSERT_TRUE(run.Started()) << run.Screen();
  const std::vector<std::string> keys = TmuxKeys(test::RunKeys('2'));
  const std::size_t to_the_problem = TmuxKeys("2y{Enter}x{Enter}12{Enter}").size();
  for (std::size_t i = 0; i < to_the_problem; ++i) run.Keys(keys[i]);
  const std::string problem = ScreenRows(test::WholeRunGoldenText("cga", "addition-1"));
  ASSERT_TRUE(run.WaitFor([&] { return ScreenRows(run.Screen()) == problem; })) << run.Screen();

  std::mt19937 random(25);
  std::uniform_int_distribution<int> width(20, 140), height(5, 50);
  for (int i = 0; i < 60; ++i) {
    run.Tmux("resize-window -x " + std::to_string(width(random)) + " -y " + std::to_string(height(random)));
  }
  run.Tmux("resize-window -x 79 -y 25");
  run.Tmux("resize-window -x 80 -y 24");
  run.Tmux("resize-window -x 80 -y 25");
  ASSERT_TRUE(run.WaitFor([&] { return ScreenRows(run.Screen()) == problem; })) << run.Screen();
  EXPECT_FALSE(run.Ended());

  for (std::size_t i = to_the_problem; i < keys.size(); ++i) run.Keys(keys[i]);
  ASSERT_TRUE(run.WaitFor([&] { return run.Ended(); }, 30)) << run.Screen();
  EXPECT_EQ(run.Status(), 0);
  EXPECT_EQ(run.DirFile("qwizard.cfg"), " 2 \r\n");
  ExpectGivenBack(run, '2', "resizes");
}

}  // namespace
}  // namespace qw
