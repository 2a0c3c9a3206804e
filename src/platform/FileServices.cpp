/*
 * Keeps at most one file open, and mode_ says which calls are allowed on it. Opening gives up
 * whatever was open, resolves the name with FindName, and sets mode_ only once the new file is
 * ready, so a failed open leaves the object closed. Input bytes pass from Fill into buffer_ and
 * are looked at with Peek and consumed with Drop. Output collects in output_ and replaces the
 * target only when Close commits it. Failed system calls leave as a ServiceError, translated from
 * errno by FileErrorCodeOf.
 */
#include "platform/FileServices.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "platform/Numbers.h"

namespace qw {
namespace {

// AtEnd stops at this byte without dropping it, so every later AtEnd gives the same answer and the
// bytes after it are never read.
constexpr char kEndOfText = 26;

// Folds only the ASCII letters, whatever the locale; all other bytes must be equal.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Shifts the 26 letters that start at `from` to those that start at `to`: with 'a' and 'A', "ab1"
// becomes "AB1", since 'b' - 'a' + 'A' is 'B' and '1' lies outside the range.
std::string Spelled(std::string_view name, char from, char to) {
  std::string out(name);
  for (char& c : out) {
    if (c >= from && c < from + 26) c = static_cast<char>(c - from + to);
  }
  return out;
}

[[noreturn]] void Fail(ErrorCode code) { throw ServiceError{code}; }
[[noreturn]] void FailErrno(int errno_value) { Fail(FileErrorCodeOf(errno_value)); }

// Only an interrupted open is repeated. On any other failure errno is still that of the open, for
// the caller to translate.
int RetryOpen(const FileCalls& calls, const std::string& path, int flags, mode_t mode) {
  for (;;) {
    const int fd = calls.open(path.c_str(), flags, mode);
    if (fd >= 0 || errno != EINTR) return fd;
  }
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
  DIR* dir = calls_.opendir(directory_.c_str());
  if (dir == nullptr) {
    const int listing_errno = errno;
    // A directory that may be entered but not listed still reaches a name
    // that is known exactly.
    if (listing_errno == EACCES || listing_errno == EPERM) return FindExactSpelling(name, listing_errno);
    Fail(listing_errno == ENOENT ? ErrorCode::kPathNotFound : FileErrorCodeOf(listing_errno));
  }
  std::optional<std::string> found;
  // readdir returns null both at the end and on an error; only errno, cleared beforehand, tells
  // them apart.
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view entry_name(entry->d_name);
    // Keeping the smallest match makes the choice independent of the listing order. The name is
    // copied because the entry's memory may be reused by the next readdir.
    if (SameIgnoringCase(entry_name, name) && (!found || entry_name < *found)) found = std::string(entry_name);
  }
  // Saved first, as closedir may change errno.
  const int read_errno = errno;
  ::closedir(dir);
  if (read_errno != 0) FailErrno(read_errno);
  return found;
}

std::optional<std::string> FileServices::FindExactSpelling(std::string_view name, int listing_errno) const {
  // In byte order, as a listing would choose.
  for (const std::string& spelling : {Spelled(name, 'a', 'A'), Spelled(name, 'A', 'a')}) {
    struct stat st {};
    // lstat also finds a link to nothing, just as a listing would show it.
    if (::lstat(PathOf(spelling).c_str(), &st) == 0) return spelling;
    if (errno != ENOENT) FailErrno(listing_errno);
  }
  return std::nullopt;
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
  // stat follows links, so a link to nothing is reported as file not found.
  if (::stat(path.c_str(), &before) != 0) Fail(FileErrorCodeOf(errno, true));
  if (!S_ISREG(before.st_mode)) Fail(ErrorCode::kPathFileAccessError);
  // O_NONBLOCK keeps the open from hanging should a FIFO have taken the name since the stat.
  const int fd = RetryOpen(calls_, path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
  if (fd < 0) Fail(FileErrorCodeOf(errno, true));
  struct stat opened {};
  // The name may have been given to another file between the two calls; device and inode must both
  // agree.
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

// Overwrites the buffer, so it may run only when every byte in it has been consumed.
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
    // EAGAIN, possible because of O_NONBLOCK, is raised as a device I/O error instead of falling
    // to the default code.
    if (errno != EINTR) FailErrno(errno == EAGAIN ? EIO : errno);
  }
}

int FileServices::Peek() {
  if (mode_ != Mode::kInput) Fail(ErrorCode::kPathFileAccessError);
  if (buffer_pos_ == buffer_end_ && !Fill()) return -1;
  // The cast keeps byte 255 apart from the -1 that means the end.
  return static_cast<unsigned char>(buffer_[buffer_pos_]);
}

// Valid only after Peek has returned a byte; otherwise the position would pass buffer_end_.
void FileServices::Drop() { ++buffer_pos_; }

bool FileServices::AtEnd() {
  const int c = Peek();
  return c < 0 || c == kEndOfText;
}

// With "  12,5" the two blanks are dropped, '1' and '2' are taken, and the comma ends the item but
// stays unread, so another call would start at that comma.
double FileServices::ReadNumberItem() {
  // However many blanks come first, none is kept.
  for (;;) {
    if (AtEnd()) Fail(ErrorCode::kInputPastEnd);
    if (Peek() != ' ') break;
    Drop();
  }
  NumberReader number;
  while (!AtEnd()) {
    const int c = Peek();
    if (c == ' ' || c == ',' || c == '\r' || c == '\n') break;
    // Once the number has ended, the rest of the item cannot change its
    // value.
    if (!number.Take(static_cast<char>(c))) break;
    Drop();
  }
  return number.value();
}

// --- writing ---

void FileServices::RemoveLeftNewFiles(const std::string& target) const {
  qw::RemoveLeftNewFiles(directory_, [&target](std::string_view of) { return SameIgnoringCase(of, target); });
}

void FileServices::BeginOutput(const std::string& target) {
  RemoveLeftNewFiles(target);
  WholeFileOptions options;
  options.sync_file = true;
  options.sync_directory = true;
  options.keep_mode = true;
  if (!output_.Begin(directory_, target, options)) FailErrno(output_.error());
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
      // Opened before the new file is begun, so an old file that cannot be read ends the call with
      // nothing started.
      old_fd = RetryOpen(calls_, path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
      if (old_fd < 0) FailErrno(errno);
    } else if (errno != ENOENT) {
      FailErrno(errno);
    }  // a link to nothing: the new file replaces the link
  }
  // Closes the old file on every way out, also when BeginOutput or the copying throws.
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
      WriteAll(std::string_view(chunk.data(), static_cast<std::size_t>(n)));
    }
  } catch (const ServiceError&) {
    // Without this the mode would stay kOutput, with only part of the old content in the new file,
    // for a later Close to try to commit.
    DiscardOutput();
    throw;
  }
}

