/*
 * Turns record files into RecordLine values and hands them to a visitor on the calling thread, in
 * the order of the files and their lines. ReadRecords lets LineBatcher cut a file into batches of
 * whole lines, ParseBatch parses each batch, on a thread of its own when more than one is allowed,
 * and a queue of futures restores the order. ParseRecordLine runs a LineHandler over the JSON
 * events of one line and then checks what a try line must have. A bad line is skipped with a
 * warning, while a file that cannot be opened or read ends the call with an error.
 */
#include "report/RecordReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <deque>
#include <future>
#include <nlohmann/json.hpp>
#include <thread>
#include <utility>

namespace qw {

// The same words that LineHandler::string accepts for "operation"; a new operation needs both, and
// a case in ExpectedOf.
const char* OperationName(RecordOperation operation) {
  switch (operation) {
    case RecordOperation::kAddition: return "addition";
    case RecordOperation::kSubtraction: return "subtraction";
    case RecordOperation::kMultiplication: return "multiplication";
    case RecordOperation::kDivision: return "division";
  }
  return "addition";
}

// The result points into `time`, so it holds only until the line is changed, filled again or
// destroyed. Only the shape is checked, not whether the month and day exist.
std::string_view RecordLine::Date() const {
  // "YYYY-MM-DD" and then the time; anything else has no date.
  if (time.size() < 10 || time[4] != '-' || time[7] != '-') return {};
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (time[i] < '0' || time[i] > '9') return {};
  return std::string_view(time).substr(0, 10);
}

namespace {

using Json = nlohmann::json;
using namespace std::string_view_literals;

// The fields of a line the readers use; the rest (keys, text, outcomes,
// scores) are passed over.
enum class Field {
  kOther,
  kType,
  kLearner,
  kTime,
  kRun,
  kOperation,
  kSet,
  kProblem,
  kA,
  kB,
  kExpected,
  kAnswer,
  kTry,
  kCorrect,
  kMs,
  kRows,
};

// The match is exact, upper and lower case included. A key not in the table gives kOther, whose
// values the handler drops.
Field FieldOf(std::string_view key) {
  // Compared as views: the length first, no strlen per candidate.
  static constexpr std::pair<std::string_view, Field> kFields[] = {
      {"type", Field::kType},
      {"learner", Field::kLearner},
      {"time", Field::kTime},
      {"run", Field::kRun},
      {"operation", Field::kOperation},
      {"set", Field::kSet},
      {"problem", Field::kProblem},
      {"a", Field::kA},
      {"b", Field::kB},
      {"expected", Field::kExpected},
      {"answer", Field::kAnswer},
      {"try", Field::kTry},
      {"correct", Field::kCorrect},
      {"ms", Field::kMs},
      {"rows", Field::kRows},
  };
  for (const auto& [name, field] : kFields)
    if (key == name) return field;
  return Field::kOther;
}

// The keys of one object inside "rows"; the others are passed over.
enum class RowField { kOther, kKind, kValue, kExpected };

// Bits of the fields a line was seen to give, with the right type.
enum Seen : unsigned {
  kSeenType = 1u << 0,
  kSeenLearner = 1u << 1,
  kSeenOperation = 1u << 2,
  kSeenA = 1u << 3,
  kSeenB = 1u << 4,
  kSeenTry = 1u << 5,
  kSeenCorrect = 1u << 6,
  kSeenExpected = 1u << 7,
};

// Fills a RecordLine from the parser's events, without building the JSON
// tree: the object of the line is depth 1, the "rows" array depth 2, each
// row depth 3; everything deeper (the keys of a row) is passed over.
class LineHandler {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  // Made anew for each line, as depth and seen bits start from zero and are not reset. The
  // callbacks return true to let the parser go on. A value of the wrong type is ignored rather
  // than refused: its seen bit stays unset, and ParseRecordLine decides whether that matters.
  explicit LineHandler(RecordLine& line) : line_(line) {}

