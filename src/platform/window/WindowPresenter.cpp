/*
 * Takes a set DISPLAY or WAYLAND_DISPLAY, even an empty one, as the sign of a window system, and
 * leaves opening the window to SdlWindowPresenter::Open.
 */
#include "platform/window/WindowPresenter.h"

#include <cstdlib>
#include <utility>

#include "platform/window/SdlWindowPresenter.h"

namespace qw {

bool WindowDisplayAvailable() { return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr; }

std::unique_ptr<Presenter> MakeWindowPresenter(const PresenterSettings& settings, std::string& error) {
  SdlWindowPresenter::Options options;
  options.settings = settings;
  return SdlWindowPresenter::Open(std::move(options), error);
}

}  // namespace qw
