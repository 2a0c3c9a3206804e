// The terminal presenter's signals: a crash gives the terminal back (the
// restore bytes, the settings from before raw mode) and still ends the
// process by its signal; the others are recorded in order; a signal that
// was ignored at the start stays ignored; the handlers found are given back.
#include "presenters/terminal/TerminalSignals.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "presenters/terminal/TerminalRenderer.h"

namespace qw {
namespace {

bool SameSettings(const struct termios& a, const struct termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag && a.c_cflag == b.c_cflag;
}

// What the terminal's side has been sent, once the writer has gone.
std::string Drain(int master) {
  std::string got;
  char buffer[256];
  pollfd p{master, POLLIN, 0};
  while (poll(&p, 1, 100) > 0) {
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

TEST(TerminalSignals, ACrashGivesTheTerminalBackAndStillEndsByItsSignal) {
  for (const int signo : TerminalSignals::kCrashSignals) {
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    struct termios saved {};
    ASSERT_EQ(tcgetattr(slave, &saved), 0);
    const std::string restore = TerminalRenderer::EmergencyRestore(true);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const struct rlimit no_core {};
      setrlimit(RLIMIT_CORE, &no_core);
      TerminalSignals signals;
      std::string error;
      if (!signals.Install(slave, saved, restore, error)) _exit(3);
      struct termios raw = saved;
      cfmakeraw(&raw);
      tcsetattr(slave, TCSANOW, &raw);
      raise(signo);
      _exit(4);  // the crash did not end the process
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signo) << "signal " << signo << ", status " << status;
    struct termios after {};
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    EXPECT_TRUE(SameSettings(after, saved)) << "signal " << signo;
    // Written while the terminal was still raw: as they are.
    EXPECT_EQ(Drain(master), restore) << "signal " << signo;
    close(slave);
    close(master);
  }
}

// A signal's action as it was, set again at the end of the test.
class SavedAction {
 public:
  explicit SavedAction(int signo) : signo_(signo) { sigaction(signo_, nullptr, &before_); }
  ~SavedAction() { sigaction(signo_, &before_, nullptr); }

 private:
  int signo_;
  struct sigaction before_ {};
};

TEST(TerminalSignals, TheOthersAreRecordedInOrderAndTheHandlersGivenBack) {
  const SavedAction hangup(SIGHUP), terminate(SIGTERM);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGHUP, &ignore, nullptr);  // as under nohup
  struct sigaction before_term {};
  sigaction(SIGTERM, nullptr, &before_term);

  struct termios saved {};
  TerminalSignals signals;
  std::string error;
  ASSERT_TRUE(signals.Install(-1, saved, "", error)) << error;
  EXPECT_TRUE(TerminalSignals::Held());
  TerminalSignals second;
  EXPECT_FALSE(second.Install(-1, saved, "", error));
  EXPECT_EQ(error, "the terminal is already in use");

  for (const int signo : {SIGWINCH, SIGTERM, SIGHUP, SIGINT, SIGCONT}) raise(signo);
  pollfd p{signals.fd(), POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 0), 1);
  EXPECT_EQ(signals.Take(), (std::vector<int>{SIGWINCH, SIGTERM, SIGINT, SIGCONT}));  // SIGHUP stays ignored
  EXPECT_EQ(signals.Take(), std::vector<int>{});

  signals.Uninstall();
  EXPECT_FALSE(TerminalSignals::Held());
  struct sigaction now {};
  sigaction(SIGTERM, nullptr, &now);
  EXPECT_EQ(now.sa_handler, before_term.sa_handler);
  sigaction(SIGHUP, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
}

}  // namespace
}  // namespace qw
