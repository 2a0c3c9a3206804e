#include "platform/WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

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

// The file system of /proc (PROC_SUPER_MAGIC), whose links to open files
// name a file this process already has, not a place a new file can take.
constexpr decltype(statfs::f_type) kProcFileSystem = 0x9fa0;

// The target of a new file as NewFileName names them (".NAME.new-PID-N"),
// and the process that made it.
bool ParseNewFileName(std::string_view entry, std::string_view& target, pid_t& pid) {
  constexpr std::string_view kMark = ".new-";
  const std::size_t mark = entry.rfind(kMark);
  if (entry.empty() || entry[0] != '.' || mark == std::string_view::npos || mark < 2) return false;
  std::string_view rest = entry.substr(mark + kMark.size());
  const std::size_t dash = rest.find('-');
  if (dash == std::string_view::npos) return false;
  auto number = [](std::string_view digits) {
    if (digits.empty() || digits.size() > 10) return false;
    for (const char c : digits) {
      if (c < '0' || c > '9') return false;
    }
    return true;
  };
  if (!number(rest.substr(0, dash)) || !number(rest.substr(dash + 1))) return false;
  const long long value = std::strtoll(std::string(rest.substr(0, dash)).c_str(), nullptr, 10);
  if (value <= 0 || value > std::numeric_limits<pid_t>::max()) return false;
  target = entry.substr(1, mark - 1);
  pid = static_cast<pid_t>(value);
  return true;
}

}  // namespace

bool WritesIntoStream(const std::filesystem::path& target) {
  // Each link on the way is looked at before it is followed: /proc's links
  // to open files lead to what the file is (a pipe, a terminal), not to a
  // name. Past the most links a path may take, the open fails anyway.
  std::filesystem::path at = target;
  for (int links = 0; links < 40; ++links) {
    struct stat st {};
    if (::lstat(at.c_str(), &st) != 0) return false;  // nothing there: a new file
    if (!S_ISLNK(st.st_mode)) return !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
    const std::filesystem::path folder = at.parent_path().empty() ? std::filesystem::path(".") : at.parent_path();
    struct statfs fs {};
    if (::statfs(folder.c_str(), &fs) == 0 && fs.f_type == kProcFileSystem) return true;
    std::error_code error;
    const std::filesystem::path to = std::filesystem::read_symlink(at, error);
    if (error) return false;
    at = to.is_absolute() ? to : folder / to;
  }
  return false;
}

void RemoveLeftNewFiles(const std::filesystem::path& directory,
                        const std::function<bool(std::string_view target)>& of_target) {
  const std::filesystem::path folder = directory.empty() ? std::filesystem::path(".") : directory;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;  // none can be found
  std::vector<std::string> left;
  while (const dirent* entry = ::readdir(dir)) {
    std::string_view target;
    pid_t pid = 0;
    if (!ParseNewFileName(entry->d_name, target, pid) || !of_target(target)) continue;
    // Only a process that is gone can no longer rename its file into place
    // (EPERM: it is there, under another user).
    if (::kill(pid, 0) != 0 && errno == ESRCH) left.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  for (const std::string& name : left) {
    struct stat st {};
    if (::lstat((folder / name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink((folder / name).c_str());
  }
}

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
  stream_ = false;
  if (options.into_streams && WritesIntoStream(directory_ / target_)) {
    // Appending, so that an open file named through /proc that is a
    // regular file (standard output sent to a log) keeps what it holds.
    const int fd = RetryOpen(calls_, (directory_ / target_).string(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC, 0);
    if (fd < 0) return Fail(errno);
    fd_ = fd;
    stream_ = true;
    return true;
  }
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
  if (!stream_ && options_.sync_file && calls_.fsync(fd_) != 0) return Fail(errno);
  finished_ = true;
  // An unnamed file stays open until Place names it: nothing else reaches it.
  if (!stream_ && temp_.empty()) return true;
  const int fd = fd_;
  fd_ = -1;
  // A failing close reports a write that did not reach the disk (a stream's
  // bytes have gone on).
  if (::close(fd) != 0 && errno != EINTR) {
    finished_ = false;
    return Fail(errno);
  }
  return true;
}

bool WholeFile::Place() {
  if (!finished_) return Fail(EBADF);
  if (stream_) {
    finished_ = false;
    return true;
  }
  if (fd_ >= 0) {
    // Unnamed: linked in under the name itself when nothing has it, so that
    // no other name ever shows; otherwise under a name of its own first,
    // renamed over the name next. The file systems that have unnamed files
    // are local ones, whose close does not fail.
    const std::string open_file = "/proc/self/fd/" + std::to_string(fd_);
    const bool placed = calls_.link(open_file.c_str(), (directory_ / target_).c_str()) == 0;
    if (!placed) {
      if (errno != EEXIST) return Fail(errno);
      if (!LinkUnnamed()) return false;
    }
    ::close(fd_);
    fd_ = -1;
    if (placed) {
      finished_ = false;
      if (options_.sync_directory) SyncDirectory(directory_);
      return true;
    }
  }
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
