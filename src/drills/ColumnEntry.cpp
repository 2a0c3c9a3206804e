#include "drills/ColumnEntry.h"

#include <optional>

#include "control/Program.h"
#include "platform/Keys.h"
#include "platform/Numbers.h"

namespace qw {
namespace {

// Where one answer row stands: its digits go from `first_col` leftwards; the
// row ends by itself when the next digit would land on `stop_col`.
struct AnswerRow {
  int row;
  int first_col;
  double first_place_value;
  int stop_col;
};

constexpr AnswerRow kAnswerRow{13, 44, 1, 41};
constexpr AnswerRow kTensRow{14, 43, 10, 40};
constexpr AnswerRow kTotalRow{16, 44, 1, 40};

bool IsDigitKey(Key key) { return !key.extended() && key.code() >= '0' && key.code() <= '9'; }

// The ones column of every row; the record counts columns from it.
constexpr int kOnesCol = 44;

// Reads one row; `typed`, when given, gets every key taken with the column
// its digit landed in.
float ReadAnswerRow(Program& p, const AnswerRow& row, TypedRow* typed = nullptr) {
  float value = 0;
  int col = row.first_col;
  double place_value = row.first_place_value;
  for (;;) {
    const Key key = p.WaitKey();
    if (typed) typed->keys.push_back({key, IsDigitKey(key) ? kOnesCol + 1 - col : 0});
    if (IsEnter(key)) return value;
    // Extended keys and every other character are no digits.
    if (!IsDigitKey(key)) continue;
    value = ToSingle(value + TextValue(key.text()) * place_value);
    p.Locate(row.row, col);
    p.PrintText(key.text(), Ending::kLine);
    --col;
    place_value *= 10;
    if (col == row.stop_col) {
      p.DropNextEnter();
      return value;
    }
  }
}

// The row as the presenter hears of it.
ColumnRow RowOfKind(RowKind kind) {
  switch (kind) {
    case RowKind::kAnswer: return ColumnRow::kAnswer;
    case RowKind::kOnes: return ColumnRow::kOnesProduct;
    case RowKind::kTens: return ColumnRow::kTensProduct;
    case RowKind::kTotal: return ColumnRow::kTotal;
  }
  return ColumnRow::kAnswer;
}

// Tells the presenter that a column answer is typed, and that it is in once
// the entry returns or is cut short (the break key, the end of the run).
class ColumnEntryHint {
 public:
  explicit ColumnEntryHint(Program& p) : presenter_(p.presenter()) {}
  ~ColumnEntryHint() { presenter_.ColumnEntry(ColumnRow::kNone); }
  ColumnEntryHint(const ColumnEntryHint&) = delete;
  ColumnEntryHint& operator=(const ColumnEntryHint&) = delete;

 private:
  Presenter& presenter_;
};

// Reads one row and tells the record about it, when one is kept.
float ReadRecordedRow(Program& p, const AnswerRow& row, RowKind kind, std::optional<float> expected = {}) {
  p.presenter().ColumnEntry(RowOfKind(kind));
  RecordSink* record = p.record();
  if (!record) return ReadAnswerRow(p, row);
  TypedRow typed;
  typed.kind = kind;
  typed.expected = expected;
  typed.value = ReadAnswerRow(p, row, &typed);
  record->RowTyped(typed);
  return typed.value;
}

void PrintAt(Program& p, int row, int col, const char* text) {
  p.Locate(row, col);
  p.PrintText(text, Ending::kLine);
}

}  // namespace

float EnterColumnAnswer(Program& p) {
  const ColumnEntryHint hint(p);
  return ReadRecordedRow(p, kAnswerRow, RowKind::kAnswer);
}

float EnterMultiplicationWorksheet(Program& p, float a, float b) {
  const ColumnEntryHint hint(p);
  const double tens_digit = Floor(static_cast<double>(b) / 10);
  const float expected_tens = ToSingle(tens_digit * 10 * a);
  const float expected_ones = ToSingle((b - tens_digit * 10) * a);

  if (b < 10) return ReadRecordedRow(p, kAnswerRow, RowKind::kAnswer);
  const float ones_product = ReadRecordedRow(p, kAnswerRow, RowKind::kOnes, expected_ones);

  PrintAt(p, 14, 37, "?");
  const float tens_product = ReadRecordedRow(p, kTensRow, RowKind::kTens, expected_tens);
  PrintAt(p, 14, 39, "+");
  PrintAt(p, 15, 39, "------");
  PrintAt(p, 16, 37, "?");
  const float answer = ReadRecordedRow(p, kTotalRow, RowKind::kTotal);

  // The marks only point at the partial products; the try is judged on the
  // total alone.
  if (ones_product != expected_ones) PrintAt(p, 13, 46, "WRONG");
  if (tens_product != expected_tens) PrintAt(p, 14, 46, "WRONG");
  p.Locate(20, 20);
  return answer;
}

}  // namespace qw
