/*
 * Gathers what happens in a drill and writes a JSON line when a try is judged, a set is done or
 * the run ends. The other events only store state: SetStarted has to come before the tries of its
 * set, and ProblemShown before the rows or division text typed for it, because TryJudged combines
 * all of these. Each line passes through Write, which puts the common fields first, builds the
 * text in memory and only then hands it to the record's keeper.
 */
#include "record/RecordWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <utility>

#include "record/KeyNames.h"

namespace qw {
namespace {

// Fields keep the order they are put in, as the format lists them.
using Json = nlohmann::ordered_json;

// Expects 1 to 4. Whatever is not 1, 2 or 3 comes out as division.
const char* OperationName(int operation) {
  switch (operation) {
    case 1: return "addition";
    case 2: return "subtraction";
    case 3: return "multiplication";
    default: return "division";
  }
}

const char* RowKindName(RowKind kind) {
  switch (kind) {
    case RowKind::kAnswer: return "answer";
    case RowKind::kOnes: return "ones";
    case RowKind::kTens: return "tens";
    case RowKind::kTotal: return "total";
  }
  // Reached only with a value that no case names. Without a default in the switch, a compiler can
  // warn when a new enumerator lacks a name.
  return "answer";
}

const char* EndName(RunEnd end) {
  switch (end) {
    case RunEnd::kNormal: return "normal";
    case RunEnd::kErrorReport: return "error-report";
    case RunEnd::kErrorInTrap: return "error";
    case RunEnd::kBreak: return "break";
    case RunEnd::kSignal: return "signal";
    case RunEnd::kWindowClosed: return "window-closed";
    case RunEnd::kKeysRanOut: return "keys-ran-out";
    case RunEnd::kQuit: return "quit";
  }
  return "normal";
}

// A code other than these three becomes JSON null, so the field is present in the line either way.
Json FlavourOf(float adapter_code) {
  if (adapter_code == 1) return "monochrome";
  if (adapter_code == 2) return "cga";
  if (adapter_code == 3) return "ega-vga";
  return nullptr;
}

// A number of the program (a single) as JSON: a whole number as an integer,
// anything else in the shortest decimal form that gives the same single back
// (0.1, not 0.100000001).
Json Number(double x) {
  // JSON has no form for infinity or NaN, so they become null. The bound on the next line is 2 to
  // the power 53: below it a whole double converts to a 64-bit integer exactly, and the cast
  // cannot overflow.
  if (!std::isfinite(x)) return nullptr;
  if (x == std::floor(x) && std::fabs(x) < 9007199254740992.0) return static_cast<std::int64_t>(x);
  return x;
}

Json Number(float x) {
  if (!std::isfinite(x)) return nullptr;
  if (x == std::floor(x) && std::fabs(x) < 9007199254740992.0f) return static_cast<std::int64_t>(x);
  char text[32];
  // Nine significant digits are enough to give any single back, so the loop stops at the first
  // shorter form that survives the round trip. One third as a single fails with 0.333333 and
  // 0.3333333 and is returned as 0.33333334.
  for (int digits = 6; digits <= 9; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(x));
    const double shortest = std::strtod(text, nullptr);
    if (static_cast<float>(shortest) == x) return shortest;
  }
  return static_cast<double>(x);
}

Json Outcomes(int first, int second, int third, int wrong) {
  Json o;
  o["first"] = first;
  o["second"] = second;
  o["third"] = third;
  o["wrong"] = wrong;
  return o;
}

}  // namespace

std::string NewRunId() {
  unsigned char bytes[16] = {};
  if (getentropy(bytes, sizeof bytes) != 0) {
    // No entropy call: the kernel's source as a file (read without the
    // streams library, which the web page would otherwise carry for this).
    const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      [[maybe_unused]] const ssize_t n = ::read(fd, bytes, sizeof bytes);
      ::close(fd);
    }
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  // The high half of the byte goes first, so 0x3f gives "3f" and 16 bytes give 32 digits.
  for (const unsigned char b : bytes) {
    id += kHex[b >> 4];
    id += kHex[b & 15];
  }
  return id;
}

RecordWriter::RecordWriter(std::unique_ptr<RecordLines> file, std::string learner, std::string run_id,
                           RecordClock& clock)
    : file_(std::move(file)), learner_(std::move(learner)), run_id_(std::move(run_id)), clock_(clock) {}

// `make` must set "type" and may add fields after the common ones. An indent of -1 keeps the JSON
// on one line, and line ends inside strings are escaped, so one event is one line. The append
// comes after the try block, so a line that fails while being built never reaches the file in
// part.
template <typename Make>
void RecordWriter::Write(Make&& make) {
  std::string line;
  try {
    Json j;
    j["type"] = nullptr;  // first, filled in by `make`
    j["learner"] = learner_;
    j["time"] = IsoTimeUtc(clock_.WallNow());
    j["run"] = run_id_;
    make(j);
    // Text that is not UTF-8 (a learner's name from the command line) is
    // written with replacement characters, never refused.
    line = j.dump(-1, ' ', false, Json::error_handler_t::replace);
  } catch (const std::exception&) {
    ++lines_unmade_;
    return;
  }
  file_->Append(line);
}

void RecordWriter::SetStarted(int operation, double count) {
  // Raised before any try of the set is judged, so the first set is number 1 and its try lines and
  // its set line carry the same number.
  ++set_number_;
  set_operation_ = operation;
  set_count_ = count;
  set_outcomes_ = {};
}

