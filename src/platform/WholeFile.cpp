#include "platform/WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace qw {
namespace {

// Tries for a name of this writer that no file has yet (O_EXCL), and for a
// name to link the unnamed file in under.
constexpr int kNameAttempts = 100;

int RetryOpen(const FileCalls& calls, const std::string& path, int flags, mode_t mode) {
  for (;;) {
    const int fd = calls.open(path.c_str(), flags, mode);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

void SyncDirectory(const std::filesystem::path& directory) {
  const int fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

const FileCalls& SystemCalls() {
  static const FileCalls calls = FileCalls::System();
  return calls;
}

}  // namespace

FileCalls FileCalls::System() {
  FileCalls c;
  c.open = [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); };
  c.read = [](int fd, void* buffer, std::size_t size) { return ::read(fd, buffer, size); };
  c.write = [](int fd, const void* buffer, std::size_t size) { return ::write(fd, buffer, size); };
  c.fsync = [](int fd) { return ::fsync(fd); };
  c.rename = [](const char* from, const char* to) { return ::rename(from, to); };
  c.link = [](const char* from, const char* to) { return ::linkat(AT_FDCWD, from, AT_FDCWD, to, AT_SYMLINK_FOLLOW); };
  c.opendir = [](const char* path) { return ::opendir(path); };
  return c;
}

std::string NewFileName(std::string_view target, unsigned serial) {
  char suffix[48];
  std::snprintf(suffix, sizeof suffix, ".new-%ld-%u", static_cast<long>(::getpid()), serial);
  std::string name = ".";
  name += target;
  name += suffix;
  return name;
}

WholeFile::WholeFile() : calls_(SystemCalls()) {}

bool WholeFile::Fail(int error_number) {
  error_ = error_number;
  return false;
}

bool WholeFile::Begin(const std::filesystem::path& directory, const std::string& name,
                      const WholeFileOptions& options) {
  Discard();
  options_ = options;
  directory_ = directory;
  target_ = name;
  finished_ = false;
  // The new file goes in the same directory, so the rename stays on one file
  // system. Unnamed only where /proc can name it later; mode 0666 lets the
  // umask decide, as for any new file.
  int fd = -1;
  if (options.unnamed && ::access("/proc/self/fd", X_OK) == 0)
    fd = RetryOpen(calls_, directory_.empty() ? "." : directory_.string(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  // Otherwise a name of this writer, which O_EXCL never shares with a file
  // that is there already (nor with a link planted under it).
  std::string temp;
  for (int attempt = 0; attempt < kNameAttempts && fd < 0; ++attempt) {
    temp = NewFileName(target_, serial_++);
    fd = RetryOpen(calls_, (directory_ / temp).string(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return Fail(errno);
  }
  if (fd < 0) return Fail(EEXIST);
  if (options.keep_mode) {
    struct stat old {};
    if (::lstat((directory_ / target_).c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(fd, old.st_mode & 07777);
  }
  fd_ = fd;
  temp_ = temp;
  return true;
}

bool WholeFile::Write(std::string_view bytes) {
  if (fd_ < 0 || finished_) return Fail(EBADF);
  while (!bytes.empty()) {
    const ssize_t n = calls_.write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(errno);
    }
    if (n == 0) return Fail(ENOSPC);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool WholeFile::LinkUnnamed() {
  const std::string open_file = "/proc/self/fd/" + std::to_string(fd_);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string name = NewFileName(target_, serial_++);
    if (calls_.link(open_file.c_str(), (directory_ / name).c_str()) == 0) {
      temp_ = name;
      return true;
    }
    if (errno != EEXIST) return Fail(errno);
  }
  return Fail(EEXIST);
}

bool WholeFile::Finish() {
  if (fd_ < 0 || finished_) return Fail(EBADF);
  if (options_.sync_file && calls_.fsync(fd_) != 0) return Fail(errno);
  // The name comes only now that the content is whole, and the rename
  // follows, so the replacement stays a single step.
  if (temp_.empty() && !LinkUnnamed()) return false;
  const int fd = fd_;
  fd_ = -1;
  // A failing close reports a write that did not reach the disk.
  if (::close(fd) != 0 && errno != EINTR) return Fail(errno);
  finished_ = true;
  return true;
}

bool WholeFile::Place() {
  if (!finished_) return Fail(EBADF);
  if (calls_.rename((directory_ / temp_).c_str(), (directory_ / target_).c_str()) != 0) return Fail(errno);
  temp_.clear();
  finished_ = false;
  if (options_.sync_directory) SyncDirectory(directory_);
  return true;
}

void WholeFile::Discard() {
  if (fd_ >= 0) ::close(fd_);
  if (!temp_.empty()) ::unlink((directory_ / temp_).c_str());
  fd_ = -1;
  temp_.clear();
  finished_ = false;
}

}  // namespace qw