  bool null() { return Scalar(); }
  // Only true or false counts for "correct"; a number such as 1 goes to Number, which sets no bit
  // for it.
  bool boolean(bool value) {
    if (AtTop() && field_ == Field::kCorrect) {
      line_.correct = value;
      seen_ |= kSeenCorrect;
      return true;
    }
    return Scalar();
  }
  // All numbers are kept as double, so whole numbers beyond 2^53 may be rounded.
  bool number_integer(number_integer_t value) { return Number(static_cast<double>(value)); }
  bool number_unsigned(number_unsigned_t value) { return Number(static_cast<double>(value)); }
  bool number_float(number_float_t value, const string_t&) { return Number(value); }
  bool string(string_t& value) {
    if (AtTop()) {
      // Strings are moved out of the parser's buffer, which the parser does not need again after
      // the call.
      switch (field_) {
        case Field::kType:
          seen_ |= kSeenType;
          line_.type = value == "try"sv   ? RecordType::kTry
                       : value == "set"sv ? RecordType::kSet
                       : value == "run"sv ? RecordType::kRun
                                          : RecordType::kOther;
          return true;
        case Field::kLearner:
          line_.learner = std::move(value);
          seen_ |= kSeenLearner;
          return true;
        case Field::kTime: line_.time = std::move(value); return true;
        case Field::kRun: line_.run = std::move(value); return true;
        case Field::kOperation:
          if (value == "addition"sv)
            line_.operation = RecordOperation::kAddition;
          else if (value == "subtraction"sv)
            line_.operation = RecordOperation::kSubtraction;
          else if (value == "multiplication"sv)
            line_.operation = RecordOperation::kMultiplication;
          else if (value == "division"sv)
            line_.operation = RecordOperation::kDivision;
          else
            return true;  // an operation this reader does not know
          // Reached only with a known operation. With an unknown one the bit stays unset, so a try
          // line is refused instead of being counted as the default, addition.
          seen_ |= kSeenOperation;
          return true;
        default: return true;
      }
    }
    if (InRow() && row_field_ == RowField::kKind) {
      RecordRow& row = line_.rows.back();
      row.kind = value == "answer"sv  ? RecordRow::Kind::kAnswer
                 : value == "ones"sv  ? RecordRow::Kind::kOnes
                 : value == "tens"sv  ? RecordRow::Kind::kTens
                 : value == "total"sv ? RecordRow::Kind::kTotal
                                      : RecordRow::Kind::kOther;
    }
    return true;
  }
  bool binary(binary_t&) { return true; }

