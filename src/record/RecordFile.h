// The file of the learning record: lines appended to a regular file, each
// with one write(2) on a descriptor opened for appending, so that a kill, a
// crash or a full disk never damages a line already written, and two runs
// appending to one file at once never mix their lines. The file is never
// truncated or rewritten; a link is appended through, as a log is.
//
// A write that fails does not stop the run: the failure is kept and told
// once, at the end (Failure). The RecordWriter owns one.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "record/RecordLines.h"

namespace qw {

class RecordFile final : public RecordLines {
 public:
  // Opens `path` for appending (creating it), or gives nothing and a one-line
  // reason in `error`: it cannot be opened, it is a directory, it is not a
  // regular file (a FIFO, a device). Never blocks, even on a FIFO.
  static std::unique_ptr<RecordFile> Open(const std::string& path, std::string& error);

  ~RecordFile() override;
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  // Appends `line` and a line end, in one write. Gives whether it was
  // written whole.
  bool Append(const std::string& line) override;

  // The lines that could not be written, as one message; nothing when every
  // line was written.
  std::optional<std::string> Failure() const override;

  const std::string& path() const override { return path_; }

 private:
  RecordFile(int fd, std::string path, bool needs_line_end);

  int fd_;
  std::string path_;
  // The file ends inside a line (a torn line from an earlier run, or one of
  // ours cut short): the next line starts with a line end, so that the torn
  // one stays a line of its own and ours is whole.
  bool needs_line_end_;
  int lines_lost_ = 0;
  std::string first_reason_;
};

}  // namespace qw
