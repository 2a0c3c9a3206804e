// The learning record read back: record files (JSON Lines, doc/RECORD.md)
// streamed in bounded memory, each line parsed into a RecordLine.
//
// `qwizard report` and `--retry-missed` read through ReadRecords. A line that
// does not parse (a torn last line, a line cut by hand), a line longer than
// kMaxLineBytes, and a line that parses but is not a whole record line are
// skipped, each with a warning naming the file and the line. Lines are parsed
// on a few threads, a batch of whole lines at a time, and handed on in file
// and line order, so what a reader makes of them never depends on the
// threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qw {

// A longer line is skipped unread: no record line comes near it.
inline constexpr std::size_t kMaxLineBytes = 1 << 20;

enum class RecordType { kTry, kSet, kRun, kOther };

enum class RecordOperation { kAddition, kSubtraction, kMultiplication, kDivision };

// "addition", ... as the record names them.
const char* OperationName(RecordOperation operation);

// One row of a column answer, as the record gives it (its keys are not kept:
// what the report reads from a row is its value against what it should hold).
struct RecordRow {
  enum class Kind { kAnswer, kOnes, kTens, kTotal, kOther };
  Kind kind = Kind::kOther;
  double value = 0;
  double expected = 0;
  bool has_value = false;
  bool has_expected = false;
};

// One line of a record. For a try every field below is filled; a set or run
// line fills the common fields (type, learner, time, run).
struct RecordLine {
  RecordType type = RecordType::kOther;
  std::string learner;
  std::string time;  // ISO 8601 UTC, "2026-12-21T09:30:00.123Z"; may be empty
  std::string run;
  RecordOperation operation = RecordOperation::kAddition;
  double set = 0;
  double problem = 0;
  double a = 0;
  double b = 0;
  double expected = 0;
  double answer = 0;
  bool has_answer = false;
  int try_number = 0;  // 1 to 3
  bool correct = false;
  double ms = -1;  // -1 when the line gives no time
  std::vector<RecordRow> rows;

  // The date part of `time` ("2026-12-21"), or empty when `time` has none.
  std::string_view Date() const;
};

// Parses one line (without its line end). False, with the reason in `why`,
// when it is not JSON or not a whole record line; a line of a type other
// than try, set and run parses as kOther (a later kind of line, ignored).
bool ParseRecordLine(std::string_view text, RecordLine& line, std::string& why);

// Where a line stands: the file (as named to ReadRecords) and its line
// number from 1.
struct LinePlace {
  const std::string* file = nullptr;
  std::uint64_t line = 0;
};

struct ReadOptions {
  // Parsing threads; 0 picks from the machine (at most 6). 1 parses on the
  // calling thread.
  unsigned threads = 0;
  // Warnings after this many in one file are counted, not told one by one.
  unsigned warnings_per_file = 20;
};

// Whether `path` can be read as a record file: false, with a one-line reason
// in `error` ("ann.jsonl: no such file", "class: a folder, not a record
// file"), when it cannot.
bool CheckRecordFile(const std::string& path, std::string& error);

// What ReadRecords hands on, in file and line order.
struct RecordVisitor {
  // Every record line.
  std::function<void(const RecordLine&, const LinePlace&)> line;
  // After the last line of each file; may be empty.
  std::function<void(const std::string& file)> file_end;
  // One line per skipped line ("ann.jsonl:12: skipped: ..."); may be empty.
  std::function<void(const std::string& warning)> warn;
};

// Reads `files` in turn and hands every record line to the visitor. False,
// with a one-line `error`, when a file cannot be opened or read; the lines
// before the fault have been handed on.
bool ReadRecords(const std::vector<std::string>& files, const RecordVisitor& visitor, std::string& error,
                 const ReadOptions& options = {});

}  // namespace qw
