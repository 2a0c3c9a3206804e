// The program run for real in a terminal under tmux (TmuxRun.h).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "presenters/terminal/TmuxRun.h"
#include "support/Harness.h"

namespace qw {
namespace {

// Runs the program in a real terminal under tmux, disturbs it with keys, signals or a resize, and
// checks from outside the text on screen, the exit status, the terminal settings and the cursor.
// The tmux tests wait for the program to be up before they act on it, and read its status and
// final settings only after the run has ended. Only the last test needs no tmux: it starts the
// program with no terminal at all.
TEST(TerminalEndToEndTest, RunFromStartToEndLeavesTheTerminalAsFound) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TmuxRun run("--pause-scale=0");
  ASSERT_TRUE(run.Started()) << run.Screen();
  DriveToTheEnd(run);
  ASSERT_TRUE(run.WaitFor([&] { return run.Ended(); })) << run.Screen();
  EXPECT_EQ(run.Status(), 0);
  EXPECT_EQ(run.SettingsAfter(), run.SettingsBefore());
  EXPECT_TRUE(run.CursorVisible());
  // The last screen stays: the pane is not cleared at the end.
  EXPECT_NE(run.Screen().find_first_not_of(" \n"), std::string::npos);
}

TEST(TerminalEndToEndTest, BreakKeyThenAKeyEnds) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TmuxRun run("--pause-scale=0");
  ASSERT_TRUE(run.Started()) << run.Screen();
  run.Keys("C-c");
  ASSERT_TRUE(run.WaitForText("*Break*")) << run.Screen();
  ASSERT_TRUE(run.WaitForText("Hit any key to return to system")) << run.Screen();
  run.Keys("x");
  ASSERT_TRUE(run.WaitFor([&] { return run.Ended(); })) << run.Screen();
  // 128 + SIGINT (2), the status a shell reports for a command ended by Ctrl-C.
  EXPECT_EQ(run.Status(), 130);
  EXPECT_EQ(run.SettingsAfter(), run.SettingsBefore());
  EXPECT_TRUE(run.CursorVisible());
}

TEST(TerminalEndToEndTest, TerminateAndHangUpEndInOrder) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  // A signal ends its run, so each gets a fresh one: SIGTERM (15) must give 143, SIGHUP (1) 129.
  for (int signo : {SIGTERM, SIGHUP}) {
    TmuxRun run("--pause-scale=0");
    ASSERT_TRUE(run.Started()) << run.Screen();
    const pid_t pid = run.ProgramPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, signo), 0);
    ASSERT_TRUE(run.WaitFor([&] { return run.Ended(); })) << run.Screen();
    EXPECT_EQ(run.Status(), 128 + signo) << "signal " << signo;
    EXPECT_EQ(run.SettingsAfter(), run.SettingsBefore()) << "signal " << signo;
    EXPECT_TRUE(run.CursorVisible()) << "signal " << signo;
  }
}

TEST(TerminalEndToEndTest, CtrlZStopsWithTheTerminalGivenBackAndFgRepaints) {
  if (!HaveTmux() || Capture("command -v bash").empty()) GTEST_SKIP() << "tmux or bash is not installed";
  TmuxRun run("--pause-scale=0", true);
  // A process id alone does not show that the program has drawn: the shell's prompt must be gone
  // too. A blank screen also passes this, hence the next wait for visible text.
  ASSERT_TRUE(run.WaitFor([&] { return run.ProgramPid() > 0 && run.Screen().find("$ ") == std::string::npos; }))
      << run.Screen();
  ASSERT_TRUE(run.WaitFor([&] { return run.Screen().find_first_not_of(" \n") != std::string::npos; }));
  // The first text may be part of a frame still being drawn; the pause lets it finish, as the
  // screen after fg is compared with this one in full.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const std::string shown = run.Screen();
  run.Keys("C-z");
  ASSERT_TRUE(run.WaitForText("Stopped")) << run.Screen();
  EXPECT_TRUE(run.CursorVisible());
  run.Keys("'stty -g > stopped' Enter");
  // The shell creates the file empty before stty writes to it, so its content is awaited, not its
  // existence.
  ASSERT_TRUE(run.WaitFor([&] { return !run.DirFile("stopped").empty(); }));
  EXPECT_EQ(run.DirFile("stopped"), run.DirFile("before"));
  run.Keys("fg Enter");
  // Full equality means that the shell's "Stopped" line, prompt and typed commands must all be
  // painted over.
  ASSERT_TRUE(run.WaitFor([&] { return run.Screen() == shown; })) << run.Screen();
  EXPECT_FALSE(run.CursorVisible());
  const pid_t pid = run.ProgramPid();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  ASSERT_TRUE(run.WaitFor([&] { return run.Ended(); })) << run.Screen();
  EXPECT_EQ(run.SettingsAfter(), run.SettingsBefore());
}

TEST(TerminalEndToEndTest, CrashSignalRestoresTheTerminal) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TmuxRun run("--pause-scale=0");
  ASSERT_TRUE(run.Started()) << run.Screen();
  const pid_t pid = run.ProgramPid();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(kill(pid, SIGSEGV), 0);
  ASSERT_TRUE(run.WaitFor([&] { return run.Ended(); })) << run.Screen();
  EXPECT_EQ(run.Status(), 128 + SIGSEGV);
  EXPECT_EQ(run.SettingsAfter(), run.SettingsBefore());
  EXPECT_TRUE(run.CursorVisible());
}

TEST(TerminalEndToEndTest, SmallTerminalShowsANoticeUntilLargeEnough) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TmuxRun run("--pause-scale=0");
  ASSERT_TRUE(run.Started()) << run.Screen();
  const std::string before = run.Screen();
  // Too small both ways, in columns and in rows.
  run.Tmux("resize-window -x 70 -y 20");
  ASSERT_TRUE(run.WaitForText("at least 80x25")) << run.Screen();
  run.Tmux("resize-window -x 100 -y 30");
  ASSERT_TRUE(run.WaitFor([&] { return run.Screen() == before; })) << run.Screen();
}

TEST(TerminalEndToEndTest, NotATerminalIsRefused) {
  int status = 0;
  // The order of the redirections matters: stderr joins the captured pipe first, then stdout alone
  // goes to /dev/null. With both display variables unset, the automatic choice finds no desktop to
  // open a window on.
  const std::string out = Capture("env -u DISPLAY -u WAYLAND_DISPLAY " + Quote(QWIZARD_BINARY) +
                                      " --display=auto --pause-scale=0 </dev/null 2>&1 >/dev/null",
                                  &status);
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_NE(out.find("not a terminal"), std::string::npos) << out;
  // Exactly one line end: the refusal is a single line.
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
}

}  // namespace
}  // namespace qw
