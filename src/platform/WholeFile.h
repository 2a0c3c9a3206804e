// One way to write a file whole: the new content goes to a new file in the
// directory of the name it will take, and only when it is complete is it
// renamed over that name. Whatever stops the write half way (a full disk, a
// failing flush, a kill) leaves the old file as it was, and a reader never
// sees half a file. A symbolic link planted under the name is replaced by
// the rename, never written through, and the new file is made with O_EXCL,
// so it is never a file that was there before.
//
// The new file has no name until it is complete where the file system
// allows it (O_TMPFILE, linked in through /proc just before the rename), so
// a kill leaves nothing behind; elsewhere, or when asked, it is named
// ".NAME.new-PID-N" from the start.
//
// The configuration file's services (FileServices), the headless snapshots
// and the report's --output write through it; each maps a failure (the
// errno of the step that failed) to its own errors.
#pragma once

#include <dirent.h>
#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace qw {

// The system calls the file services and the whole-file writes make. Tests
// replace some of them to make a step fail where a real file system would (a
// full disk halfway through a write, a file that cannot be read, a read-only
// directory), since the tests run with privileges that ignore permission
// bits. Each returns as the POSIX call does (-1 and errno on failure).
struct FileCalls {
  std::function<int(const char* path, int flags, mode_t mode)> open;
  std::function<ssize_t(int fd, void* buffer, std::size_t size)> read;
  std::function<ssize_t(int fd, const void* buffer, std::size_t size)> write;
  std::function<int(int fd)> fsync;
  std::function<int(const char* from, const char* to)> rename;
  // Gives the open file behind `from` (a /proc/self/fd path) the name `to`,
  // as linkat with AT_SYMLINK_FOLLOW does.
  std::function<int(const char* from, const char* to)> link;
  std::function<DIR*(const char* path)> opendir;

  // The real calls.
  static FileCalls System();
};

struct WholeFileOptions {
  // Unnamed until complete where the file system allows it; false: named
  // from the start.
  bool unnamed = true;
  // The content is flushed to the disk before the new file takes its name.
  bool sync_file = false;
  // The directory is flushed after the rename, so that the rename itself
  // lasts (a failure there is not one of the write's: the content is in
  // place).
  bool sync_directory = false;
  // A regular file that is replaced gives the new one its permissions;
  // otherwise the new file is made with 0666 less the umask.
  bool keep_mode = false;
};

// The name of a named new file that will replace `target`: ".NAME.new-PID-N".
std::string NewFileName(std::string_view target, unsigned serial);

// One whole-file write at a time: Begin, Write..., then Commit (or Finish
// and, later, Place, to put several files in place only once all are
// complete). A write that is not committed is discarded when the next one
// begins or the object goes, and leaves nothing behind.
class WholeFile {
 public:
  // The system's calls.
  WholeFile();
  // `calls` are used as they are when each call is made, and must outlive
  // this object.
  explicit WholeFile(const FileCalls& calls) : calls_(calls) {}
  ~WholeFile() { Discard(); }
  WholeFile(const WholeFile&) = delete;
  WholeFile& operator=(const WholeFile&) = delete;

  // Starts the new file that will replace `directory`/`name` (created when
  // there is none).
  bool Begin(const std::filesystem::path& directory, const std::string& name, const WholeFileOptions& options = {});
  // Adds `bytes` to the new file.
  bool Write(std::string_view bytes);
  // The content is complete: flushed when asked, named, closed.
  bool Finish();
  // The finished file takes its name.
  bool Place();
  bool Commit() { return Finish() && Place(); }
  // Gives up the new file, named or not; nothing when there is none.
  void Discard();

  // The errno of the step that failed, after any of the above gave false.
  int error() const { return error_; }

 private:
  bool Fail(int error_number);
  // Gives the unnamed new file a name, just before the rename.
  bool LinkUnnamed();

  const FileCalls& calls_;
  WholeFileOptions options_;
  std::filesystem::path directory_;
  std::string target_;
  std::string temp_;  // the new file's name, empty while it is unnamed
  int fd_ = -1;
  bool finished_ = false;
  unsigned serial_ = 0;  // tells apart the named new files of one writer
  int error_ = 0;
};

}  // namespace qw