  // For a line with rows the depth goes 1 at the line's object, 2 at the array and 3 at each row,
  // where a new RecordRow is added for the values that follow.
  bool start_object(std::size_t) {
    ++depth_;
    if (depth_ == 1) top_is_object_ = true;
    if (depth_ == 3 && in_rows_) {
      line_.rows.emplace_back();
      row_field_ = RowField::kOther;
    }
    return true;
  }
  bool end_object() {
    --depth_;
    return true;
  }
  // field_ still holds the last key at depth 1, so only an array that is itself the value of
  // "rows" opens the rows.
  bool start_array(std::size_t) {
    ++depth_;
    if (depth_ == 2 && field_ == Field::kRows) in_rows_ = true;
    return true;
  }
  bool end_array() {
    // Tested before depth_ goes down: at 2 it is the "rows" array that closes, while arrays inside
    // a row are deeper and leave the flag alone.
    if (depth_ == 2) in_rows_ = false;
    --depth_;
    return true;
  }
  // Keys below a row change neither field_ nor row_field_, so nested data cannot be taken for a
  // field of the line or of the row.
  bool key(string_t& name) {
    if (depth_ == 1) {
      field_ = FieldOf(name);
    } else if (InRow()) {
      row_field_ = name == "kind"sv       ? RowField::kKind
                   : name == "value"sv    ? RowField::kValue
                   : name == "expected"sv ? RowField::kExpected
                                          : RowField::kOther;
    }
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

  bool top_is_object() const { return top_is_object_; }
  unsigned seen() const { return seen_; }

 private:
  bool AtTop() const { return depth_ == 1; }
  // The test for empty rows matters: in "rows": [[7]] the 7 is at depth 3 although no row was
  // added, and back() on an empty vector is undefined.
  bool InRow() const { return depth_ == 3 && in_rows_ && !line_.rows.empty(); }
  bool Scalar() { return true; }

  bool Number(double value) {
    if (AtTop()) {
      switch (field_) {
        case Field::kSet: line_.set = value; break;
        case Field::kProblem: line_.problem = value; break;
        case Field::kA:
          line_.a = value;
          seen_ |= kSeenA;
          break;
        case Field::kB:
          line_.b = value;
          seen_ |= kSeenB;
          break;
        case Field::kExpected:
          line_.expected = value;
          seen_ |= kSeenExpected;
          break;
        case Field::kAnswer:
          line_.answer = value;
          line_.has_answer = true;
          break;
        case Field::kTry:
          // Any other number, 0, 4 or 1.5 for example, leaves the bit unset, and the try line is
          // refused.
          if (value == 1 || value == 2 || value == 3) {
            line_.try_number = static_cast<int>(value);
            seen_ |= kSeenTry;
          }
          break;
        case Field::kMs:
          // A negative time is dropped, which leaves the -1 set by ParseRecordLine to mean no
          // time.
          if (value >= 0) line_.ms = value;
          break;
        default: break;
      }
    } else if (InRow()) {
      RecordRow& row = line_.rows.back();
      if (row_field_ == RowField::kValue) {
        row.value = value;
        row.has_value = true;
      } else if (row_field_ == RowField::kExpected) {
        row.expected = value;
        row.has_expected = true;
      }
    }
    return true;
  }

  RecordLine& line_;
  int depth_ = 0;
  Field field_ = Field::kOther;
  RowField row_field_ = RowField::kOther;
  bool in_rows_ = false;
  bool top_is_object_ = false;
  unsigned seen_ = 0;
};

// Finiteness is tested apart because floor leaves an infinity as it is, so it would pass as whole.
bool Whole(double x) { return std::isfinite(x) && std::floor(x) == x; }

// The expected answer of a try, when the line does not give it.
double ExpectedOf(const RecordLine& line) {
  // A quotient is not rounded, so 7 / 2 gives 3.5; division by 0 gives 0.
  switch (line.operation) {
    case RecordOperation::kAddition: return line.a + line.b;
    case RecordOperation::kSubtraction: return line.a - line.b;
    case RecordOperation::kMultiplication: return line.a * line.b;
    case RecordOperation::kDivision: return line.b != 0 ? line.a / line.b : 0;
  }
  return 0;
}

}  // namespace

// Each field is set back first, so a RecordLine can be used again and a field the line lacks does
// not keep an older value. On false, `why` is set and `line` may be partly filled, so it must not
// be used.
bool ParseRecordLine(std::string_view text, RecordLine& line, std::string& why) {
  line.type = RecordType::kOther;
  line.learner.clear();
  line.time.clear();
  line.run.clear();
  line.operation = RecordOperation::kAddition;
  line.set = line.problem = line.a = line.b = line.expected = line.answer = 0;
  line.has_answer = false;
  line.try_number = 0;
  line.correct = false;
  line.ms = -1;
  line.rows.clear();

  LineHandler handler(line);
  const char* first = text.data();
  // The parser is strict by default: text after the first JSON value also fails, so two objects on
  // one line are refused.
  if (!Json::sax_parse(first, first + text.size(), &handler)) {
    why = "not a whole JSON line";
    return false;
  }
  if (!handler.top_is_object() || !(handler.seen() & kSeenType)) {
    why = "not a record line (no \"type\")";
    return false;
  }
  // Other types pass with no further checks, so their fields may still be defaults; callers should
  // look at `type` first.
  if (line.type != RecordType::kTry) return true;
  constexpr unsigned kTryNeeds = kSeenLearner | kSeenOperation | kSeenA | kSeenB | kSeenTry | kSeenCorrect;
  if ((handler.seen() & kTryNeeds) != kTryNeeds || line.learner.empty() || !Whole(line.a) || !Whole(line.b)) {
    why = "a try line without a learner, an operation, whole numbers a and b, a try from 1 to 3 and correct";
    return false;
  }
  // Told by the seen bit and not by the value, since 0 is a proper expected answer, as in 5 - 5.
  if (!(handler.seen() & kSeenExpected)) line.expected = ExpectedOf(line);
  if (!std::isfinite(line.answer)) line.has_answer = false;
  return true;
}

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
