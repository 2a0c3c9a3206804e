// The program run for real in a terminal: tmux gives it a pty, keys are
// typed with send-keys and the screen read with capture-pane. Each test has
// a tmux server of its own.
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

#include "support/Harness.h"

namespace qw {
namespace {

// Runs the program in a detached tmux session and judges it from outside, by the text on its
// screen, its exit status and the terminal settings around it. TmuxRun builds a shell script that
// saves the settings, runs the program and leaves its results as files in a temporary directory.
// The tests send keys, signals or resizes and then poll with WaitFor, since tmux and the program
// work at their own pace. The status file comes last, so a test waits for Ended before it reads
// Status or SettingsAfter. The last test needs no terminal and calls the program straight through
// Capture.
std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    // A single quote cannot stand inside a single-quoted shell word, so the word is closed, an
    // escaped quote added and the word opened again: it's becomes 'it'\''s'.
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

// Gives the command's standard output. The status is the raw one from pclose, to be taken apart
// with WEXITSTATUS, and it stays untouched when popen fails.
std::string Capture(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  const int rc = pclose(p);
  if (status) *status = rc;
  return out;
}

// A file that cannot be opened gives an empty string, which the polling callers take as "not there
// yet".
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class TmuxRun {
 public:
  // Starts the program with `args` in a 100x30 pane, the terminal settings
  // saved before and after it and its exit status kept in files.
  // With `interactive`, the program runs under an interactive shell with
  // job control, so that it can be stopped and brought back.
  explicit TmuxRun(const std::string& args, bool interactive = false) {
    static int counter = 0;
    // The process id keeps test processes running side by side apart, and the counter keeps apart
    // the runs within one process, so kill-server ends this run's server alone.
    socket_ = "qwizard-e2e-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
    const std::string dir = dir_.path().string();
    // The exit status must be taken right after the program, before stty overwrites $?. It goes to
    // status.tmp first and is renamed at the very end, so once status exists it is complete and
    // the after file is already written. The args are not quoted, so the shell splits them into
    // words.
    const std::string script = "cd " + Quote(dir) + " && stty -g > before && " + Quote(QWIZARD_BINARY) + " " + args +
                               "; echo $? > status.tmp; stty -g > after; mv status.tmp status";
    if (interactive) {
      Tmux("-f /dev/null new-session -d -x 100 -y 30 " + Quote("env PS1='$ ' bash --norc --noprofile -i"));
      // Quoted for the shell that popen starts, so that send-keys gets the whole script as one
      // argument and types it; Enter then runs it.
      Keys(Quote(script) + " Enter");
    } else {
      // The script passes through two shells: the inner quoting is for the command that tmux runs,
      // the outer for popen's shell. The sleep keeps the pane alive after the program ends, so its
      // last screen and cursor can still be read.
      Tmux("-f /dev/null new-session -d -x 100 -y 30 " + Quote("sh -c " + Quote(script + "; exec sleep 600")));
    }
  }
  // The server is killed before the members are destroyed, so the pane's shell is told to go while
  // its directory still exists.
  ~TmuxRun() { Tmux("kill-server"); }

  std::string Tmux(const std::string& args) const {
    return Capture("tmux -L " + socket_ + " " + args + " 2>/dev/null");
  }
  std::string Screen() const { return Tmux("capture-pane -p"); }
  void Keys(const std::string& keys) const { Tmux("send-keys " + keys); }

  // Waits up to 10 s for `done`; says whether it came.
  bool WaitFor(const std::function<bool()>& done) const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    // One last look after the deadline, for a condition that came true during the final sleep.
    return done();
  }
  bool WaitForText(const std::string& text) const {
    return WaitFor([&] { return Screen().find(text) != std::string::npos; });
  }
  bool Ended() const { return std::filesystem::exists(dir_.path() / "status"); }
  int Status() const { return std::stoi(ReadFile(dir_.path() / "status")); }
  std::string SettingsBefore() const { return ReadFile(dir_.path() / "before"); }
  std::string SettingsAfter() const { return ReadFile(dir_.path() / "after"); }
  // The answer ends in a newline, so only its first character is compared.
  bool CursorVisible() const { return Tmux("display -p '#{cursor_flag}'").substr(0, 1) == "1"; }

  // The program's process id: the child of the pane's shell.
  pid_t ProgramPid() const {
    const std::string shell = Tmux("display -p '#{pane_pid}'");
    if (shell.empty()) return 0;
    const std::string children = ReadFile("/proc/" + std::to_string(std::stoi(shell)) + "/task/" +
                                          std::to_string(std::stoi(shell)) + "/children");
    // The kernel lists the child ids separated by spaces, and stoi reads the first. 0 means that
    // there is no child.
    return children.empty() ? 0 : std::stoi(children);
  }
  std::string DirFile(const std::string& name) const { return ReadFile(dir_.path() / name); }
  // Waits until the program shows something and waits for input.
  bool Started() const {
    return WaitFor([&] {
      const std::string s = Screen();
      return s.find_first_not_of(" \n") != std::string::npos && ProgramPid() > 0;
    });
  }