void FileServices::WriteAll(std::string_view bytes) {
  if (!output_.Write(bytes)) FailErrno(output_.error());
}

void FileServices::WriteNumberLine(float x) {
  if (mode_ != Mode::kOutput) Fail(ErrorCode::kPathFileAccessError);
  // The blank after the number is where ReadNumberItem stops when the line is read back.
  WriteAll(NumberText(x) + " \r\n");
}

// --- closing ---

void FileServices::DiscardOutput() {
  output_.Discard();
  mode_ = Mode::kClosed;
}

void FileServices::Close() {
  if (mode_ == Mode::kInput) {
    ::close(fd_);
    fd_ = -1;
    mode_ = Mode::kClosed;
    return;
  }
  if (mode_ != Mode::kOutput) return;
  if (!output_.Commit()) {
    // Taken before the discard, so that the error raised is that of the commit.
    const int error_number = output_.error();
    DiscardOutput();
    FailErrno(error_number);
  }
  mode_ = Mode::kClosed;
}

// Unlike Close, this never commits: output still pending when another file is opened, or at
// destruction, is lost unless Close came first.
void FileServices::CloseAll() {
  if (mode_ == Mode::kOutput) {
    DiscardOutput();
  } else if (mode_ == Mode::kInput) {
    Close();
  }
}

}  // namespace qw
