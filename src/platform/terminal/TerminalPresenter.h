// The terminal presenter: the screen shown with escape sequences in a
// VT/xterm-compatible terminal, keys from the terminal in raw mode.
#pragma once

#include <memory>
#include <string>

#include "platform/Presenter.h"
#include "platform/PresenterSettings.h"

namespace qw {

// Whether standard input and output are one terminal.
bool TerminalAvailable();

// The presenter, or nothing and `error` when the terminal cannot be used.
std::unique_ptr<Presenter> MakeTerminalPresenter(const PresenterSettings& settings, std::string& error);

}  // namespace qw