void RecordWriter::ProblemShown(const ShownProblem& problem) {
  problem_ = problem;
  // Starts the time of the try; TryJudged measures from here. Rows and text left from before are
  // dropped, so they cannot be taken for answers to this problem.
  shown_at_ = clock_.MonotonicNow();
  rows_.clear();
  division_text_.reset();
}

void RecordWriter::RowTyped(const TypedRow& row) {
  try {
    rows_.push_back(row);
  } catch (const std::exception&) {
    // The try line goes out without the row.
  }
}

void RecordWriter::DivisionTyped(const std::string& line) { division_text_ = line; }

void RecordWriter::TryJudged(float answer, bool correct) {
  // Taken before the line is built, so the time spent making and writing JSON is not charged to
  // the learner.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(clock_.MonotonicNow() - shown_at_).count();
  if (correct) {
    // The try number must be 1 to 3, as it picks the slot. A wrong first or second try changes no
    // count: wrong, then right on try 2, adds one to "second" alone, and only a wrong third try
    // adds to "wrong". Each problem thus counts once in the set.
    ++set_outcomes_[static_cast<std::size_t>(problem_.try_number - 1)];
  } else if (problem_.try_number == 3) {
    ++set_outcomes_[3];
  }
  Write([&](Json& j) {
    j["type"] = "try";
    j["operation"] = OperationName(problem_.operation);
    j["set"] = set_number_;
    j["problem"] = Number(problem_.problem_number);
    j["a"] = Number(problem_.a);
    j["b"] = Number(problem_.b);
    j["expected"] = Number(problem_.expected);
    j["answer"] = Number(answer);
    j["try"] = problem_.try_number;
    j["correct"] = correct;
    j["ms"] = ms;
    // A try line carries either "text" or "rows". Once a division line has been typed, rows stored
    // for the same try are left out.
    if (division_text_) {
      j["text"] = Cp437ToUtf8(*division_text_);
    } else {
      Json rows = Json::array();
      for (const TypedRow& row : rows_) {
        Json keys = Json::array();
        for (const TypedKey& key : row.keys) {
          Json k;
          k["key"] = KeyName(key.key);
          // Columns count from 1; zero or less is written as null.
          k["column"] = key.column > 0 ? Json(key.column) : Json(nullptr);
          keys.push_back(std::move(k));
        }
        Json r;
        r["kind"] = RowKindName(row.kind);
        r["keys"] = std::move(keys);
        r["value"] = Number(row.value);
        // A row without an expected value of its own is held against the answer to the whole
        // problem.
        r["expected"] = Number(row.expected.value_or(problem_.expected));
        rows.push_back(std::move(r));
      }
      j["rows"] = std::move(rows);
    }
  });
  // Cleared even when the line was lost, so the next try does not repeat these rows.
  rows_.clear();
  division_text_.reset();
}

void RecordWriter::SetDone() {
  Write([&](Json& j) {
    j["type"] = "set";
    j["operation"] = OperationName(set_operation_);
    j["set"] = set_number_;
    j["count"] = Number(set_count_);
    j["outcomes"] = Outcomes(set_outcomes_[0], set_outcomes_[1], set_outcomes_[2], set_outcomes_[3]);
  });
}

void RecordWriter::RunEnded(const RunSummary& summary) {
  // Only the first ending is recorded. The flag is set before writing, so a line that fails is not
  // tried again by a later call.
  if (run_ended_) return;
  run_ended_ = true;
  Write([&](Json& j) {
    j["type"] = "run";
    j["flavour"] = FlavourOf(summary.adapter_code);
    // Rounded to hundredths in double precision, to drop the noise of a single: 12345.67 is held
    // as 12345.669921875, becomes 1234567 after scaling and rounding, and is written as 12345.67.
    j["seed"] = summary.seed_seconds ? Number(std::round(static_cast<double>(*summary.seed_seconds) * 100) / 100)
                                     : Json(nullptr);
    Json scores;
    // Operations count from 1 and the score table from 0, so addition reads row 0 and division row
    // 3.
    for (int operation = 1; operation <= 4; ++operation) {
      Json row;
      const auto& counts = summary.scores[static_cast<std::size_t>(operation - 1)];
      row["first"] = Number(counts[0]);
      row["second"] = Number(counts[1]);
      row["third"] = Number(counts[2]);
      row["wrong"] = Number(counts[3]);
      scores[OperationName(operation)] = std::move(row);
    }
    j["scores"] = std::move(scores);
    j["end"] = EndName(summary.ending.end);
    j["status"] = StatusNumber(summary.status);
    if (summary.ending.error) {
      Json error;
      error["code"] = static_cast<int>(summary.ending.error->code);
      error["location"] = static_cast<int>(summary.ending.error->location);
      j["error"] = std::move(error);
    }
  });
}

std::optional<std::string> RecordWriter::Failure() const {
  std::optional<std::string> failure = file_->Failure();
  // Lines that could not be built never reached the file, so its own message knows nothing of
  // them.
  if (lines_unmade_ > 0 && !failure) {
    failure = "the learning record " + file_->path() + " is missing " + std::to_string(lines_unmade_) +
              " lines of this run (out of memory)";
  }
  return failure;
}

}  // namespace qw
