/*
 * Checks how a run of the chain ends and what the program's services do when a test calls them
 * without a run. A script of keys feeds a Harness, and the run's status, the screen and the keys
 * left over show what was consumed. The break key, a script that runs dry and a quit signal each
 * have to end the run with their own status. The signal case brings its own presenter, because
 * there the interrupt has to change while the report is waiting.
 */
#include "chain/Chain.h"

#include <gtest/gtest.h>

#include "control/Program.h"
#include "support/Harness.h"

namespace qw {
namespace {

using test::Harness;
using test::RowText;
using test::TrimmedRow;

// The x answers the wait after the report, so no key is left over. The report starts at the
// cursor, directly behind the text already on row 5.
TEST(BreakKey, StopsWithItsReportAndWaitsForAKey) {
  Harness h("{Break}x");
  Program& p = *h.program;
  p.screen.Locate(5, 1);
  p.screen.PrintText("before", Ending::kNone);
  const RunResult r = h.Run({StepId::kShowMainMenu});
  EXPECT_EQ(r.status, ExitStatus::kBreak);
  EXPECT_EQ(h.presenter->keys_left(), 0u);
  // The menu drew nothing: the break key was looked for before its first step.
  EXPECT_EQ(TrimmedRow(p.screen, 5), "before*Break*");
  EXPECT_EQ(TrimmedRow(p.screen, 6), "Hit any key to return to system");
}

TEST(BreakKey, InGraphicsModeTheEndRestoresTextMode) {
  Harness h("{Break}{Enter}");
  Program& p = *h.program;
  p.screen.SetDisplayMode(DisplayMode::kGraphics);
  EXPECT_EQ(h.Run({StepId::kShowMainMenu}).status, ExitStatus::kBreak);
  EXPECT_EQ(p.screen.mode(), DisplayMode::kText);
  EXPECT_TRUE(h.presenter->finished());
}

// Only a break at the head of the script stops the pause. Behind the k it goes unnoticed, and all
// three keys remain.
TEST(BreakKey, ALongPauseRunsToItsEndFirst) {
  Harness h("{Break}k");
  Program& p = *h.program;
  EXPECT_THROW(p.Pause(10), BreakSignal);  // looked for before the pause...
  Harness g("k{Break}k");
  Program& q = *g.program;
  q.Pause(10);  // ...and the pause itself does not read keys
  EXPECT_EQ(g.presenter->keys_left(), 3u);
}

TEST(KeyScript, RunningOutWhileWaitingEndsWithStatus3) {
  Harness h("");
  const RunResult r = h.Run({StepId::kShowMainMenu});
  EXPECT_EQ(r.status, ExitStatus::kKeysRanOut);
  EXPECT_NE(r.message.find("ran out"), std::string::npos);
  EXPECT_TRUE(h.presenter->finished());
}

TEST(ScreenServices, AFailingServiceRaisesAnErrorAtTheStep) {
  Harness h("");
  Program& p = *h.program;
  // No chain step is running here, so the location the error must carry is set by hand.
  p.location = Location::kShowMainMenu;
  try {
    p.Locate(30, 1);
    FAIL() << "no error";
  } catch (const ProgramError& e) {
    EXPECT_EQ(e.code, ErrorCode::kIllegalFunctionCall);
    EXPECT_EQ(e.location, Location::kShowMainMenu);
  }
}

TEST(PollKey, ReturnsNothingWhenNoKeyWaitsAndTheKeyNext) {
  Harness h("5");
  Program& p = *h.program;
  EXPECT_EQ(p.PollKey(), CharKey('5'));
  Harness g("");
  EXPECT_EQ(g.program->PollKey(), std::nullopt);
}

}  // namespace
}  // namespace qw

namespace qw {
namespace {

// The break key, then SIGTERM while its report waits for a key.
class SignalDuringReport : public Presenter {
 public:
  std::optional<Key> TakeKey(Screen&) override { return std::nullopt; }
  // Waiting is what raises the signal: from here on PendingInterrupt answers quit instead of
  // break.
  void WaitForKey(Screen&) override { terminated_ = true; }
  void Sleep(Screen&, std::chrono::microseconds) override {}
  Interrupt PendingInterrupt() override {
    if (terminated_) return {Interrupt::Kind::kQuit, SignalStatus(15), {}};
    if (!break_taken_) return {Interrupt::Kind::kBreak, ExitStatus::kOk, {}};
    return {};
  }
  // Without this the break would stay pending and be returned again at the next look.
  void ClearBreak() override { break_taken_ = true; }
  void Beep() override {}
  void Finish(Screen&) override {}

 private:
  bool break_taken_ = false;
  bool terminated_ = false;
};

TEST(BreakKey, ASignalWhileItsReportWaitsGivesTheSignalsStatus) {
  SignalDuringReport presenter;
  FixedClock clock(0);
  test::TempDir dir;
  ProgramOptions options;
  options.directory = dir.path();
  Program program(presenter, clock, options);
  EXPECT_EQ(RunChain(program, {StepId::kShowMainMenu}).status, SignalStatus(15));
}

}  // namespace
}  // namespace qw
