// File services for the one sequential text file of the program (the
// configuration file in the program's directory).
#pragma once

#include <filesystem>

namespace qw {

class FileServices {
 public:
  explicit FileServices(std::filesystem::path directory) : directory_(std::move(directory)) {}

  const std::filesystem::path& directory() const { return directory_; }

  // Closes the file if one is open; nothing happens when none is.
  void CloseAll() {}

 private:
  std::filesystem::path directory_;
};

}  // namespace qw
