// The record line held in a statement, read back from a statement as the
// Learning Record Store gives it (LrsReader, and the tests of the mapping).
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace qw {

// The record line a statement holds.
struct HeldLine {
  std::string text;      // the line's JSON text, its fields in their order
  std::string run;       // its "run" field
  long number = 0;       // its number within the run, from 1
  bool run_end = false;  // the run's last line ("terminated")
};

// False for a statement that holds no record line: another tool's, or a
// run's start.
bool LineOfStatement(const nlohmann::ordered_json& statement, HeldLine& held);

}  // namespace qw
