#include "report/RecordReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <future>
#include <thread>
#include <utility>

namespace qw {

// Gives the common failures a clear message before the file is opened. ReadRecords still tests
// open and read, as the file can change in between.
bool CheckRecordFile(const std::string& path, std::string& error) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    error = path + (errno == ENOENT ? ": no such file" : std::string(": ") + std::strerror(errno));
    return false;
  }
  // Needed because open for reading succeeds on a folder and only the read after it fails.
  if (S_ISDIR(st.st_mode)) {
    error = path + ": a folder, not a record file";
    return false;
  }
  if (access(path.c_str(), R_OK) != 0) {
    error = path + ": cannot be read (" + std::strerror(errno) + ")";
    return false;
  }
  return true;
}

namespace {

// A batch of whole lines of one file, cut from the file as it is read.
struct LineBatch {
  // The lines one after another without their line feeds. Spans hold offsets and not pointers,
  // because the text may move in memory as it grows.
  std::string text;
  struct Span {
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
    std::uint64_t number = 0;
    bool too_long = false;  // skipped unread; begin == end
  };
  std::vector<Span> spans;
};

// About this much text goes into one batch: large enough that a thread has
// work worth starting (a thousand lines), small enough that the batches in
// flight, and what each thread's allocator keeps, stay small.
constexpr std::size_t kBatchBytes = 1 << 18;
// A quarter of a batch, so a batch usually takes several reads.
constexpr std::size_t kReadBytes = 1 << 16;

// Cuts a file into batches of whole lines, holding at most one batch, one
// read buffer and one line of kMaxLineBytes at a time.
class LineBatcher {
 public:
  // The descriptor is borrowed: the caller keeps it open while batches are cut, and closes it.
  explicit LineBatcher(int fd) : fd_(fd), buffer_(kReadBytes) {}

  // The next batch; false at the end of the file or on a read error
  // (`failed` tells which).
  bool Next(LineBatch& batch) {
    batch.text.clear();
    batch.spans.clear();
    std::size_t line_begin = 0;
    for (;;) {
      // The buffer is used up before it is filled again; what is left in it after a full batch is
      // where the next call starts.
      if (pos_ == len_) {
        if (eof_) break;
        ssize_t got = 0;
        do got = read(fd_, buffer_.data(), buffer_.size());
        while (got < 0 && errno == EINTR);
        // A failed read ends the file as its real end does. The error number is kept, since later
        // calls may change errno, and ReadRecords asks for it after the last batch.
        if (got < 0) {
          failed_errno_ = errno;
          eof_ = true;
          break;
        }
        if (got == 0) {
          eof_ = true;
          break;
        }
        pos_ = 0;
        len_ = static_cast<std::size_t>(got);
      }
      const char* start = buffer_.data() + pos_;
      const void* found = std::memchr(start, '\n', len_ - pos_);
      // The line feed is not part of `take`, but pos_ steps over it: with "ab\ncd" in the buffer,
      // take is 2 and pos_ moves by 3.
      const std::size_t take = found ? static_cast<std::size_t>(static_cast<const char*>(found) - start) : len_ - pos_;
      pos_ += take + (found ? 1 : 0);
      // Still inside a line found too long: its bytes are dropped, and the line is counted only
      // when its end comes by.
      if (skipping_) {
        if (found) {
          skipping_ = false;
          ++number_;
        }
        continue;
      }
      // A line may be spread over several reads; its pieces join here until a line feed turns up.
      batch.text.append(start, take);
      if (batch.text.size() - line_begin > kMaxLineBytes) {
        // The part already taken is removed, so the lines before it stay intact, and an empty span
        // keeps the line's number for the warning. If its end is not in the buffer yet, skipping_
        // carries on with the next reads, and into the next call if need be.
        batch.text.resize(line_begin);
        batch.spans.push_back(
            {static_cast<std::uint32_t>(line_begin), static_cast<std::uint32_t>(line_begin), number_, true});
        if (found)
          ++number_;
        else
          skipping_ = true;
        continue;
      }
      if (!found) continue;
      AddLine(batch, line_begin);
      line_begin = batch.text.size();
      // Checked only after a whole line, so a batch can go past kBatchBytes but never ends within
      // a line.
      if (batch.text.size() >= kBatchBytes) return true;
    }
    // The last line may lack its line end.
    if (batch.text.size() > line_begin) AddLine(batch, line_begin);
    // Goes by spans and not by text: a batch with nothing but too-long lines has no text, yet its
    // warnings must get through.
    return !batch.spans.empty();
  }

  int failed_errno() const { return failed_errno_; }

 private:
  void AddLine(LineBatch& batch, std::size_t line_begin) {
    // Only one CR is taken off, and only from the span; the byte stays in the text. "ab\r" begun
    // at offset 10 gives the span 10 to 12.
    std::size_t end = batch.text.size();
    if (end > line_begin && batch.text[end - 1] == '\r') --end;  // a line end written as CR LF
    batch.spans.push_back({static_cast<std::uint32_t>(line_begin), static_cast<std::uint32_t>(end), number_++, false});
  }

  int fd_;
  std::vector<char> buffer_;
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  bool eof_ = false;
  bool skipping_ = false;
  int failed_errno_ = 0;
  // The first line of a file is 1, as warnings and LinePlace give it.
  std::uint64_t number_ = 1;
};

// One of three results: blank, ok with `record` filled, or neither, with the reason in `why`.
struct ParsedLine {
  std::uint64_t number = 0;
  bool ok = false;
  bool blank = false;
  RecordLine record;
  std::string why;
};

// With end_of_file set it holds no lines and only marks that a file is done.
struct ParsedBatch {
  std::vector<ParsedLine> lines;
  bool end_of_file = false;
};

// An empty line counts as blank too, since all_of is true for an empty range.
bool Blank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
}

