// The learning record read back: record files (JSON Lines, doc/RECORD.md)
// streamed in bounded memory, each line parsed into a RecordLine
// (ParseRecordLine, src/recordformat/RecordLine.h).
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

#include "recordformat/RecordLine.h"

namespace qw {

// A longer line is skipped unread: no record line comes near it.
inline constexpr std::size_t kMaxLineBytes = 1 << 20;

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
