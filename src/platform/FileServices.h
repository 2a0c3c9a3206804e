// File services for the one sequential text file of the program (the
// configuration file) in the program's directory: open for reading, writing
// or appending, test for the end of the data, read one number item, write one
// number line, close. Called by the configuration steps in src/config/;
// EndProgram calls CloseAll.
//
// Names are matched without regard to letter case, also where the file
// system tells case apart: when several names match, the one that comes
// first in byte order is used (the all-capitals spelling, when it is there,
// comes first), for reading, writing and appending alike, so they all reach
// the same file. A file that does not exist yet is created under the name
// given. In a directory that may be entered but not listed, the all-capitals
// and the all-small spellings are looked up directly, in that order.
//
// Writing and appending never touch the old file until the new content is
// complete: it is written whole (WholeFile), flushed to the disk, and then
// renamed over the old name, so a crash, a kill or a full disk leaves the old
// file as it was. The new file has no name until it is complete where the
// file system allows it; elsewhere it is named ".NAME.new-PID-N", and each
// write removes those of processes that are gone. A symbolic link under the
// name is replaced, not followed; the file replaced keeps its permissions.
//
// Reading refuses anything that is not a regular file before opening it, so
// a FIFO or a device never blocks or gets read, and reads the first item as
// a stream in a small fixed memory, whatever its length and the blanks
// before it.
//
// Failures are thrown as ServiceError; the caller gives them the location of
// its step.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Errors.h"
#include "platform/WholeFile.h"

namespace qw {

// The error code of a failed system call, by its errno. `opening_for_input`:
// a missing name is "file not found" only when a file is being looked for;
// elsewhere it means the directory went away.
ErrorCode FileErrorCodeOf(int errno_value, bool opening_for_input = false);

class FileServices {
 public:
  explicit FileServices(std::filesystem::path directory);
  ~FileServices();
  FileServices(const FileServices&) = delete;
  FileServices& operator=(const FileServices&) = delete;

  const std::filesystem::path& directory() const { return directory_; }

  // The name of the directory entry that `name` reaches, when there is one.
  std::optional<std::string> FindName(std::string_view name) const;

  // Opens the file for reading; ErrorCode::kFileNotFound when no name matches.
  void OpenForInput(std::string_view name);
  // Whether the data has ended: the end of the file, or a character 26.
  bool AtEnd();
  // The value (TextValue) of the first item: blanks before it skipped, ended
  // by a blank, a comma, a line end (CR or LF) or the end of the data. Only
  // what the value depends on is kept, and nothing is read past the number.
  // ErrorCode::kInputPastEnd when the data ends while blanks are skipped.
  double ReadNumberItem();

  // Opens the file for writing: its old content is replaced when the file is
  // closed.
  void OpenForOutput(std::string_view name);
  // Opens the file for appending: what is written goes after its old content.
  void OpenForAppend(std::string_view name);
  // Writes `x` as one line: the number print format, a blank, CR LF.
  void WriteNumberLine(float x);

  // Closes the file. A file open for writing or appending takes its new
  // content now; if that fails, the old file stays as it was.
  void Close();

  // Closes the file if one is open; nothing happens when none is. A write
  // that was not closed in order (an error ended the program) is dropped,
  // and the old file stays as it was.
  void CloseAll();

  bool is_open() const { return mode_ != Mode::kClosed; }

  // Tests only: replaces the system calls.
  FileCalls& calls() { return calls_; }

 private:
  enum class Mode { kClosed, kInput, kOutput };

  std::filesystem::path PathOf(const std::string& name) const;
  // The first of the all-capitals and all-small spellings of `name` that is
  // in the directory, for a directory that cannot be listed; `listing_errno`
  // is the refusal, raised when the names cannot be looked up either.
  std::optional<std::string> FindExactSpelling(std::string_view name, int listing_errno) const;
  // Removes the named new files of `target` that writers which are gone
  // left behind.
  void RemoveLeftNewFiles(const std::string& target) const;
  // Starts the new file that will replace `target`.
  void BeginOutput(const std::string& target);
  void WriteAll(std::string_view bytes);
  // Refills the read buffer; false at the end of the file.
  bool Fill();
  // The next byte of the file, or -1 at its end.
  int Peek();
  void Drop();
  // Gives up the new file of an output without renaming it.
  void DiscardOutput();

  std::filesystem::path directory_;
  FileCalls calls_;
  Mode mode_ = Mode::kClosed;
  int fd_ = -1;
  // Output: the new file that will replace the old.
  WholeFile output_{calls_};
  // Input: a small buffer, so only what the item needs is read.
  char buffer_[4096];
  std::size_t buffer_pos_ = 0;
  std::size_t buffer_end_ = 0;
  bool eof_ = false;
};

}  // namespace qw
