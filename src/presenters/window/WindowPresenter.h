// The window presenter: the screen as a 640x350 picture in a window of its
// own. main asks for it here; the SDL code lives in a module (WindowModule.h)
// loaded only from where the program was installed, or built
// (platform/LoadableModule.h).
#pragma once

#include <memory>
#include <string>

#include "platform/Presenter.h"
#include "presenters/PresenterSettings.h"

namespace qw {

// Whether a graphical display seems to be at hand (DISPLAY or WAYLAND_DISPLAY
// naming one).
bool WindowDisplayAvailable();

// The presenter, or nothing and `error` when no window can be had.
std::unique_ptr<Presenter> MakeWindowPresenter(const PresenterSettings& settings, std::string& error);

}  // namespace qw