// May run on another thread. It reads only its own batch and writes only its own result, so no
// lock is needed. Results stand in the order of the spans.
ParsedBatch ParseBatch(const LineBatch& batch) {
  ParsedBatch parsed;
  parsed.lines.resize(batch.spans.size());
  for (std::size_t i = 0; i < batch.spans.size(); ++i) {
    const LineBatch::Span& span = batch.spans[i];
    ParsedLine& out = parsed.lines[i];
    out.number = span.number;
    if (span.too_long) {
      out.why = "longer than " + std::to_string(kMaxLineBytes) + " bytes";
      continue;
    }
    const std::string_view text(batch.text.data() + span.begin, span.end - span.begin);
    if (Blank(text)) {
      out.blank = true;  // nothing on it: passed over without a word
      continue;
    }
    out.ok = ParseRecordLine(text, out.record, out.why);
  }
  return parsed;
}

unsigned ThreadsFor(const ReadOptions& options) {
  if (options.threads != 0) return options.threads;
  const unsigned machine = std::thread::hardware_concurrency();
  // hardware_concurrency may return 0 when the count is unknown, which the clamp turns into 1; a
  // machine with 16 gives 6.
  return std::clamp(machine, 1u, 6u);
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  // Not copyable, because two owners would close the same descriptor twice.
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

// All visitor calls come from this thread, so a visitor needs no locks. On false, lines from
// before the failure have already been handed on, so the visitor's results may be partial.
bool ReadRecords(const std::vector<std::string>& files, const RecordVisitor& visitor, std::string& error,
                 const ReadOptions& options) {
  const unsigned threads = ThreadsFor(options);
  struct InFlight {
    // Points into `files`, as does the LinePlace given to the visitor, so the names must stay in
    // place during the call.
    const std::string* file;
    std::future<ParsedBatch> parsed;
  };
  std::deque<InFlight> in_flight;
  // Warnings of the file being handed on: told up to the limit, then counted.
  unsigned told = 0;
  std::uint64_t untold = 0;
  auto warn = [&](const std::string& file, std::uint64_t number, const std::string& why) {
    // With a limit of 3 and 5 bad lines, three are told one by one and the other two as a count at
    // the end of the file.
    if (told < options.warnings_per_file) {
      ++told;
      if (visitor.warn) visitor.warn(file + ":" + std::to_string(number) + ": skipped: " + why);
    } else {
      ++untold;
    }
  };
  auto hand_on = [&](InFlight& next) {
    // Waits for the batch if its thread is still at work, or parses it here if it was deferred. A
    // future gives its result only once, so each entry is handed on once and then popped.
    ParsedBatch batch = next.parsed.get();
    const std::string& file = *next.file;
    // The counts start again here, so each file has its own limit. file_end comes only for a file
    // read to its end.
    if (batch.end_of_file) {
      if (untold != 0 && visitor.warn)
        visitor.warn(file + ": skipped " + std::to_string(untold) + " more lines that could not be read");
      told = 0;
      untold = 0;
      if (visitor.file_end) visitor.file_end(file);
      return;
    }
    for (const ParsedLine& line : batch.lines) {
      if (line.blank) continue;
      if (!line.ok) {
        warn(file, line.number, line.why);
        continue;
      }
      if (visitor.line) visitor.line(line.record, LinePlace{next.file, line.number});
    }
  };
  // Also used before an early return, so that the lines already cut still reach the visitor.
  auto drain = [&] {
    while (!in_flight.empty()) {
      hand_on(in_flight.front());
      in_flight.pop_front();
    }
  };

  for (const std::string& file : files) {
    // Each file is checked only when its turn comes, so a bad name late in the list is found after
    // the earlier files were read.
    if (!CheckRecordFile(file, error)) {
      drain();
      return false;
    }
    FileDescriptor fd(open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
      error = file + ": cannot be opened (" + std::strerror(errno) + ")";
      drain();
      return false;
    }
    LineBatcher batcher(fd.get());
    for (;;) {
      // Shared with the parsing task, which keeps the text alive after this loop has moved on to
      // the next batch.
      auto batch = std::make_shared<LineBatch>();
      if (!batcher.Next(*batch)) break;
      // One thread parses on the caller's thread, when the batch is handed on.
      const auto policy = threads > 1 ? std::launch::async : std::launch::deferred;
      in_flight.push_back({&file, std::async(policy, [batch] { return ParseBatch(*batch); })});
      // Limits the memory and the threads in use: with 4 threads, adding a fifth batch makes the
      // loop wait for the oldest and hand it on.
      while (in_flight.size() > threads) {
        hand_on(in_flight.front());
        in_flight.pop_front();
      }
    }
    if (batcher.failed_errno() != 0) {
      // The queue is emptied first, then `error` is set from the number the batcher kept, as errno
      // may have changed by now.
      drain();
      error = file + ": cannot be read (" + std::strerror(batcher.failed_errno()) + ")";
      return false;
    }
    // The end mark goes through the same queue, so file_end comes after the last line of its file.
    // It is deferred because it is not worth a thread.
    in_flight.push_back({&file, std::async(std::launch::deferred, [] {
                           ParsedBatch end;
                           end.end_of_file = true;
                           return end;
                         })});
  }
  drain();
  return true;
}

}  // namespace qw
