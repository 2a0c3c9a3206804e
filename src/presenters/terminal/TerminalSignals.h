// The terminal presenter's signals. Handlers only record: every signal it
// takes is a byte in a pipe that the presenter's waits poll, so none is
// missed and the loop acts on each in order. A crash is the exception: its
// handler gives the terminal back at once with calls that are safe in a
// handler (the restore bytes, then the settings from before raw mode) and
// raises the signal again, so that the process still ends as the signal
// says.
//
// The terminal presenter holds one from its start to its end; one at a time
// may be installed in a process.
#pragma once

#include <signal.h>
#include <termios.h>

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace qw {

class TerminalSignals {
 public:
  // The break key from outside, a resize, a resume, a stop.
  static constexpr int kControlSignals[] = {SIGINT, SIGWINCH, SIGCONT, SIGTSTP};
  // Every signal whose own action ends the process and that a handler can
  // catch: each ends the run in order with 128 + its number. One the program
  // was started with ignored (nohup, a background job) stays ignored.
  static constexpr int kEndSignals[] = {SIGTERM, SIGHUP,  SIGQUIT,   SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE,
                                        SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGTRAP, SIGSYS};
  // What a crash gives the terminal back on.
  static constexpr int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
  // The most restore bytes a crash writes.
  static constexpr std::size_t kMaxRestoreBytes = 128;

  static bool IsEndSignal(int signo);
  // Whether a presenter holds them already.
  static bool Held();

  TerminalSignals() = default;
  ~TerminalSignals();
  TerminalSignals(const TerminalSignals&) = delete;
  TerminalSignals& operator=(const TerminalSignals&) = delete;

  // Takes the signals. A crash writes `restore` to `tty_fd` (which should
  // not block, so that a terminal that reads nothing cannot hold the crash
  // up) and sets `saved` on it again. False and `error` when another
  // presenter holds them or no pipe can be had.
  bool Install(int tty_fd, const struct termios& saved, std::string_view restore, std::string& error);
  // Gives the handlers found at Install back.
  void Uninstall();

  // Readable when a signal has come.
  int fd() const { return pipe_[0]; }
  // The signals recorded since the last call, in the order they came.
  std::vector<int> Take();

  // Stops the process as SIGTSTP's own action would, until SIGCONT, then
  // goes on recording it.
  static void StopHere();

 private:
  bool installed_ = false;
  int pipe_[2] = {-1, -1};
  struct sigaction old_control_[std::size(kControlSignals)]{};
  struct sigaction old_end_[std::size(kEndSignals)]{};
  struct sigaction old_crash_[std::size(kCrashSignals)]{};
};

}  // namespace qw
