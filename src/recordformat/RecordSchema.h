// The learning record's schema, once: the kinds of line, the fields of each
// in the order they are written, the type of every field, and the names of
// the operations, the kinds of row, the ends of a run and the flavours.
// doc/RECORD.md describes the same format for people.
//
// RecordLine.cpp writes and reads lines by these tables (the writer of
// src/record/ makes a RecordLine of the drill's events; the reader of
// src/report/ parses lines into one), so both sides agree by construction.
// A name read that the tables do not hold is a later kind of line or value,
// passed over by the reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace qw {

// A value of the record and its name in the lines.
template <typename Enum>
struct Named {
  Enum value;
  std::string_view name;
};

// The name of `value` in `table`; empty for a value without one (kOther).
template <typename Enum, std::size_t N>
constexpr std::string_view NameIn(const Named<Enum> (&table)[N], Enum value) {
  for (const Named<Enum>& entry : table)
    if (entry.value == value) return entry.name;
  return {};
}

// The value named `name` in `table`, when it holds one.
template <typename Enum, std::size_t N>
constexpr std::optional<Enum> FindIn(const Named<Enum> (&table)[N], std::string_view name) {
  for (const Named<Enum>& entry : table)
    if (entry.name == name) return entry.value;
  return std::nullopt;
}

// --- The values named in the lines ---

// GCC (12) takes a scoped enum's values for declarations that shadow the
// program's constants of the same name (kAddition, the OperationCode 1),
// which only a qualified name can reach.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"

enum class RecordType : std::uint8_t { kTry, kSet, kRun, kOther };
inline constexpr Named<RecordType> kRecordTypes[] = {
    {RecordType::kTry, "try"},
    {RecordType::kSet, "set"},
    {RecordType::kRun, "run"},
};

// In the order of the menu's choices 1 to 4.
enum class RecordOperation : std::uint8_t { kAddition, kSubtraction, kMultiplication, kDivision };
inline constexpr Named<RecordOperation> kRecordOperations[] = {
    {RecordOperation::kAddition, "addition"},
    {RecordOperation::kSubtraction, "subtraction"},
    {RecordOperation::kMultiplication, "multiplication"},
    {RecordOperation::kDivision, "division"},
};
inline constexpr std::size_t kRecordOperationCount = std::size(kRecordOperations);

// "addition", ... as the record names them.
constexpr const char* OperationName(RecordOperation operation) { return NameIn(kRecordOperations, operation).data(); }

enum class RecordRowKind : std::uint8_t { kAnswer, kOnes, kTens, kTotal, kOther };
inline constexpr Named<RecordRowKind> kRecordRowKinds[] = {
    {RecordRowKind::kAnswer, "answer"},
    {RecordRowKind::kOnes, "ones"},
    {RecordRowKind::kTens, "tens"},
    {RecordRowKind::kTotal, "total"},
};

enum class RecordEnd : std::uint8_t {
  kNormal,
  kErrorReport,
  kError,
  kBreak,
  kSignal,
  kWindowClosed,
  kKeysRanOut,
  kQuit,
};
inline constexpr Named<RecordEnd> kRecordEnds[] = {
    {RecordEnd::kNormal, "normal"},
    {RecordEnd::kErrorReport, "error-report"},
    {RecordEnd::kError, "error"},
    {RecordEnd::kBreak, "break"},
    {RecordEnd::kSignal, "signal"},
    {RecordEnd::kWindowClosed, "window-closed"},
    {RecordEnd::kKeysRanOut, "keys-ran-out"},
    {RecordEnd::kQuit, "quit"},
};

enum class RecordFlavour : std::uint8_t { kMonochrome, kCga, kEgaVga };
inline constexpr Named<RecordFlavour> kRecordFlavours[] = {
    {RecordFlavour::kMonochrome, "monochrome"},
    {RecordFlavour::kCga, "cga"},
    {RecordFlavour::kEgaVga, "ega-vga"},
};

#pragma GCC diagnostic pop

// --- The fields ---

// How a field's value is written. Every number is written as the program
// holds it: a whole number as an integer, any other in the shortest decimal
// form that gives the same value back (for kSingle, the same single: 0.1,
// not 0.100000001).
enum class ValueType : std::uint8_t {
  kString,    // a string, in UTF-8
  kInteger,   // a whole number
  kSingle,    // a number the program holds as a single
  kNumber,    // a number the program holds as a double
  kBoolean,   // true or false
  kRows,      // an array of row objects (RowField)
  kKeys,      // an array of key objects (KeyField)
  kOutcomes,  // an object of the four outcome counts (OutcomeField)
  kScores,    // an object of one outcomes object per operation, by its name
  kError,     // an object of an error's code and location (ErrorField)
};

