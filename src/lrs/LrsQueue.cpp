#include "lrs/LrsQueue.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string_view>
#include <utility>

namespace qw {
namespace {

// The mark: the offset sent to and the queue file's inode, in a fixed width
// so that it is always written whole over the last one.
constexpr std::size_t kMarkBytes = 42;

// How much of the queue is read at a time.
constexpr std::size_t kReadBytes = 1 << 20;

// Holds a flock on `fd` for its life.
class FileLock {
 public:
  FileLock(int fd, int operation) : fd_(fd) {
    int result;
    do {
      result = flock(fd_, operation);
    } while (result != 0 && errno == EINTR);
    held_ = result == 0;
  }
  ~FileLock() {
    if (held_) flock(fd_, LOCK_UN);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool held() const { return held_; }

 private:
  int fd_;
  bool held_;
};

bool WriteWhole(int fd, const std::string& bytes) {
  ssize_t written;
  do {
    written = ::write(fd, bytes.data(), bytes.size());
  } while (written < 0 && errno == EINTR);
  return written == static_cast<ssize_t>(bytes.size());
}

ssize_t ReadAt(int fd, char* into, std::size_t size, std::uint64_t offset) {
  ssize_t got;
  do {
    got = ::pread(fd, into, size, static_cast<off_t>(offset));
  } while (got < 0 && errno == EINTR);
  return got;
}

// Opens one of the queue's files, a regular file, for this user only.
int OpenFile(const std::string& path, int flags, std::string& error) {
  const int fd = ::open(path.c_str(), flags | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0600);
  const std::string what = "cannot keep the statements for the Learning Record Store in " + path + ": ";
  if (fd < 0) {
    error = what + (errno == EISDIR ? "it is a directory" : std::strerror(errno));
    return -1;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    error = what + "it is not a regular file";
    return -1;
  }
  const int now = fcntl(fd, F_GETFL);
  if (now >= 0) fcntl(fd, F_SETFL, now & ~O_NONBLOCK);
  return fd;
}

// Makes `folder` and the folders above it that are missing, for this user
// only.
bool MakeFolders(const std::string& folder, std::string& error) {
  std::string path;
  std::size_t start = 0;
  while (start < folder.size()) {
    const std::size_t slash = folder.find('/', start + 1);
    path = folder.substr(0, slash);
    start = slash == std::string::npos ? folder.size() : slash;
    if (path.empty() || ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) continue;
    error = "cannot make the folder " + path + " for the Learning Record Store's queue: " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    error = "cannot keep the Learning Record Store's queue in " + folder + ": not a folder";
    return false;
  }
  return true;
}

std::string Folder(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

QueueFiles QueueBeside(const std::string& record_file) {
  return {record_file + ".lrs-queue", record_file + ".lrs-sent", record_file + ".lrs-rejects"};
}

bool QueueInStateFolder(QueueFiles& files, std::string& error) {
  std::string folder;
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') {
    folder = state;
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
      const passwd* pw = getpwuid(geteuid());
      home = pw != nullptr ? pw->pw_dir : nullptr;
    }
    if (home == nullptr || home[0] != '/') {
      error = "no home folder to keep the Learning Record Store's queue in (give --record=FILE to keep it beside FILE)";
      return false;
    }
    folder = std::string(home) + "/.local/state";
  }
  folder += "/qwizard/";
  files = {folder + "lrs-queue", folder + "lrs-sent", folder + "lrs-rejects"};
  return true;
}

std::unique_ptr<LrsQueue> LrsQueue::Open(const QueueFiles& files, std::string& error) {
  const std::string folder = Folder(files.queue);
  if (!folder.empty() && !MakeFolders(folder, error)) return nullptr;
  const int append_fd = OpenFile(files.queue, O_RDWR | O_APPEND, error);
  if (append_fd < 0) return nullptr;
  const int read_fd = OpenFile(files.queue, O_RDWR, error);
  if (read_fd < 0) {
    ::close(append_fd);
    return nullptr;
  }
  const int sent_fd = OpenFile(files.sent, O_RDWR, error);
  if (sent_fd < 0) {
    ::close(append_fd);
    ::close(read_fd);
    return nullptr;
  }
  struct stat st {};
  fstat(append_fd, &st);
  char last = '\n';
  const bool needs_line_end = st.st_size > 0 && ReadAt(append_fd, &last, 1, st.st_size - 1) == 1 && last != '\n';
  return std::unique_ptr<LrsQueue>(new LrsQueue(files, append_fd, read_fd, sent_fd, needs_line_end));
}

LrsQueue::LrsQueue(QueueFiles files, int append_fd, int read_fd, int sent_fd, bool needs_line_end)
    : files_(std::move(files)),
      append_fd_(append_fd),
      read_fd_(read_fd),
      sent_fd_(sent_fd),
      needs_line_end_(needs_line_end) {}

LrsQueue::~LrsQueue() {
  ::close(append_fd_);
  ::close(read_fd_);
  ::close(sent_fd_);  // and with it the sender's lock
  if (rejects_fd_ >= 0) ::close(rejects_fd_);
}

bool LrsQueue::Append(const std::string& statement) {
  std::string bytes;
  bytes.reserve(statement.size() + 2);
  if (needs_line_end_) bytes += '\n';
  bytes += statement;
  bytes += '\n';
  // Shared with other appenders; the sender excludes them only while it
  // reads or empties the queue.
  const FileLock lock(append_fd_, LOCK_SH);
  const bool whole = WriteWhole(append_fd_, bytes);
  // A part written leaves a torn line, which the next line ends; the sender
  // sets it aside.
  needs_line_end_ = !whole;
  return whole;
}

bool LrsQueue::TryBecomeSender() {
  if (!sender_) sender_ = flock(sent_fd_, LOCK_EX | LOCK_NB) == 0;
  return sender_;
}

void LrsQueue::StopSending() {
  if (sender_) flock(sent_fd_, LOCK_UN);
  sender_ = false;
}

std::uint64_t LrsQueue::Mark() {
  char text[kMarkBytes + 1] = {};
  const ssize_t got = ReadAt(sent_fd_, text, kMarkBytes, 0);
  struct stat st {};
  if (got != static_cast<ssize_t>(kMarkBytes) || fstat(read_fd_, &st) != 0) return 0;
  std::uint64_t offset = 0;
  std::uint64_t inode = 0;
  if (std::sscanf(text, "%" SCNu64 " %" SCNu64, &offset, &inode) != 2) return 0;
  // Another file put in the queue's place, or one cut short: from its start.
  if (inode != static_cast<std::uint64_t>(st.st_ino) || offset > static_cast<std::uint64_t>(st.st_size)) return 0;
  char before = '\n';
  if (offset > 0 && (ReadAt(read_fd_, &before, 1, offset - 1) != 1 || before != '\n')) return 0;
  return offset;
}

void LrsQueue::WriteMark(std::uint64_t offset) {
  struct stat st {};
  fstat(read_fd_, &st);
  char text[kMarkBytes + 1];
  std::snprintf(text, sizeof text, "%020" PRIu64 " %020" PRIu64 "\n", offset, static_cast<std::uint64_t>(st.st_ino));
  ssize_t written;
  do {
    written = ::pwrite(sent_fd_, text, kMarkBytes, 0);
  } while (written < 0 && errno == EINTR);
}

std::vector<QueuedStatement> LrsQueue::Pending(std::size_t most, std::size_t most_bytes) {
  std::vector<QueuedStatement> statements;
  if (!sender_) return statements;
  const std::uint64_t mark = Mark();
  // Appenders wait while the queue is read, so that no line is read half
  // written.
  const FileLock lock(read_fd_, LOCK_EX);
  std::string buffer;  // the queue's bytes from `buffer_at`
  std::uint64_t buffer_at = mark;
  std::size_t pos = 0;  // the next line's start in `buffer`
  std::size_t bytes = 0;
  // Reads the next part of the queue onto the buffer; false at its end.
  const auto read_more = [&] {
    const std::size_t had = buffer.size();
    buffer.resize(had + kReadBytes);
    const ssize_t got = ReadAt(read_fd_, buffer.data() + had, kReadBytes, buffer_at + had);
    buffer.resize(had + static_cast<std::size_t>(got > 0 ? got : 0));
    return got > 0;
  };
  while (statements.size() < most) {
    const std::size_t line_end = buffer.find('\n', pos);
    if (line_end == std::string::npos) {
      if (buffer.size() - pos > kMaxStatementBytes) {
        // Too long to send: passed over to its end, alone.
        if (!statements.empty()) break;
        std::uint64_t end = buffer_at + buffer.size();
        std::string part(kReadBytes, '\0');
        bool found = false;
        for (ssize_t got; !found && (got = ReadAt(read_fd_, part.data(), part.size(), end)) > 0;) {
          const auto n = static_cast<std::size_t>(got);
          const std::size_t at = std::string_view(part.data(), n).find('\n');
          found = at != std::string_view::npos;
          end += found ? at : n;
        }
        if (!found) break;  // still being written, or torn at the end
        QueuedStatement s;
        s.end = end + 1;
        s.too_long = true;
        statements.push_back(std::move(s));
        break;
      }
      // What was handed on already is let go of.
      if (pos > 0) {
        buffer.erase(0, pos);
        buffer_at += pos;
        pos = 0;
      }
      if (!read_more()) break;  // a line still being written, or torn at the end
      continue;
    }
    const std::size_t length = line_end - pos;
    const std::uint64_t end = buffer_at + line_end + 1;
    if (length > kMaxStatementBytes) {
      if (statements.empty()) {
        QueuedStatement s;
        s.end = end;
        s.too_long = true;
        statements.push_back(std::move(s));
      }
      break;
    }
    if (length == 0) {
      // Blank lines before the first statement are passed over for good.
      if (statements.empty()) WriteMark(end);
      pos = line_end + 1;
      continue;
    }
    if (!statements.empty() && bytes + length > most_bytes) break;
    QueuedStatement s;
    s.text = buffer.substr(pos, length);
    s.end = end;
    bytes += length;
    statements.push_back(std::move(s));
    pos = line_end + 1;
  }
  return statements;
}

void LrsQueue::SentTo(std::uint64_t offset) {
  if (!sender_) return;
  WriteMark(offset);
  struct stat st {};
  if (fstat(read_fd_, &st) != 0 || offset != static_cast<std::uint64_t>(st.st_size)) return;
  // All sent: the queue is emptied, unless an appender is at it (then the
  // next time). The mark goes back first: a kill between the two sends the
  // queue again, which the store takes as the same statements, rather than
  // skip what is appended to an emptied queue.
  const FileLock lock(read_fd_, LOCK_EX | LOCK_NB);
  if (!lock.held()) return;
  if (fstat(read_fd_, &st) != 0 || offset != static_cast<std::uint64_t>(st.st_size)) return;
  WriteMark(0);
  if (::ftruncate(read_fd_, 0) != 0) WriteMark(offset);
}

bool LrsQueue::SetAside(const std::string& statement, long status, const std::string& reason) {
  if (rejects_fd_ < 0) {
    std::string error;
    rejects_fd_ = OpenFile(files_.rejects, O_WRONLY | O_APPEND, error);
    if (rejects_fd_ < 0) return false;
  }
  nlohmann::ordered_json line;
  line["status"] = status;
  line["reason"] = reason;
  line["statement"] = statement;
  return WriteWhole(rejects_fd_, line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n");
}

std::uint64_t LrsQueue::CountUnsent() {
  std::uint64_t at = Mark();
  std::uint64_t count = 0;
  bool in_line = false;
  std::string chunk(kReadBytes, '\0');
  for (;;) {
    const ssize_t got = ReadAt(read_fd_, chunk.data(), chunk.size(), at);
    if (got <= 0) break;
    for (ssize_t i = 0; i < got; ++i) {
      if (chunk[static_cast<std::size_t>(i)] == '\n') {
        if (in_line) ++count;
        in_line = false;
      } else {
        in_line = true;
      }
    }
    at += static_cast<std::uint64_t>(got);
  }
  return count + (in_line ? 1 : 0);
}

}  // namespace qw
