// The terminal presenter: the screen shown with escape sequences in a
// VT/xterm-compatible terminal, keys from the terminal in raw mode. main
// makes it for --display=terminal, and for --display=auto when standard
// input and output are one terminal.
//
// It holds raw mode and the waits, and composes the rest: the signals
// (TerminalSignals.h), the output (TerminalWriter.h), the question whether
// the terminal shows pixels (PixelProbe.h), the frames (TerminalRenderer.h),
// the keys' bytes (KeyDecoder.h) and the keys typed ahead (KeyQueue.h).
#pragma once

#include <unistd.h>

#include <memory>
#include <string>

#include "platform/Presenter.h"
#include "presenters/PresenterSettings.h"

namespace qw {

// What the presenter needs to know of the terminal's surroundings: read from
// the environment for the program's own terminal, set by the tests.
struct TerminalHost {
  std::string term;              // TERM
  bool multiplexer = false;      // inside tmux or screen (TMUX or STY set)
  bool truecolor = false;        // COLORTERM says the terminal takes 24-bit colour
  bool draws_sextants = false;   // kitty, foot or WezTerm, which draw the sextants themselves (no font has them)
  int error_fd = STDERR_FILENO;  // where the end-of-run notes go
};

TerminalHost HostFromEnvironment();

// Whether standard input and output are one terminal.
bool TerminalAvailable();

// The presenter on standard input and output, or nothing and `error` when
// the terminal cannot be used. It takes the terminal at once (raw mode,
// signal handlers) and gives it back in Finish or when it is destroyed.
std::unique_ptr<Presenter> MakeTerminalPresenter(const PresenterSettings& settings, std::string& error);

// The same on other descriptors of one terminal (benchmarks, tests on a pty).
std::unique_ptr<Presenter> MakeTerminalPresenterOn(int in_fd, int out_fd, const PresenterSettings& settings,
                                                   std::string& error);
std::unique_ptr<Presenter> MakeTerminalPresenterOn(int in_fd, int out_fd, const PresenterSettings& settings,
                                                   const TerminalHost& host, std::string& error);

}  // namespace qw
