#include "platform/FileServices.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>
#include <vector>

#include "platform/Numbers.h"

namespace qw {
namespace {

constexpr char kEndOfText = 26;

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

[[noreturn]] void Fail(ErrorCode code) { throw ServiceError{code}; }
[[noreturn]] void FailErrno(int errno_value) { Fail(FileErrorCodeOf(errno_value)); }

int RetryOpen(const FileCalls& calls, const std::string& path, int flags, mode_t mode) {
  for (;;) {
    const int fd = calls.open(path.c_str(), flags, mode);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

// Makes the rename itself durable; a failure here leaves the new content in
// place, so it is not reported.
void SyncDirectory(const std::filesystem::path& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

ErrorCode FileErrorCodeOf(int errno_value, bool opening_for_input) {
  switch (errno_value) {
    case ENOENT: return opening_for_input ? ErrorCode::kFileNotFound : ErrorCode::kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS: return ErrorCode::kPermissionDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return ErrorCode::kDiskFull;
    case EIO: return ErrorCode::kDeviceIoError;
    case ENOTDIR: return ErrorCode::kPathNotFound;
    default: return ErrorCode::kPathFileAccessError;  // EISDIR, ELOOP, ENXIO and every other failure
  }
}

FileCalls FileCalls::System() {
  FileCalls c;
  c.open = [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); };
  c.read = [](int fd, void* buffer, std::size_t size) { return ::read(fd, buffer, size); };
  c.write = [](int fd, const void* buffer, std::size_t size) { return ::write(fd, buffer, size); };
  c.fsync = [](int fd) { return ::fsync(fd); };
  c.rename = [](const char* from, const char* to) { return ::rename(from, to); };
  return c;
}

FileServices::FileServices(std::filesystem::path directory)
    : directory_(std::move(directory)), calls_(FileCalls::System()) {}

FileServices::~FileServices() {
  // A destructor must not throw; what is still open is given up quietly (only
  // an allocation could fail here).
  try {
    CloseAll();
  } catch (...) {}
}

std::filesystem::path FileServices::PathOf(const std::string& name) const { return directory_ / name; }

std::optional<std::string> FileServices::FindName(std::string_view name) const {
  DIR* dir = ::opendir(directory_.c_str());
  if (dir == nullptr) Fail(errno == ENOENT ? ErrorCode::kPathNotFound : FileErrorCodeOf(errno));
  std::optional<std::string> found;
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view entry_name(entry->d_name);
    if (SameIgnoringCase(entry_name, name) && (!found || entry_name < *found)) found = std::string(entry_name);
  }
  const int read_errno = errno;
  ::closedir(dir);
  if (read_errno != 0) FailErrno(read_errno);
  return found;
}

// --- reading ---

void FileServices::OpenForInput(std::string_view name) {
  CloseAll();
  const std::optional<std::string> found = FindName(name);
  if (!found) Fail(ErrorCode::kFileNotFound);
  const std::string path = PathOf(*found).string();
  // Look before opening: opening a device can have effects of its own, and a
  // FIFO has no end to read to. A link is followed for reading only.
  struct stat before {};
  if (::stat(path.c_str(), &before) != 0) Fail(FileErrorCodeOf(errno, true));
  if (!S_ISREG(before.st_mode)) Fail(ErrorCode::kPathFileAccessError);
  const int fd = RetryOpen(calls_, path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
  if (fd < 0) Fail(FileErrorCodeOf(errno, true));
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_ino != before.st_ino ||
      opened.st_dev != before.st_dev) {
    ::close(fd);
    Fail(ErrorCode::kPathFileAccessError);
  }
  fd_ = fd;
  mode_ = Mode::kInput;
  buffer_pos_ = buffer_end_ = 0;
  eof_ = false;
}

bool FileServices::Fill() {
  if (eof_) return false;
  for (;;) {
    const ssize_t n = calls_.read(fd_, buffer_, sizeof buffer_);
    if (n > 0) {
      buffer_pos_ = 0;
      buffer_end_ = static_cast<std::size_t>(n);
      return true;
    }
    if (n == 0) {
      eof_ = true;
      return false;
    }
    if (errno != EINTR) FailErrno(errno == EAGAIN ? EIO : errno);
  }
}

int FileServices::Peek() {
  if (mode_ != Mode::kInput) Fail(ErrorCode::kPathFileAccessError);
  if (buffer_pos_ == buffer_end_ && !Fill()) return -1;
  return static_cast<unsigned char>(buffer_[buffer_pos_]);
}

void FileServices::Drop() { ++buffer_pos_; }

bool FileServices::AtEnd() {
  const int c = Peek();
  return c < 0 || c == kEndOfText;
}

std::string FileServices::ReadItem() {
  std::size_t blanks = 0;
  for (;;) {
    if (AtEnd()) Fail(ErrorCode::kInputPastEnd);
    if (Peek() != ' ') break;
    Drop();
    if (++blanks > kMaxLeadingBlanks) Fail(ErrorCode::kPathFileAccessError);
  }
  std::string item;
  while (item.size() < kMaxItemBytes && !AtEnd()) {
    const int c = Peek();
    if (c == ' ' || c == ',' || c == '\r' || c == '\n') break;
    item.push_back(static_cast<char>(c));
    Drop();
  }
  return item;
}

// --- writing ---

void FileServices::BeginOutput(const std::string& target) {
  // A name of our own in the same directory, so the rename stays on one file
  // system; O_EXCL never reuses a file that is there already.
  int fd = -1;
  std::string temp;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".new-%ld-%u", static_cast<long>(::getpid()), temp_serial_++);
    temp = "." + target + suffix;
    // Mode 0666 lets the umask decide, as for any new file.
    fd = RetryOpen(calls_, PathOf(temp).string(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) FailErrno(errno);
  }
  if (fd < 0) FailErrno(EEXIST);
  // A file that is being replaced keeps its permissions.
  struct stat old {};
  if (::lstat(PathOf(target).c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(fd, old.st_mode & 07777);
  fd_ = fd;
  temp_name_ = temp;
  target_name_ = target;
  mode_ = Mode::kOutput;
}

void FileServices::OpenForOutput(std::string_view name) {
  CloseAll();
  const std::optional<std::string> found = FindName(name);
  BeginOutput(found ? *found : std::string(name));
}

void FileServices::OpenForAppend(std::string_view name) {
  CloseAll();
  const std::optional<std::string> found = FindName(name);
  const std::string target = found ? *found : std::string(name);
  int old_fd = -1;
  if (found) {
    const std::string path = PathOf(*found).string();
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
      if (!S_ISREG(st.st_mode)) Fail(ErrorCode::kPathFileAccessError);
      old_fd = RetryOpen(calls_, path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
      if (old_fd < 0) FailErrno(errno);
    } else if (errno != ENOENT) {
      FailErrno(errno);
    }  // a link to nothing: the new file replaces the link
  }
  struct CloseOld {
    int fd;
    ~CloseOld() {
      if (fd >= 0) ::close(fd);
    }
  } close_old{old_fd};
  BeginOutput(target);
  if (old_fd < 0) return;
  // The old content goes first, copied piece by piece.
  std::vector<char> chunk(64 * 1024);
  try {
    for (;;) {
      const ssize_t n = calls_.read(old_fd, chunk.data(), chunk.size());
      if (n == 0) break;
      if (n < 0) {
        if (errno == EINTR) continue;
        FailErrno(errno);
      }
      WriteAll(chunk.data(), static_cast<std::size_t>(n));
    }
  } catch (const ServiceError&) {
    DiscardOutput();
    throw;
  }
}

void FileServices::WriteAll(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = calls_.write(fd_, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      FailErrno(errno);
    }
    if (n == 0) Fail(ErrorCode::kDiskFull);
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

void FileServices::WriteNumberLine(float x) {
  if (mode_ != Mode::kOutput) Fail(ErrorCode::kPathFileAccessError);
  const std::string line = NumberText(x) + " \r\n";
  WriteAll(line.data(), line.size());
}

// --- closing ---

void FileServices::DiscardOutput() {
  if (fd_ >= 0) ::close(fd_);
  ::unlink(PathOf(temp_name_).c_str());
  fd_ = -1;
  mode_ = Mode::kClosed;
  temp_name_.clear();
  target_name_.clear();
}

void FileServices::Close() {
  if (mode_ == Mode::kInput) {
    ::close(fd_);
    fd_ = -1;
    mode_ = Mode::kClosed;
    return;
  }
  if (mode_ != Mode::kOutput) return;
  try {
    if (calls_.fsync(fd_) != 0) FailErrno(errno);
    const int fd = fd_;
    fd_ = -1;
    // A failing close reports a write that did not reach the disk.
    if (::close(fd) != 0 && errno != EINTR) FailErrno(errno);
    if (calls_.rename(PathOf(temp_name_).c_str(), PathOf(target_name_).c_str()) != 0) FailErrno(errno);
  } catch (const ServiceError&) {
    DiscardOutput();
    throw;
  }
  mode_ = Mode::kClosed;
  temp_name_.clear();
  target_name_.clear();
  SyncDirectory(directory_);
}

void FileServices::CloseAll() {
  if (mode_ == Mode::kOutput) {
    DiscardOutput();
  } else if (mode_ == Mode::kInput) {
    Close();
  }
}

}  // namespace qw
