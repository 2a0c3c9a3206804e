// Fuzz target: the key script reader of headless runs, on any bytes. The
// script read from a file in small blocks must give the same keys and the
// same fault as the script parsed whole in memory.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "presenters/headless/KeyScript.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte chooses the block size; the rest is the script.
  const std::size_t block = 1 + data[0] % 16;
  const std::string_view script(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<qw::ScriptKey> keys;
  std::string error;
  const bool ok = qw::ParseKeyScript(script, keys, error);
  if (!ok && error.empty()) std::abort();

  const int fd = memfd_create("key-script", MFD_CLOEXEC);
  if (fd < 0) return 0;
  if (write(fd, script.data(), script.size()) != static_cast<ssize_t>(script.size())) std::abort();
  std::string open_error;
  auto reader = qw::KeyScriptReader::Open("/proc/self/fd/" + std::to_string(fd), open_error, block);
  close(fd);
  if (!reader) std::abort();
  std::string check_error;
  if (reader->CheckAll(check_error) != ok || check_error != error) std::abort();
  if (!ok) return 0;
  std::vector<qw::ScriptKey> streamed;
  qw::ScriptKey key;
  while (reader->Next(key)) streamed.push_back(key);
  if (!reader->error().empty() || streamed != keys) std::abort();
  return 0;
}
