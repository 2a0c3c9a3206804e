/*
 * Gathers the state of the current set and try from the drill's calls, and makes a line when a try
 * is judged, a set is done or the run ends. The calls build on each other: SetStarted opens a
 * tally, ProblemShown stores the problem and starts its timer, the typed rows or division text
 * collect, and TryJudged uses them up and adds to the tally that SetDone reports. The three kinds
 * of line go through Write, which fills the fields they share and counts a line that fails in the
 * making.
 */
#include "record/RecordWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <utility>

#include "control/AdapterCodes.h"
#include "control/OperationCodes.h"
#include "record/KeyNames.h"
#include "recordformat/RecordLine.h"

namespace qw {
namespace {

// The program's codes as the record names them.
constexpr std::pair<int, RecordOperation> kOperationOfCode[] = {
    {kAddition, RecordOperation::kAddition},
    {kSubtraction, RecordOperation::kSubtraction},
    {kMultiplication, RecordOperation::kMultiplication},
    {kDivision, RecordOperation::kDivision},
};

constexpr std::pair<int, RecordFlavour> kFlavourOfCode[] = {
    {kMonochrome, RecordFlavour::kMonochrome},
    {kCga, RecordFlavour::kCga},
    {kEgaVga, RecordFlavour::kEgaVga},
};

RecordOperation OperationOf(int operation) {
  for (const auto& [code, named] : kOperationOfCode)
    if (code == operation) return named;
  return RecordOperation::kDivision;  // the menu asks for no other
}

// 0 (an empty configuration file) names no flavour.
std::optional<RecordFlavour> FlavourOf(float adapter_code) {
  // The comparison is exact, so a value between two codes names no flavour either.
  for (const auto& [code, named] : kFlavourOfCode)
    if (adapter_code == static_cast<float>(code)) return named;
  return std::nullopt;
}

// With no default case the compiler can warn when RowKind gains a value; the return after the
// switch serves only values outside the enumeration.
RecordRowKind RowKindOf(RowKind kind) {
  switch (kind) {
    case RowKind::kAnswer: return RecordRowKind::kAnswer;
    case RowKind::kOnes: return RecordRowKind::kOnes;
    case RowKind::kTens: return RecordRowKind::kTens;
    case RowKind::kTotal: return RecordRowKind::kTotal;
  }
  return RecordRowKind::kAnswer;
}

RecordEnd EndOf(RunEnd end) {
  switch (end) {
    case RunEnd::kNormal: return RecordEnd::kNormal;
    case RunEnd::kErrorReport: return RecordEnd::kErrorReport;
    case RunEnd::kErrorInTrap: return RecordEnd::kError;
    case RunEnd::kBreak: return RecordEnd::kBreak;
    case RunEnd::kSignal: return RecordEnd::kSignal;
    case RunEnd::kWindowClosed: return RecordEnd::kWindowClosed;
    case RunEnd::kKeysRanOut: return RecordEnd::kKeysRanOut;
    case RunEnd::kQuit: return RecordEnd::kQuit;
  }
  return RecordEnd::kNormal;
}

RecordOutcomes OutcomesOf(const std::array<float, 4>& counts) { return {counts[0], counts[1], counts[2], counts[3]}; }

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
  for (const unsigned char b : bytes) {
    // High half first, so the byte 0xA5 gives "a5" and 16 bytes give 32 digits.
    id += kHex[b >> 4];
    id += kHex[b & 15];
  }
  return id;
}

// The clock is held by reference and must outlive the writer; `file` is used without a check, so
// it must not be null.
RecordWriter::RecordWriter(std::unique_ptr<RecordLines> file, std::string learner, std::string run_id,
                           RecordClock& clock)
    : file_(std::move(file)), learner_(std::move(learner)), run_id_(std::move(run_id)), clock_(clock) {}

template <typename Make>
void RecordWriter::Write(Make&& make) {
  std::string text;
  // The whole text is made before anything is appended, so an exception on the way leaves no
  // partial line in the record.
  try {
    RecordLine line;
    line.learner = learner_;
    line.time = IsoTimeUtc(clock_.WallNow());
    line.run = run_id_;
    make(line);
    text = FormatRecordLine(line);
  } catch (const std::exception&) {
    ++lines_unmade_;
    return;
  }
  // The result can be dropped: whatever keeps the lines reports its own losses through Failure.
  file_->Append(text);
}

void RecordWriter::SetStarted(int operation, double count) {
  ++set_number_;
  set_operation_ = operation;
  set_count_ = count;
  set_outcomes_ = {};
}

// Starts a try afresh: its time runs from here, and rows left from an earlier problem must not end
// up in its line.
void RecordWriter::ProblemShown(const ShownProblem& problem) {
  problem_ = problem;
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
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(clock_.MonotonicNow() - shown_at_).count();
  // A right answer counts under its try number, so one on the second try adds to slot 1; a miss
  // counts as wrong, in slot 3, only on the third try. A miss on try 1 or 2 adds nothing, as the
  // problem is not settled yet. The try number must be 1 to 3, since it is the index. Counting
  // comes before Write, so the set's totals hold even if this line is lost.
  if (correct) {
    ++set_outcomes_[static_cast<std::size_t>(problem_.try_number - 1)];
  } else if (problem_.try_number == 3) {
    ++set_outcomes_[3];
  }
  Write([&](RecordLine& line) {
    line.type = RecordType::kTry;
    line.operation = OperationOf(problem_.operation);
    line.set = set_number_;
    line.problem = problem_.problem_number;
    line.a = problem_.a;
    line.b = problem_.b;
    line.expected = problem_.expected;
    line.answer = answer;
    line.has_answer = true;
    line.try_number = problem_.try_number;
    line.correct = correct;
    line.ms = static_cast<double>(ms);
    // Division is recorded as its typed line in place of rows, so such a try carries no rows.
    if (division_text_) {
      line.text = Cp437ToUtf8(*division_text_);
      return;
    }
    line.rows.reserve(rows_.size());
    for (const TypedRow& row : rows_) {
      RecordRow& r = line.rows.emplace_back();
      r.kind = RowKindOf(row.kind);
      r.keys.reserve(row.keys.size());
      for (const TypedKey& key : row.keys) r.keys.push_back({KeyName(key.key), static_cast<double>(key.column)});
      r.value = row.value;
      // A row without an expected value of its own is measured against the problem's answer.
      r.expected = row.expected.value_or(problem_.expected);
      r.has_value = r.has_expected = true;
    }
  });
  // Cleared outside the callback, so the next try starts empty even when this line could not be
  // made.
  rows_.clear();
  division_text_.reset();
}

// Reads the tally as it stands, so it must come before the next SetStarted, which resets it.
void RecordWriter::SetDone() {
  Write([&](RecordLine& line) {
    line.type = RecordType::kSet;
    line.operation = OperationOf(set_operation_);
    line.set = set_number_;
    RecordTotals& totals = line.Totals();
    totals.count = set_count_;
    totals.outcomes = {static_cast<double>(set_outcomes_[0]), static_cast<double>(set_outcomes_[1]),
                       static_cast<double>(set_outcomes_[2]), static_cast<double>(set_outcomes_[3])};
  });
}

void RecordWriter::RunEnded(const RunSummary& summary) {
  // Only the first end is recorded; a later call changes nothing.
  if (run_ended_) return;
  run_ended_ = true;
  Write([&](RecordLine& line) {
    line.type = RecordType::kRun;
    RecordTotals& totals = line.Totals();
    totals.flavour = FlavourOf(summary.adapter_code);
    // Rounding to hundredths removes the digits that widening a float brings in: 12.34 arrives as
    // about 12.34000015, becomes 1234 after the rounding and is recorded as 12.34.
    if (summary.seed_seconds) totals.seed = std::round(static_cast<double>(*summary.seed_seconds) * 100) / 100;
    // ScoreTable's rows are those of the OperationCodes 1 to 4.
    for (const auto& [code, named] : kOperationOfCode)
      totals.scores[static_cast<std::size_t>(named)] = OutcomesOf(summary.scores[static_cast<std::size_t>(code - 1)]);
    totals.end = EndOf(summary.ending.end);
    totals.status = StatusNumber(summary.status);
    if (summary.ending.error)
      totals.error = RecordError{static_cast<double>(static_cast<int>(summary.ending.error->code)),
                                 static_cast<double>(static_cast<int>(summary.ending.error->location))};
  });
}

std::optional<std::string> RecordWriter::Failure() const {
  std::optional<std::string> failure = file_->Failure();
  // A failure told by the file goes first; the count of unmade lines is told only when the file
  // has none.
  if (lines_unmade_ > 0 && !failure) {
    failure = "the learning record " + file_->path() + " is missing " + std::to_string(lines_unmade_) +
              " lines of this run (out of memory)";
  }
  return failure;
}

}  // namespace qw
