// The HTTP client of the Learning Record Store lives in a module,
// qwizard-lrs.so (libcurl and the libraries it brings), loaded only when a
// run, `qwizard lrs-send` or `qwizard report --lrs` asks for a store: a run
// without one starts as it did before (platform/LoadableModule.h).
#pragma once

#include <memory>
#include <string>

#include "lrs/LrsTransport.h"

// The name the loader looks up in the module.
#define QWIZARD_LRS_ENTRY "qwizard_lrs_open"

extern "C" {
// A new transport that the caller owns, or null with `error` set. Nothing
// thrown crosses the module's border.
using QwizardOpenLrs = qw::LrsTransport* (*)(const qw::LrsTransportSettings* settings, std::string* error);
}

namespace qw {

// Loads the module and makes a transport, or gives nothing and `error`.
std::unique_ptr<LrsTransport> OpenLrsTransport(const LrsTransportSettings& settings, std::string& error);

}  // namespace qw