template <typename Field>
struct FieldSpec {
  Field field;
  std::string_view name;
  ValueType type;
  bool nullable;  // may be null: none, or a number that is not finite
};

// The field of `field` in `table` (each table lists every field once, in
// the order of its enum).
template <typename Field, std::size_t N>
constexpr const FieldSpec<Field>& SpecIn(const FieldSpec<Field> (&table)[N], Field field) {
  return table[static_cast<std::size_t>(field)];
}

// Whether `table` lists its fields in the order of their enum, as SpecIn
// needs.
template <typename Field, std::size_t N>
constexpr bool InFieldOrder(const FieldSpec<Field> (&table)[N]) {
  for (std::size_t i = 0; i < N; ++i)
    if (static_cast<std::size_t>(table[i].field) != i) return false;
  return static_cast<std::size_t>(Field::kOther) == N;
}

// The field named `name` in `table`, or kOther.
template <typename Field, std::size_t N>
constexpr Field FieldIn(const FieldSpec<Field> (&table)[N], std::string_view name) {
  // The reader looks up every key of every line: the length and the first
  // letter rule out most names before their bytes are compared.
  if (name.empty()) return Field::kOther;
  for (const FieldSpec<Field>& spec : table)
    if (spec.name.size() == name.size() && spec.name[0] == name[0] && spec.name == name) return spec.field;
  return Field::kOther;
}

// The fields of a line, of every type.
enum class LineField : std::uint8_t {
  // Every line.
  kType,
  kLearner,
  kTime,
  kRun,
  // A try (and, of these, a set: operation, set).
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
  kText,
  // A set.
  kCount,
  kOutcomes,
  // A run.
  kFlavour,
  kSeed,
  kScores,
  kEnd,
  kStatus,
  kError,
  kOther,
};
inline constexpr FieldSpec<LineField> kLineFields[] = {
    {LineField::kType, "type", ValueType::kString, false},
    {LineField::kLearner, "learner", ValueType::kString, false},
    {LineField::kTime, "time", ValueType::kString, false},  // ISO 8601 UTC, "2026-12-21T09:30:00.123Z"
    {LineField::kRun, "run", ValueType::kString, false},    // 32 hexadecimal digits, the same on every line of a run
    {LineField::kOperation, "operation", ValueType::kString, false},
    {LineField::kSet, "set", ValueType::kInteger, false},          // within the run, from 1
    {LineField::kProblem, "problem", ValueType::kNumber, true},    // within its set, from 1
    {LineField::kA, "a", ValueType::kSingle, true},                // for division the dividend
    {LineField::kB, "b", ValueType::kSingle, true},                // for division the divisor
    {LineField::kExpected, "expected", ValueType::kSingle, true},  // the right answer
    {LineField::kAnswer, "answer", ValueType::kSingle, true},      // the answer given
    {LineField::kTry, "try", ValueType::kInteger, false},          // 1 to 3
    {LineField::kCorrect, "correct", ValueType::kBoolean, false},
    {LineField::kMs, "ms", ValueType::kInteger, true},  // from the problem shown for this try to its answer
    {LineField::kRows, "rows", ValueType::kRows, false},
    {LineField::kText, "text", ValueType::kString, false},   // division: the line typed
    {LineField::kCount, "count", ValueType::kNumber, true},  // problems asked for
    {LineField::kOutcomes, "outcomes", ValueType::kOutcomes, false},
    {LineField::kFlavour, "flavour", ValueType::kString, true},
    {LineField::kSeed, "seed", ValueType::kNumber, true},  // seconds since midnight, with hundredths
    {LineField::kScores, "scores", ValueType::kScores, false},
    {LineField::kEnd, "end", ValueType::kString, false},
    {LineField::kStatus, "status", ValueType::kInteger, false},  // the exit status
    {LineField::kError, "error", ValueType::kError, false},
};

// Where a field stands in a line of a type.
enum class Presence : std::uint8_t {
  kNeeded,     // always written; a reader refuses a try without it
  kAlways,     // always written
  kSometimes,  // rows or text: one of the two; error: for error ends only
};

struct FieldUse {
  LineField field;
  Presence presence;
};

