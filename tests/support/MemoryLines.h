// The learning record's lines kept in memory, in the order the writer hands
// them on: for tests and the fuzz target, which read back what the writer
// made without a file.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "record/RecordLines.h"

namespace qw::test {

class MemoryLines final : public RecordLines {
 public:
  explicit MemoryLines(std::vector<std::string>& lines) : lines_(lines) {}
  bool Append(const std::string& line) override {
    lines_.push_back(line);
    return true;
  }
  std::optional<std::string> Failure() const override { return std::nullopt; }
  const std::string& path() const override { return path_; }

 private:
  std::vector<std::string>& lines_;
  std::string path_ = "memory";
};

}  // namespace qw::test
