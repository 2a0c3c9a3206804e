/*
 * Turns the entry point of a module loaded at run time into a transport the caller owns; each
 * failure comes back as null with a message in `error`.
 */
#include "lrs/LrsModule.h"

#include "platform/LoadableModule.h"

namespace qw {

std::unique_ptr<LrsTransport> OpenLrsTransport(const LrsTransportSettings& settings, std::string& error) {
  constexpr const char* kModuleName = "qwizard-lrs.so";
  const ModulePlace place{kModuleName, "Learning Record Store module", QWIZARD_LRS_BUILD_DIR, QWIZARD_LRS_MODULE_DIRS,
                          QWIZARD_LRS_ENTRY};
  const LoadedModule module = LoadModule(place);
  const std::string what = "cannot reach a Learning Record Store: the module ";
  if (!module.refused.empty()) {
    error = what + module.refused.string() + " is refused: " + module.why;
    return nullptr;
  }
  if (module.entry == nullptr) {
    error = what + kModuleName + ": " + module.why;
    return nullptr;
  }
  // Nothing checks this cast: the module's function must have exactly the QwizardOpenLrs
  // signature.
  auto open = reinterpret_cast<QwizardOpenLrs>(module.entry);
  std::unique_ptr<LrsTransport> transport(open(&settings, &error));
  // A null without a reason still gets a message; text already in `error` is kept.
  if (!transport && error.empty()) error = "cannot reach a Learning Record Store";
  return transport;
}

}  // namespace qw