// The fields of each type of line, in the order they are written.
inline constexpr FieldUse kTryFields[] = {
    {LineField::kType, Presence::kNeeded},      {LineField::kLearner, Presence::kNeeded},
    {LineField::kTime, Presence::kAlways},      {LineField::kRun, Presence::kAlways},
    {LineField::kOperation, Presence::kNeeded}, {LineField::kSet, Presence::kAlways},
    {LineField::kProblem, Presence::kAlways},   {LineField::kA, Presence::kNeeded},
    {LineField::kB, Presence::kNeeded},         {LineField::kExpected, Presence::kAlways},
    {LineField::kAnswer, Presence::kAlways},    {LineField::kTry, Presence::kNeeded},
    {LineField::kCorrect, Presence::kNeeded},   {LineField::kMs, Presence::kAlways},
    {LineField::kText, Presence::kSometimes},   {LineField::kRows, Presence::kSometimes},
};
inline constexpr FieldUse kSetFields[] = {
    {LineField::kType, Presence::kNeeded},      {LineField::kLearner, Presence::kAlways},
    {LineField::kTime, Presence::kAlways},      {LineField::kRun, Presence::kAlways},
    {LineField::kOperation, Presence::kAlways}, {LineField::kSet, Presence::kAlways},
    {LineField::kCount, Presence::kAlways},     {LineField::kOutcomes, Presence::kAlways},
};
inline constexpr FieldUse kRunFields[] = {
    {LineField::kType, Presence::kNeeded},    {LineField::kLearner, Presence::kAlways},
    {LineField::kTime, Presence::kAlways},    {LineField::kRun, Presence::kAlways},
    {LineField::kFlavour, Presence::kAlways}, {LineField::kSeed, Presence::kAlways},
    {LineField::kScores, Presence::kAlways},  {LineField::kEnd, Presence::kAlways},
    {LineField::kStatus, Presence::kAlways},  {LineField::kError, Presence::kSometimes},
};

// The fields of a line of `type`, in the order they are written; none for
// kOther.
constexpr std::span<const FieldUse> FieldsOf(RecordType type) {
  switch (type) {
    case RecordType::kTry: return kTryFields;
    case RecordType::kSet: return kSetFields;
    case RecordType::kRun: return kRunFields;
    case RecordType::kOther: break;
  }
  return {};
}

// One row of a column answer.
enum class RowField : std::uint8_t { kKind, kKeys, kMoreKeys, kValue, kExpected, kOther };
inline constexpr FieldSpec<RowField> kRowFields[] = {
    {RowField::kKind, "kind", ValueType::kString, false},
    // The keys taken, in the order typed: the first 64 (kRowKeysKept).
    {RowField::kKeys, "keys", ValueType::kKeys, false},
    // The keys taken after those the row lists; written only when there
    // were more (lines written before it have none).
    {RowField::kMoreKeys, "more_keys", ValueType::kInteger, false},
    {RowField::kValue, "value", ValueType::kSingle, true},
    {RowField::kExpected, "expected", ValueType::kSingle, true},  // what the row should hold
};

// One key typed into a row.
enum class KeyField : std::uint8_t { kKey, kColumn, kOther };
inline constexpr FieldSpec<KeyField> kKeyFields[] = {
    {KeyField::kKey, "key", ValueType::kString, false},  // named as in key scripts
    // The column the digit landed in, from the right (1 ones); null for a
    // key that landed nowhere.
    {KeyField::kColumn, "column", ValueType::kInteger, true},
};

// The problems of a set, or of an operation over a run (scores), by the try
// that ended them.
enum class OutcomeField : std::uint8_t { kFirst, kSecond, kThird, kWrong, kOther };
inline constexpr FieldSpec<OutcomeField> kOutcomeFields[] = {
    {OutcomeField::kFirst, "first", ValueType::kInteger, false},
    {OutcomeField::kSecond, "second", ValueType::kInteger, false},
    {OutcomeField::kThird, "third", ValueType::kInteger, false},
    {OutcomeField::kWrong, "wrong", ValueType::kInteger, false},  // still wrong after the third try
};

// The error a run ended with, as its report shows it.
enum class ErrorField : std::uint8_t { kCode, kLocation, kOther };
inline constexpr FieldSpec<ErrorField> kErrorFields[] = {
    {ErrorField::kCode, "code", ValueType::kInteger, false},
    {ErrorField::kLocation, "location", ValueType::kInteger, false},
};

static_assert(InFieldOrder(kLineFields) && InFieldOrder(kRowFields) && InFieldOrder(kKeyFields) &&
              InFieldOrder(kOutcomeFields) && InFieldOrder(kErrorFields));

}  // namespace qw
