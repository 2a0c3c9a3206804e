// The queue of statements on their way to the Learning Record Store: a file
// of one statement a line, appended as the record file is (one write a line,
// on a descriptor opened for appending, so a kill or a crash never damages a
// line already queued and runs queueing at once never mix their lines), and
// a small file saying how far it has been sent. The run queues each record
// line as it is written (LrsSession); a sender (LrsSender) sends from where
// the sending stands and moves that mark on. Statements the store refuses
// are set aside in a third file, never sent again.
//
// One sender at a time, in any process: a sender holds a lock on the mark's
// file, and others wait for it. A statement is sent again only when a
// sender stopped between its sending and the moving of the mark (a kill);
// its id is the same, and the store keeps one. When everything queued is
// sent, the queue is emptied, under a lock that keeps appenders out for
// that moment only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qw {

// The queue's three files.
struct QueueFiles {
  std::string queue;    // the statements, one a line
  std::string sent;     // how far the queue has been sent
  std::string rejects;  // the statements the store refused
};

// The files beside a record file: FILE.lrs-queue, FILE.lrs-sent and
// FILE.lrs-rejects.
QueueFiles QueueBeside(const std::string& record_file);

// The files in the state folder, $XDG_STATE_HOME/qwizard/ (or
// ~/.local/state/qwizard/): lrs-queue, lrs-sent and lrs-rejects. False,
// with `error`, when there is no home to put them in.
bool QueueInStateFolder(QueueFiles& files, std::string& error);

// A statement longer than this is set aside unsent: no record line comes
// near it.
inline constexpr std::size_t kMaxStatementBytes = 4 << 20;

// A statement read from the queue, and where the queue stands after it.
struct QueuedStatement {
  std::string text;
  std::uint64_t end = 0;  // the offset after its line end
  bool too_long = false;  // longer than kMaxStatementBytes: `text` is empty
};

class LrsQueue {
 public:
  // Opens (or makes) the queue's files; the state folder is made when it is
  // missing, for this user only. Nothing, with a one-line `error`, when a
  // file cannot be opened or is not a regular file.
  static std::unique_ptr<LrsQueue> Open(const QueueFiles& files, std::string& error);

  ~LrsQueue();
  LrsQueue(const LrsQueue&) = delete;
  LrsQueue& operator=(const LrsQueue&) = delete;

  // Appends `statement` (one line, without its line end) in one write.
  // Gives whether it was queued whole. Any thread; the sender may run on
  // another.
  bool Append(const std::string& statement);

  // The sending side, one thread at a time.

  // Becomes the queue's one sender, unless another (in this process or
  // another) is; never waits.
  bool TryBecomeSender();
  bool sender() const { return sender_; }
  // Lets another sender have the queue.
  void StopSending();

  // The statements from where the sending stands: at most `most`, and no
  // more than `most_bytes` together unless the first alone is longer. Blank
  // lines are passed over.
  std::vector<QueuedStatement> Pending(std::size_t most, std::size_t most_bytes);

  // Everything before `offset` has been sent or set aside.
  void SentTo(std::uint64_t offset);

  // Sets aside a statement the store refused (`status`, with its reason).
  // Gives whether it was kept.
  bool SetAside(const std::string& statement, long status, const std::string& reason);

  // The statements not yet sent.
  std::uint64_t CountUnsent();

  const QueueFiles& files() const { return files_; }

 private:
  LrsQueue(QueueFiles files, int append_fd, int read_fd, int sent_fd, bool needs_line_end);

  // Where the sending stands: the mark, when it is one of this queue file's
  // line starts; 0 otherwise.
  std::uint64_t Mark();
  void WriteMark(std::uint64_t offset);

  QueueFiles files_;
  int append_fd_;  // for Append (its own open file, so that its lock and the sender's exclude each other)
  int read_fd_;    // for the sender
  int sent_fd_;
  int rejects_fd_ = -1;
  bool needs_line_end_;  // the queue ends inside a line: the next one starts with a line end
  bool sender_ = false;
};

}  // namespace qw
