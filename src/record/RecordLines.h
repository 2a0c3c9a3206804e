// Where the learning record's lines are kept: a file for the native program
// (RecordFile), the browser's storage for the web page. The RecordWriter
// makes each line and hands it on whole; whatever keeps it keeps it whole or
// not at all, and never stops the drill for a line it could not keep.
#pragma once

#include <optional>
#include <string>

namespace qw {

class RecordLines {
 public:
  virtual ~RecordLines() = default;

  // Keeps `line` (without its line end) after the lines kept before. Gives
  // whether it was kept whole.
  virtual bool Append(const std::string& line) = 0;

  // The lines that could not be kept, as one message; nothing when every
  // line was kept.
  virtual std::optional<std::string> Failure() const = 0;

  // Where the record is kept, for messages: the file's path.
  virtual const std::string& path() const = 0;
};

}  // namespace qw
