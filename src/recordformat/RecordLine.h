// One line of the learning record as a value, and the line as JSON both
// ways, by the tables of RecordSchema.h: FormatRecordLine writes it (the
// RecordWriter of src/record/, once per try, set and run), ParseRecordLine
// reads it (the RecordReader of src/report/, for every line of every file,
// from the parser's events without building a tree, so that a line costs
// little time and no more memory than the value it fills).
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "recordformat/RecordSchema.h"

namespace qw {

// One key typed into a row.
struct RecordKey {
  std::string name;
  double column = 0;  // from the right, from 1; 0 for a key that landed nowhere (null)
};

// One row of a column answer.
struct RecordRow {
  using Kind = RecordRowKind;
  Kind kind = Kind::kOther;
  double value = 0;
  double expected = 0;
  bool has_value = false;
  bool has_expected = false;
  std::vector<RecordKey> keys;  // when the parse keeps them (RowKeys)
};

struct RecordOutcomes {
  double first = 0;
  double second = 0;
  double third = 0;
  double wrong = 0;
};

struct RecordError {
  double code = 0;
  double location = 0;
};

// What a set line (count, outcomes) and a run line (the rest) give beyond
// the common fields.
struct RecordTotals {
  double count = 0;
  RecordOutcomes outcomes;

  std::optional<RecordFlavour> flavour;
  std::optional<double> seed;
  std::array<RecordOutcomes, kRecordOperationCount> scores{};  // by RecordOperation
  std::optional<RecordEnd> end;
  double status = 0;
  std::optional<RecordError> error;
};

// The totals of a line, held apart from it and copied with it.
class HeldTotals : public std::unique_ptr<RecordTotals> {
 public:
  HeldTotals() = default;
  HeldTotals(const HeldTotals& other) : unique_ptr(other ? std::make_unique<RecordTotals>(*other) : nullptr) {}
  HeldTotals& operator=(const HeldTotals& other) {
    if (this != &other) reset(other ? new RecordTotals(*other) : nullptr);
    return *this;
  }
  HeldTotals(HeldTotals&&) noexcept = default;
  HeldTotals& operator=(HeldTotals&&) noexcept = default;
  ~HeldTotals() = default;
};

// A line of the record. The common fields (type, learner, time, run) are
// those of every line; then those of a try (of which a set line gives the
// operation and the set too), and the totals of a set or a run line, held
// apart so that a try, most of a record, stays small.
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
  std::optional<std::string> text;  // a division's line typed, in place of rows

  HeldTotals totals;  // none for a try, and for a line that gives none

  // The totals, made when there are none yet.
  RecordTotals& Totals();

  // The date part of `time` ("2026-12-21"), or empty when `time` has none.
  std::string_view Date() const;
};

// The line as JSON, without its line end, its fields in the schema's order.
// Text that is not UTF-8 (a learner's name from the command line) is written
// with replacement characters, never refused. Throws only when memory runs
// out.
std::string FormatRecordLine(const RecordLine& line);

// Whether a parse keeps the keys of each row. The report reads a row's value
// against what it should hold and passes the keys over, which keeps a line
// to a few allocations.
enum class RowKeys : std::uint8_t { kPassedOver, kKept };

// Parses one line (without its line end). False, with the reason in `why`,
// when it is not JSON or not a whole record line; a line of a type other
// than try, set and run parses as kOther (a later kind of line, ignored).
// A try must give a learner, its operation, whole numbers a and b, a try
// from 1 to 3 and whether it is correct; an expected answer it leaves out is
// worked out from a and b.
bool ParseRecordLine(std::string_view text, RecordLine& line, std::string& why, RowKeys keys = RowKeys::kPassedOver);

}  // namespace qw
