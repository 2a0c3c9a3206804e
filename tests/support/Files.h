// Test support: reading a whole file into a string, for the tests that
// compare files, snapshots and captured output byte for byte.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace qw::test {

// Every byte of the file at `path`; nothing when it cannot be opened.
std::optional<std::string> TryReadWholeFile(const std::filesystem::path& path);

// The same, with "" for a file that cannot be opened.
std::string ReadWholeFile(const std::filesystem::path& path);

}  // namespace qw::test
