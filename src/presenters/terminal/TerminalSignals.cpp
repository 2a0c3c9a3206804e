/*
 * The handlers get nothing but a signal number, so what they need stands in file-level variables.
 * Install fills these before it registers the handlers, and Uninstall puts the old handlers back
 * before it clears them, so no handler meets half-set state. OnSignal puts a byte into the pipe
 * and Take empties it, while OnCrash bypasses the pipe.
 */
#include "presenters/terminal/TerminalSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace qw {
namespace {

// What the handlers may touch, set while one TerminalSignals is installed.
int g_signal_pipe = -1;
int g_tty_fd = -1;
bool g_have_saved = false;
struct termios g_saved;
char g_restore_bytes[TerminalSignals::kMaxRestoreBytes];
std::size_t g_restore_size = 0;

void OnSignal(int signo) {
  const int saved_errno = errno;
  if (g_signal_pipe >= 0) {
    const unsigned char b = static_cast<unsigned char>(signo);
    [[maybe_unused]] const ssize_t n = write(g_signal_pipe, &b, 1);
  }
  // The interrupted code may be about to read errno, which write can change.
  errno = saved_errno;
}

void OnCrash(int signo) {
  if (g_tty_fd >= 0) {
    [[maybe_unused]] const ssize_t n = write(g_tty_fd, g_restore_bytes, g_restore_size);
    if (g_have_saved) tcsetattr(g_tty_fd, TCSANOW, &g_saved);
  }
  signal(signo, SIG_DFL);
  raise(signo);
}

}  // namespace

bool TerminalSignals::IsEndSignal(int signo) {
  return std::find(std::begin(kEndSignals), std::end(kEndSignals), signo) != std::end(kEndSignals);
}

// The pipe's write end doubles as the mark that an object is installed.
bool TerminalSignals::Held() { return g_signal_pipe >= 0; }

bool TerminalSignals::Install(int tty_fd, const struct termios& saved, std::string_view restore, std::string& error) {
  if (installed_ || Held()) {
    error = "the terminal is already in use";
    return false;
  }
  // The pipe outlives Uninstall, so a second Install reuses it. It must not block: a handler
  // facing a full pipe would hang the program.
  if (pipe_[0] < 0 && pipe2(pipe_, O_NONBLOCK | O_CLOEXEC) != 0) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return false;
  }
  g_tty_fd = tty_fd;
  g_saved = saved;
  g_have_saved = true;
  // Cut to the buffer: of 200 bytes only the first 128 are kept.
  g_restore_size = std::min(restore.size(), sizeof g_restore_bytes);
  std::memcpy(g_restore_bytes, restore.data(), g_restore_size);
  g_signal_pipe = pipe_[1];
  installed_ = true;

  struct sigaction record {};
  record.sa_handler = OnSignal;
  sigemptyset(&record.sa_mask);
  record.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < std::size(kControlSignals); ++i) sigaction(kControlSignals[i], &record, &old_control_[i]);
  for (std::size_t i = 0; i < std::size(kEndSignals); ++i) {
    sigaction(kEndSignals[i], nullptr, &old_end_[i]);
    // The call above only asks, so an ignored signal never passes through OnSignal, even briefly.
    if (old_end_[i].sa_handler != SIG_IGN) sigaction(kEndSignals[i], &record, nullptr);
  }
  struct sigaction crash {};
  crash.sa_handler = OnCrash;
  sigemptyset(&crash.sa_mask);
  // SA_RESETHAND restores the default action on entry, so a second fault inside OnCrash ends the
  // process instead of looping. SA_NODEFER leaves the signal unblocked, so raise acts at once.
  crash.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (std::size_t i = 0; i < std::size(kCrashSignals); ++i) sigaction(kCrashSignals[i], &crash, &old_crash_[i]);
  return true;
}

void TerminalSignals::Uninstall() {
  if (installed_) {
    for (std::size_t i = 0; i < std::size(kControlSignals); ++i)
      sigaction(kControlSignals[i], &old_control_[i], nullptr);
    for (std::size_t i = 0; i < std::size(kEndSignals); ++i) sigaction(kEndSignals[i], &old_end_[i], nullptr);
    for (std::size_t i = 0; i < std::size(kCrashSignals); ++i) sigaction(kCrashSignals[i], &old_crash_[i], nullptr);
    g_signal_pipe = -1;
    g_tty_fd = -1;
    g_have_saved = false;
    installed_ = false;
  }
}

TerminalSignals::~TerminalSignals() {
  Uninstall();
  if (pipe_[0] >= 0) close(pipe_[0]);
  if (pipe_[1] >= 0) close(pipe_[1]);
}

std::vector<int> TerminalSignals::Take() {
  std::vector<int> taken;
  if (pipe_[0] < 0) return taken;
  unsigned char signals[64];
  // An empty pipe makes read give -1, which ends the loop without waiting.
  ssize_t n;
  while ((n = read(pipe_[0], signals, sizeof signals)) > 0) taken.insert(taken.end(), signals, signals + n);
  return taken;
}

void TerminalSignals::StopHere() {
  struct sigaction deflt {
  }, mine{};
  deflt.sa_handler = SIG_DFL;
  sigemptyset(&deflt.sa_mask);
  sigaction(SIGTSTP, &deflt, &mine);
  raise(SIGTSTP);  // stops here until SIGCONT
  sigaction(SIGTSTP, &mine, nullptr);
}

}  // namespace qw
