#include "record/RecordFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace qw {
namespace {

// Whether the file open on `fd` (readable) ends inside a line.
bool EndsInsideLine(int fd, off_t size) {
  if (size <= 0) return false;
  char last = '\n';
  return pread(fd, &last, 1, size - 1) == 1 && last != '\n';
}

}  // namespace

std::unique_ptr<RecordFile> RecordFile::Open(const std::string& path, std::string& error) {
  // O_NONBLOCK: opening a FIFO must not wait for a reader; it is refused
  // below. Read access, when the file gives it, is only to look at its last
  // byte.
  constexpr int kFlags = O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC;
  bool readable = true;
  int fd = ::open(path.c_str(), O_RDWR | kFlags, 0644);
  if (fd < 0 && errno == EACCES) {
    readable = false;
    fd = ::open(path.c_str(), O_WRONLY | kFlags, 0644);
  }
  const std::string what = "cannot keep the learning record in " + path + ": ";
  if (fd < 0) {
    error = what + (errno == EISDIR ? "it is a directory" : std::strerror(errno));
    return nullptr;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const bool directory = S_ISDIR(st.st_mode);
    ::close(fd);
    error = what + (directory ? "it is a directory" : "it is not a regular file");
    return nullptr;
  }
  // Writes to a regular file do not block; the flag goes, so nothing later
  // can be surprised by it.
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  const bool needs_line_end = readable && EndsInsideLine(fd, st.st_size);
  return std::unique_ptr<RecordFile>(new RecordFile(fd, path, needs_line_end));
}

RecordFile::RecordFile(int fd, std::string path, bool needs_line_end)
    : fd_(fd), path_(std::move(path)), needs_line_end_(needs_line_end) {}

RecordFile::~RecordFile() { ::close(fd_); }

bool RecordFile::Append(const std::string& line) {
  std::string bytes;
  bytes.reserve(line.size() + 2);
  if (needs_line_end_) bytes += '\n';
  bytes += line;
  bytes += '\n';
  ssize_t written;
  do {
    written = ::write(fd_, bytes.data(), bytes.size());
  } while (written < 0 && errno == EINTR);
  if (written == static_cast<ssize_t>(bytes.size())) {
    needs_line_end_ = false;
    return true;
  }
  // Never the rest in a second write: another run may have appended in
  // between. A part written leaves a torn line, which the next line ends.
  const bool torn = written > 0;
  if (torn) needs_line_end_ = true;
  if (first_reason_.empty()) first_reason_ = torn ? "a line was cut short" : std::strerror(errno);
  ++lines_lost_;
  return false;
}

std::optional<std::string> RecordFile::Failure() const {
  if (lines_lost_ == 0) return std::nullopt;
  return "the learning record " + path_ + " is missing " + std::to_string(lines_lost_) +
         (lines_lost_ == 1 ? " line" : " lines") + " of this run (" + first_reason_ + ")";
}

}  // namespace qw
