// Every kind of line the writer makes, read back by the reader field for
// field: tries with each kind of row and with a division's text, sets, and
// runs with each end and flavour, with and without their optional fields.
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "control/AdapterCodes.h"
#include "control/OperationCodes.h"
#include "record/RecordSupport.h"
#include "record/RecordWriter.h"
#include "recordformat/RecordLine.h"
#include "support/MemoryLines.h"

namespace qw {
namespace {

// Drives a RecordWriter through the calls of a drill, keeps its lines in memory and compares what
// ParseRecordLine makes of them with values worked out by hand. A fixed run id and a fake clock
// make the fields common to the lines exact. A line appears when TryJudged, SetDone or RunEnded
// closes what came before it, so a set is started, a problem shown and its rows typed before the
// judgement. The writer carries set numbers and outcomes from call to call, which is why each
// test, and each run case, starts with a fresh Written.
constexpr const char* kRunId = "0123456789abcdef0123456789abcdef";

// Member order matters: the writer's initializer uses lines and clock, so both must be declared,
// and thus built, before it. They are also destroyed after it.
struct Written {
  std::vector<std::string> lines;
  test::FakeRecordClock clock;
  RecordWriter writer{std::make_unique<test::MemoryLines>(lines), "ann\xff", kRunId, clock};
};

// The lines read back, keys and all; a line that does not parse fails.
std::vector<RecordLine> ReadBack(const std::vector<std::string>& lines) {
  // Sized up front so that read[i] belongs to lines[i] even when an earlier line fails to parse.
  std::vector<RecordLine> read(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string why;
    // EXPECT, as gtest's ASSERT macros cannot be used in a function that returns a value. The row
    // keys are asked for because the try test compares them one by one.
    EXPECT_TRUE(ParseRecordLine(lines[i], read[i], why, RowKeys::kKept)) << why << ": " << lines[i];
  }
  return read;
}

// The learner's stray byte 0xFF comes back as the three bytes of U+FFFD. The time can be one
// constant because the fake wall clock stands still, unlike its monotonic clock.
void ExpectCommon(const RecordLine& line, RecordType type) {
  EXPECT_EQ(line.type, type);
  EXPECT_EQ(line.learner, "ann\xef\xbf\xbd");  // not UTF-8: replaced
  EXPECT_EQ(line.time, test::kWallTime);
  EXPECT_EQ(line.run, kRunId);
}

// Takes the first character only, so control keys such as "\r" and "\x1b" are written like any
// other.
Key KeyOf(const char* text) { return CharKey(text[0]); }

// The fields down to correct are fed to the writer; the rest are what the reader must return. The
// cases fill them by position, so a field moved here must move in each case too.
struct TryCase {
  // Also used as the test's name, so it must be unique and hold only characters gtest accepts
  // there.
  const char* label;
  ShownProblem problem;
  std::vector<TypedRow> rows;
  std::optional<std::string> division_text;  // as typed, in code page 437
  // An infinity stands for a try without a finite answer; the line then has no answer field.
  float answer;
  bool correct;
  // What the reader gives back.
  RecordOperation operation;
  std::optional<std::string> text;
  std::vector<RecordRow> rows_read;
};

// gtest finds this by argument-dependent lookup and shows the label in place of a dump of the
// struct's bytes.
void PrintTo(const TryCase& c, std::ostream* os) { *os << c.label; }

class RecordRoundTrip : public ::testing::TestWithParam<TryCase> {};

TEST_P(RecordRoundTrip, ATryComesBackFieldForField) {
  const TryCase& c = GetParam();
  Written w;
  w.writer.SetStarted(c.problem.operation, 5);
  w.writer.ProblemShown(c.problem);
  for (const TypedRow& row : c.rows) w.writer.RowTyped(row);
  // Skipped when there is no text, so the other cases prove that the field stays absent.
  if (c.division_text) w.writer.DivisionTyped(*c.division_text);
  w.writer.TryJudged(c.answer, c.correct);
  const std::vector<RecordLine> read = ReadBack(w.lines);
  ASSERT_EQ(read.size(), 1u);
  const RecordLine& line = read[0];
  ExpectCommon(line, RecordType::kTry);
  EXPECT_EQ(line.operation, c.operation);
  EXPECT_EQ(line.set, 1);
  EXPECT_EQ(line.problem, c.problem.problem_number);
  // The reader holds doubles, the problem singles. A single such as 0.1f widened to double is not
  // the double 0.1, so both sides are compared as singles.
  EXPECT_EQ(static_cast<float>(line.a), c.problem.a);
  EXPECT_EQ(static_cast<float>(line.b), c.problem.b);
  EXPECT_EQ(static_cast<float>(line.expected), c.problem.expected);
  EXPECT_EQ(line.has_answer, std::isfinite(c.answer));
  if (line.has_answer) {
    EXPECT_EQ(static_cast<float>(line.answer), c.answer);
  }
  EXPECT_EQ(line.try_number, c.problem.try_number);
  EXPECT_EQ(line.correct, c.correct);
  // The monotonic clock moves 1250 ms at each look, so this holds only if the writer looks once at
  // the start of the try and once at its end; a look in between would make it 2500.
  EXPECT_EQ(line.ms, test::kTryMs);
  EXPECT_EQ(line.text, c.text);
  // Must stop the test on a mismatch, since the loop indexes rows_read by the same r.
  ASSERT_EQ(line.rows.size(), c.rows_read.size());
  for (std::size_t r = 0; r < line.rows.size(); ++r) {
    SCOPED_TRACE(r);
    const RecordRow& got = line.rows[r];
    const RecordRow& want = c.rows_read[r];
    EXPECT_EQ(got.kind, want.kind);
    // Both are required even where the typed row had no expected value: the writer then falls back
    // on the problem's, as 85 in ColumnAnswer and 884 in the Worksheet total.
    EXPECT_TRUE(got.has_value && got.has_expected);
    EXPECT_EQ(static_cast<float>(got.value), static_cast<float>(want.value));
    EXPECT_EQ(static_cast<float>(got.expected), static_cast<float>(want.expected));
    EXPECT_EQ(got.more_keys, want.more_keys);
    ASSERT_EQ(got.keys.size(), want.keys.size());
    for (std::size_t k = 0; k < got.keys.size(); ++k) {
      EXPECT_EQ(got.keys[k].name, want.keys[k].name);
      EXPECT_EQ(got.keys[k].column, want.keys[k].column);
    }
  }
  EXPECT_EQ(line.totals, nullptr);
}

using Kind = RecordRowKind;

// Columns count from the right: 5 in column 1 and 7 in column 2 make 75, judged wrong against 47 +
// 38 = 85. The worksheet is 34 x 26: 34 x 6 = 204, 34 x 20 = 680, total 884. Its answer of 0 is
// passed as correct, which shows that the writer records the judgement it is given and makes none
// itself. Byte 0x82 of code page 437 is é, hence C3 A9 in UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Tries, RecordRoundTrip,
    ::testing::Values(TryCase{"ColumnAnswer",
                              {kAddition, 1, 2, 47, 38, 85},
                              {{RowKind::kAnswer,
                                {{KeyOf("5"), 1}, {KeyOf("7"), 2}, {ExtendedKey(Scan::kLeft), 0}, {KeyOf("\r"), 0}},
                                75,
                                std::nullopt}},
                              std::nullopt,
                              75,
                              false,
                              RecordOperation::kAddition,
                              std::nullopt,
                              {{Kind::kAnswer, 75, 85, true, true, {{"5", 1}, {"7", 2}, {"Left", 0}, {"Enter", 0}}}}},
                      TryCase{"Worksheet",
                              {kMultiplication, 3, 3, 34, 26, 884},
                              {{RowKind::kOnes, {{KeyOf("4"), 1}, {KeyOf("0"), 2}, {KeyOf("2"), 3}}, 204, 204},
                               {RowKind::kTens, {{KeyOf("8"), 2}, {KeyOf("6"), 3}, {KeyOf("\b"), 0}}, 680, 680},
                               {RowKind::kTotal, {{KeyOf("\x1b"), 0}, {ExtendedKey(Scan::kF1), 0}}, 0, std::nullopt}},
                              std::nullopt,
                              0,
                              true,
                              RecordOperation::kMultiplication,
                              std::nullopt,
                              {{Kind::kOnes, 204, 204, true, true, {{"4", 1}, {"0", 2}, {"2", 3}}},
                               {Kind::kTens, 680, 680, true, true, {{"8", 2}, {"6", 3}, {"Backspace", 0}}},
                               {Kind::kTotal, 0, 884, true, true, {{"Esc", 0}, {"F1", 0}}}}},
                      // A row that took more keys than it keeps: the count
                      // of the rest comes back beside the keys kept.
                      TryCase{"KeysLeftOut",
                              {kAddition, 1, 1, 4, 3, 7},
                              {{RowKind::kAnswer, {{KeyOf("x"), 0}, {KeyOf("7"), 1}}, 7, std::nullopt, 100000}},
                              std::nullopt,
                              7,
                              true,
                              RecordOperation::kAddition,
                              std::nullopt,
                              {{Kind::kAnswer, 7, 7, true, true, {{"x", 0}, {"7", 1}}, 100000}}},
                      TryCase{"NoRowsAndSingles",
                              {kSubtraction, 1.5, 1, 134, 57, 0.1f},
                              {},
                              std::nullopt,
                              std::numeric_limits<float>::infinity(),
                              false,
                              RecordOperation::kSubtraction,
                              std::nullopt,
                              {}},
                      TryCase{"Division",
                              {kDivision, 2, 1, 56, 7, 8},
                              {},
                              std::string("7.5 \x82"),
                              7.5f,
                              false,
                              RecordOperation::kDivision,
                              std::string("7.5 \xc3\xa9"),
                              {}}),
    [](const ::testing::TestParamInfo<TryCase>& p) { return std::string(p.param.label); });

// A set's line counts its problems by the try that ended them.
TEST(RecordRoundTripSet, TheSetAndItsOutcomesComeBack) {
  Written w;
  w.writer.SetStarted(kAddition, 3);
  // The expected answer is 3, so 4 is a wrong one.
  const auto ask = [&](double problem, int try_number, bool correct) {
    w.writer.ProblemShown({kAddition, problem, try_number, 1, 2, 3});
    w.writer.TryJudged(correct ? 3 : 4, correct);
  };
  // Problem 1 is right at the first try, problem 2 wrong at all three, problem 3 right at the
  // third. That gives first 1, second 0, third 1 and wrong 1: the misses on the way to a right
  // answer are not counted.
  ask(1, 1, true);
  ask(2, 1, false);
  ask(2, 2, false);
  ask(2, 3, false);
  ask(3, 1, false);
  ask(3, 2, false);
  ask(3, 3, true);
  w.writer.SetDone();
  w.writer.SetStarted(kDivision, 1);
  w.writer.SetDone();
  const std::vector<RecordLine> read = ReadBack(w.lines);
  // Seven tries and two sets; the first set's line follows its tries at index 7.
  ASSERT_EQ(read.size(), 9u);
  const RecordLine& set = read[7];
  ExpectCommon(set, RecordType::kSet);
  EXPECT_EQ(set.operation, RecordOperation::kAddition);
  EXPECT_EQ(set.set, 1);
  ASSERT_NE(set.totals, nullptr);
  EXPECT_EQ(set.totals->count, 3);
  EXPECT_EQ(set.totals->outcomes.first, 1);
  EXPECT_EQ(set.totals->outcomes.second, 0);
  EXPECT_EQ(set.totals->outcomes.third, 1);
  EXPECT_EQ(set.totals->outcomes.wrong, 1);
  const RecordLine& empty = read[8];
  EXPECT_EQ(empty.operation, RecordOperation::kDivision);
  // Set numbers run on through the run and do not restart with a new operation.
  EXPECT_EQ(empty.set, 2);
  ASSERT_NE(empty.totals, nullptr);
  // The count is the number given to SetStarted, not the problems answered: here it is 1 with no
  // outcomes.
  EXPECT_EQ(empty.totals->count, 1);
  EXPECT_EQ(empty.totals->outcomes.first + empty.totals->outcomes.wrong, 0);
}

// Inputs first, then what the reader returns, filled by position. Adapter codes 0 and 2.5 match no
// flavour and must come back as none.
struct RunCase {
  RunEnd end;
  float adapter_code;
  std::optional<float> seed_seconds;
  std::optional<ProgramError> error;
  ExitStatus status;
  // What the reader gives back.
  RecordEnd end_read;
  std::optional<RecordFlavour> flavour;
  std::optional<double> seed;
};

TEST(RecordRoundTripRun, EveryEndAndFlavourComesBack) {
  const ProgramError file_error{ErrorCode::kDiskFull, Location::kRunProgram};
  // An absent seed and a seed of 0 are different cases and must stay so. An error in the trap
  // reads back as the plain error end.
  const RunCase cases[] = {
      {RunEnd::kNormal, kMonochrome, 34200.51f, std::nullopt, ExitStatus::kOk, RecordEnd::kNormal,
       RecordFlavour::kMonochrome, 34200.51},
      {RunEnd::kErrorReport, kCga, std::nullopt, file_error, ExitStatus::kOk, RecordEnd::kErrorReport,
       RecordFlavour::kCga, std::nullopt},
      {RunEnd::kErrorInTrap, 0, 0.0f, file_error, ExitStatus::kErrorInTrap, RecordEnd::kError, std::nullopt, 0},
      {RunEnd::kBreak, kEgaVga, 86399.99f, std::nullopt, ExitStatus::kBreak, RecordEnd::kBreak, RecordFlavour::kEgaVga,
       86399.99},
      {RunEnd::kSignal, kEgaVga, 1, std::nullopt, SignalStatus(SIGTERM), RecordEnd::kSignal, RecordFlavour::kEgaVga, 1},
      {RunEnd::kWindowClosed, 2.5f, 1, std::nullopt, ExitStatus::kOk, RecordEnd::kWindowClosed, std::nullopt, 1},
      {RunEnd::kKeysRanOut, kCga, 1, std::nullopt, ExitStatus::kKeysRanOut, RecordEnd::kKeysRanOut, RecordFlavour::kCga,
       1},
      {RunEnd::kQuit, kMonochrome, 1, std::nullopt, ExitStatus::kUsage, RecordEnd::kQuit, RecordFlavour::kMonochrome,
       1},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.end));
    Written w;
    RunSummary summary;
    summary.adapter_code = c.adapter_code;
    summary.seed_seconds = c.seed_seconds;
    // Gives the sixteen cells the values 0 to 15, so a swapped row or column shows up;
    // multiplication, at op 2, holds 8 to 11.
    for (std::size_t op = 0; op < 4; ++op)
      for (std::size_t column = 0; column < 4; ++column)
        summary.scores[op][column] = static_cast<float>(op * 4 + column);
    summary.ending = {c.end, c.error};
    summary.status = c.status;
    w.writer.RunEnded(summary);
    w.writer.RunEnded(summary);  // once only
    const std::vector<RecordLine> read = ReadBack(w.lines);
    ASSERT_EQ(read.size(), 1u);
    const RecordLine& run = read[0];
    ExpectCommon(run, RecordType::kRun);
    ASSERT_NE(run.totals, nullptr);
    const RecordTotals& t = *run.totals;
    EXPECT_EQ(t.end, c.end_read);
    EXPECT_EQ(t.flavour, c.flavour);
    // Compared as doubles on purpose: 34200.51f must be written with its short decimals and read
    // as 34200.51, not as the longer value the single widens to.
    EXPECT_EQ(t.seed, c.seed);
    EXPECT_EQ(t.status, StatusNumber(c.status));
    // ScoreTable's rows are the OperationCodes 1 to 4, the record's by name.
    const RecordOperation in_menu_order[] = {RecordOperation::kAddition, RecordOperation::kSubtraction,
                                             RecordOperation::kMultiplication, RecordOperation::kDivision};
    for (std::size_t op = 0; op < 4; ++op) {
      // The index is the RecordOperation's own value, so the check does not depend on both
      // enumerations having the same order.
      const RecordOutcomes& o = t.scores[static_cast<std::size_t>(in_menu_order[op])];
      const double base = static_cast<double>(op * 4);
      EXPECT_EQ((std::vector<double>{o.first, o.second, o.third, o.wrong}),
                (std::vector<double>{base, base + 1, base + 2, base + 3}));
    }
    // Stops here on a mismatch, so that the error is there to be dereferenced below.
    ASSERT_EQ(t.error.has_value(), c.error.has_value());
    if (c.error) {
      // The enumerators come back as bare numbers: kDiskFull as 61, kRunProgram as 100.
      EXPECT_EQ(t.error->code, 61);
      EXPECT_EQ(t.error->location, 100);
    }
  }
}

}  // namespace
}  // namespace qw