 private:
  test::TempDir dir_;
  std::string socket_;
};

bool HaveTmux() { return Capture("command -v tmux").find("tmux") != std::string::npos; }

// Moves the run on to its end with keys that the screens take, whatever
// screens the chain has: 5 at a menu, 1 at an adapter question, N to a typed
// question, Enter elsewhere.
void DriveToTheEnd(const TmuxRun& run) {
  // The limit of 200 rounds keeps a chain that never ends from hanging the test. Callers must
  // still check Ended afterwards.
  for (int i = 0; i < 200 && !run.Ended(); ++i) {
    const std::string s = run.Screen();
    // The order decides when a screen holds several of these texts: a menu with "End Program" gets
    // 5 even if "? " is on it too.
    if (s.find("End Program") != std::string::npos) run.Keys("5");
    else if (s.find("Monochrome") != std::string::npos) run.Keys("1");
    else if (s.find("? ") != std::string::npos) run.Keys("N Enter");
    else run.Keys("Enter");
    // Without this wait the same screen could be read again and answered twice, and the second key
    // would fall to the next screen.
    run.WaitFor([&] { return run.Ended() || run.Screen() != s; });
  }
}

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
  // 130 is 128 + 2, the shell's usual status for an interrupt (SIGINT is 2).
  EXPECT_EQ(run.Status(), 130);
  EXPECT_EQ(run.SettingsAfter(), run.SettingsBefore());
  EXPECT_TRUE(run.CursorVisible());
}

TEST(TerminalEndToEndTest, TerminateAndHangUpEndInOrder) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  for (int signo : {SIGTERM, SIGHUP}) {
    TmuxRun run("--pause-scale=0");
    ASSERT_TRUE(run.Started()) << run.Screen();
    const pid_t pid = run.ProgramPid();
    // A process id of 0 would make kill signal the test's own process group, so the test must stop
    // here first.
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, signo), 0);
    ASSERT_TRUE(run.WaitFor([&] { return run.Ended(); })) << run.Screen();
    // SIGTERM is 15 and SIGHUP is 1, so 143 and 129 are expected.
    EXPECT_EQ(run.Status(), 128 + signo) << "signal " << signo;
    EXPECT_EQ(run.SettingsAfter(), run.SettingsBefore()) << "signal " << signo;
    EXPECT_TRUE(run.CursorVisible()) << "signal " << signo;
  }
}

TEST(TerminalEndToEndTest, CtrlZStopsWithTheTerminalGivenBackAndFgRepaints) {
  if (!HaveTmux() || Capture("command -v bash").empty()) GTEST_SKIP() << "tmux or bash is not installed";
  TmuxRun run("--pause-scale=0", true);
  // The prompt and the typed command hold "$ ", so its absence shows that the program has taken
  // over the screen.
  ASSERT_TRUE(run.WaitFor([&] { return run.ProgramPid() > 0 && run.Screen().find("$ ") == std::string::npos; }))
      << run.Screen();
  ASSERT_TRUE(run.WaitFor([&] { return run.Screen().find_first_not_of(" \n") != std::string::npos; }));
  // Lets the first screen finish drawing, since it is compared whole after fg.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const std::string shown = run.Screen();
  run.Keys("C-z");
  ASSERT_TRUE(run.WaitForText("Stopped")) << run.Screen();
  EXPECT_TRUE(run.CursorVisible());
  // The quotes keep popen's shell from doing the redirection itself. The script's cd ran in this
  // same interactive shell, so the file lands in the run's directory.
  run.Keys("'stty -g > stopped' Enter");
  // The shell creates the file before stty writes to it, so the wait is for content and not for
  // existence.
  ASSERT_TRUE(run.WaitFor([&] { return !run.DirFile("stopped").empty(); }));
  EXPECT_EQ(run.DirFile("stopped"), run.DirFile("before"));
  run.Keys("fg Enter");
  // The shell has written its own lines over the screen by now, so equality needs a full repaint.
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
  // SIGSEGV is 11, so the status is 139.
  EXPECT_EQ(run.Status(), 128 + SIGSEGV);
  EXPECT_EQ(run.SettingsAfter(), run.SettingsBefore());
  EXPECT_TRUE(run.CursorVisible());
}

TEST(TerminalEndToEndTest, SmallTerminalShowsANoticeUntilLargeEnough) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TmuxRun run("--pause-scale=0");
  ASSERT_TRUE(run.Started()) << run.Screen();
  const std::string before = run.Screen();
  // 70x20 is below the 80x25 minimum both ways; going back to 100x30 must bring the earlier screen
  // back unchanged.
  run.Tmux("resize-window -x 70 -y 20");
  ASSERT_TRUE(run.WaitForText("at least 80x25")) << run.Screen();
  run.Tmux("resize-window -x 100 -y 30");
  ASSERT_TRUE(run.WaitFor([&] { return run.Screen() == before; })) << run.Screen();
}

TEST(TerminalEndToEndTest, NotATerminalIsRefused) {
  int status = 0;
  const std::string out =
      Capture("env -u DISPLAY -u WAYLAND_DISPLAY " + Quote(QWIZARD_BINARY) + " --display=auto --pause-scale=0 </dev/null 2>&1 >/dev/null", &status);
  // The redirections apply from left to right: stderr goes to the pipe first and stdout is then
  // dropped, so out holds the error text alone, which must be a single line.
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_NE(out.find("not a terminal"), std::string::npos) << out;
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
}

}  // namespace
}  // namespace qw
