// Fuzz target: the key script parser of headless runs, on any bytes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "presenters/headless/KeyScript.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<qw::ScriptKey> keys;
  std::string error;
  const bool ok = qw::ParseKeyScript(std::string_view(reinterpret_cast<const char*>(data), size), keys, error);
  if (!ok && error.empty()) std::abort();
  for (const qw::ScriptKey& k : keys) {
    if (!k.is_break && (k.key.empty() || k.key.size() > 2)) std::abort();
  }
  return 0;
}
