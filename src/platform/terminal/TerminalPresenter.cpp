/*
 * Asks isatty of standard input and output alike, so redirecting either one makes the terminal
 * display unavailable.
 */
#include "platform/terminal/TerminalPresenter.h"

#include <unistd.h>

namespace qw {

bool TerminalAvailable() { return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO); }

std::unique_ptr<Presenter> MakeTerminalPresenter(const PresenterSettings&, std::string& error) {
  error = "the terminal display is not built yet";
  return nullptr;
}

}  // namespace qw
