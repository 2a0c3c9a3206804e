/*
 * Checks the environment for a display and builds the presenter by loading a module and calling
 * its entry point, with every failure it detects given back as null and a reason in `error`.
 */
#include "presenters/window/WindowPresenter.h"

#include <cstdlib>

#include "platform/LoadableModule.h"
#include "presenters/window/WindowModule.h"

namespace qw {
namespace {

constexpr const char* kModuleName = "qwizard-window.so";

// A variable that is set but empty counts as unset: DISPLAY="" names no display.
bool Named(const char* value) { return value != nullptr && *value != '\0'; }

}  // namespace

bool WindowDisplayAvailable() { return Named(std::getenv("DISPLAY")) || Named(std::getenv("WAYLAND_DISPLAY")); }

std::unique_ptr<Presenter> MakeWindowPresenter(const PresenterSettings& settings, std::string& error) {
  const ModulePlace place{kModuleName, "window module", QWIZARD_WINDOW_BUILD_DIR, QWIZARD_WINDOW_MODULE_DIRS,
                          QWIZARD_WINDOW_ENTRY};
  const LoadedModule module = LoadModule(place);
  // Looked at before the entry, so that a refusal names the very path that was refused.
  if (!module.refused.empty()) {
    error = "cannot open a window: the window module " + module.refused.string() + " is refused: " + module.why;
    return nullptr;
  }
  if (module.entry == nullptr) {
    error = std::string("cannot open a window: the window module ") + kModuleName + ": " + module.why;
    return nullptr;
  }
  // The presenter's code lives in the module, which stays loaded.
  auto open = reinterpret_cast<QwizardOpenWindow>(module.entry);
  // `open` may give null with `error` set, which reaches the caller as an empty pointer like the
  // failures above.
  return std::unique_ptr<Presenter>(open(&settings, &error));
}

}  // namespace qw
