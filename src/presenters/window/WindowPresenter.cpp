#include "presenters/window/WindowPresenter.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "presenters/window/WindowModule.h"

namespace qw {
namespace {

constexpr const char* kModuleName = "qwizard-window.so";

// Where the module may be, next to the program's own file: installed, in the
// private folder that the build names from the program's folder (for /usr,
// ../lib/<multiarch>/qwizard); in a build tree, beside it.
std::vector<std::filesystem::path> ModulePlaces() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  const std::filesystem::path dir = self.parent_path();
  return {(dir / QWIZARD_WINDOW_MODULE_FROM_BIN / kModuleName).lexically_normal(), dir / kModuleName};
}

}  // namespace

bool WindowDisplayAvailable() { return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr; }

std::unique_ptr<Presenter> MakeWindowPresenter(const PresenterSettings& settings, std::string& error) {
  std::string why = "not found";
  for (const std::filesystem::path& place : ModulePlaces()) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(place, ec)) continue;
    // The module stays loaded for the rest of the run: the presenter's code
    // lives there.
    void* module = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      const char* e = dlerror();
      why = e != nullptr ? e : "cannot be loaded";
      continue;
    }
    auto open = reinterpret_cast<QwizardOpenWindow>(dlsym(module, QWIZARD_WINDOW_ENTRY));
    if (open == nullptr) {
      why = place.string() + " is not the window module";
      continue;
    }
    return std::unique_ptr<Presenter>(open(&settings, &error));
  }
  error = std::string("cannot open a window: the window module ") + kModuleName + ": " + why;
  return nullptr;
}

}  // namespace qw
