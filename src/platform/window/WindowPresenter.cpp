#include "platform/window/WindowPresenter.h"

#include <cstdlib>

namespace qw {

bool WindowDisplayAvailable() { return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr; }

std::unique_ptr<Presenter> MakeWindowPresenter(const PresenterSettings&, std::string& error) {
  error = "the window display is not built yet";
  return nullptr;
}

}  // namespace qw
