/*
 * Reads files in binary mode, so line ends arrive unchanged; ReadWholeFile gives the same "" for
 * an empty file and an unopened one.
 */
#include "support/Files.h"

#include <fstream>
#include <sstream>

namespace qw::test {

std::optional<std::string> TryReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string ReadWholeFile(const std::filesystem::path& path) { return TryReadWholeFile(path).value_or(""); }

}  // namespace qw::test
