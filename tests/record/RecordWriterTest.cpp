// The learning record of runs in the process: every try with its keys and
// the columns the digits landed in, the sets, the run line however the run
// ends, and the record agreeing with the results table.
#include "record/RecordWriter.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "drills/DrillSupport.h"
#include "drills/ProblemSet.h"
#include "record/KeyNames.h"
#include "record/RecordClock.h"
#include "record/RecordSupport.h"

namespace qw {
namespace {

using test::Drawn;
using test::Json;
using test::RecordedProgram;

// Keys one by one: a character, or a named key ("Enter", "Left").
using KeyList = std::vector<std::string>;

// A key name of one character goes in as it is and a longer one gets braces, so {"Left", "1", " "}
// becomes "{Left}1 ". The run then reads back the same keys that KeysJson expects in the record.
std::string ScriptOf(const KeyList& keys) {
  std::string script;
  for (const std::string& k : keys) script += k.size() == 1 ? k : "{" + k + "}";
  return script;
}

// The keys that type `value` from the right, Enter unless the row fills up
// with `most` digits.
KeyList DigitsOf(long value, int most) {
  // Digits are taken in reverse because a row is filled from its ones column leftwards: 112 is
  // typed 2, 1, 1.
  const std::string digits = std::to_string(value);
  KeyList keys;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) keys.emplace_back(1, *it);
  // A full row ends without Enter, so one more would be left over for whatever reads keys next.
  // With `most` at 3, 82 becomes 2, 8, Enter, while 112 gets no Enter.
  if (static_cast<int>(digits.size()) < most) keys.emplace_back("Enter");
  return keys;
}

bool IsDigit(const std::string& key) { return key.size() == 1 && key[0] >= '0' && key[0] <= '9'; }

// The record of a row typed with `keys`, its first digit in `first_column`
// (1 ones, 2 tens).
Json KeysJson(const KeyList& keys, int first_column) {
  // Columns are counted over digits only. Keys such as Left or Enter keep their place in the list
  // but get a null column and do not move the count: Left, 1, x gives null, 1, null.
  Json all = Json::array();
  int column = first_column;
  for (const std::string& k : keys) {
    // Both branches are wrapped in Json so that the conditional has a single type.
    all.push_back({{"key", k}, {"column", IsDigit(k) ? Json(column++) : Json(nullptr)}});
  }
  return all;
}

// Adds up the digits by place, ones first, and skips every other key. The keys 6, 5, Enter give 56
// from column 1 and 560 from column 2, where the place starts at 10. A row without digits is worth
// 0, as when Enter is pressed at once.
long RowValue(const KeyList& keys, int first_column) {
  long value = 0;
  long place = first_column == 2 ? 10 : 1;
  for (const std::string& k : keys) {
    if (!IsDigit(k)) continue;
    value += (k[0] - '0') * place;
    place *= 10;
  }
  return value;
}

// The common fields of every line of one run.
void ExpectCommonFields(const std::vector<Json>& lines) {
  // An ASSERT in a helper returns from the helper only and the calling test goes on. It is needed
  // here because front() on an empty vector is undefined.
  ASSERT_FALSE(lines.empty());
  // The id of the first line is the one that the others are held to. The empty default makes an
  // absent field fail the comparison instead of throwing.
  const std::string run = lines.front().value("run", "");
  EXPECT_EQ(run.size(), 32u);
  EXPECT_EQ(run.find_first_not_of("0123456789abcdef"), std::string::npos) << run;
  for (const Json& line : lines) {
    EXPECT_EQ(line.value("learner", ""), "ann");
    EXPECT_EQ(line.value("time", ""), test::kWallTime);
    EXPECT_EQ(line.value("run", ""), run);
  }
}

// A row of a try, as typed.
using Rows = std::vector<KeyList>;

// One problem and the keys typed at it. `tries` gets the drawn numbers and returns one Rows for
// each try: three rows (ones, tens, total) when `worksheet` is set, a single answer row otherwise.
// The test indexes the rows by kind, so the two have to match.
struct ColumnCase {
  const char* label;
  test::SeededProblem seeded;
  bool worksheet;  // multiplication by a two-digit number
  std::function<std::vector<Rows>(const Drawn&)> tries;
  const char* outcome;  // the set's outcome counted
};

// GoogleTest finds this by argument-dependent lookup and prints the label when a case fails, in
// place of the bytes of the struct.
void PrintTo(const ColumnCase& c, std::ostream* os) { *os << c.label; }

class ColumnTries : public ::testing::TestWithParam<ColumnCase> {};

// Types a set of one problem from start to end, then rebuilds from the same key lists what the
// record should hold. KeysJson gives the keys with their columns and RowValue the number they
// make, so the expected values do not come from the writer.
TEST_P(ColumnTries, RecordEveryKeyWithTheColumnItLandedIn) {
  const ColumnCase& c = GetParam();
  const int op = c.seeded.operation;
  const Drawn& d = c.seeded.problem;
  const std::vector<Rows> tries = c.tries(d);
  // The script answers the count with 1, types the rows of every try, declines another set with n,
  // and leaves the results with the last Enter.
  std::string script = "1{Enter}";
  for (const Rows& rows : tries)
    for (const KeyList& row : rows) script += ScriptOf(row);
  script += "n{Enter}{Enter}";

  RecordedProgram run(script);
  // The generator has to be in this state before the run draws its problem, or the numbers on the
  // page would not be those that the keys were made for.
  run.program->random = test::StateOf(c.seeded);
  EXPECT_EQ(run.Run({StepId::kRunProblemSet, op}).status, ExitStatus::kOk);

  const std::vector<Json> lines = run.Lines();
  ExpectCommonFields(lines);
  const std::vector<Json> try_lines = run.LinesOf("try");
  // Stops the test here when the counts differ, because the loop below indexes both lists with the
  // same number.
  ASSERT_EQ(try_lines.size(), tries.size());
  const char* operations[] = {"addition", "subtraction", "multiplication", "division"};
  const std::vector<std::string> kinds =
      c.worksheet ? std::vector<std::string>{"ones", "tens", "total"} : std::vector<std::string>{"answer"};
  // Taking 52 x 35 as an example, the rows are 5 * 52 = 260, 3 * 10 * 52 = 1560 and 1820. The tens
  // row is held to its full value with the zero, though the learner types only 156 from the tens
  // column.
  const long row_expected[] = {(d.b % 10) * d.a, (d.b / 10) * 10 * d.a, d.expected};
  for (std::size_t t = 0; t < tries.size(); ++t) {
    SCOPED_TRACE("try " + std::to_string(t + 1));
    const Json& line = try_lines[t];
    // Operations are numbered from 1, the array from 0.
    EXPECT_EQ(line["operation"], operations[op - 1]);
    EXPECT_EQ(line["set"], 1);
    EXPECT_EQ(line["problem"], 1);
    EXPECT_EQ(line["a"], d.a);
    EXPECT_EQ(line["b"], d.b);
    EXPECT_EQ(line["expected"], d.expected);
    EXPECT_EQ(line["try"], t + 1);
    EXPECT_EQ(line["ms"], test::kTryMs);
    EXPECT_FALSE(line.contains("text"));
    const Rows& rows = tries[t];
    // The rows are indexed through a const reference below, where an index past the end would be
    // undefined, so a wrong count has to stop the test.
    ASSERT_EQ(line["rows"].size(), kinds.size());
    long answer = 0;
    for (std::size_t r = 0; r < kinds.size(); ++r) {
      const Json& row = line["rows"][r];
      // The tens row starts in column 2, which changes both the columns recorded for its digits
      // and the value they add up to.
      const int first_column = kinds[r] == "tens" ? 2 : 1;
      EXPECT_EQ(row["kind"], kinds[r]);
      EXPECT_EQ(row["keys"], KeysJson(rows[r], first_column)) << row["keys"].dump();
      answer = RowValue(rows[r], first_column);
      EXPECT_EQ(row["value"], answer);
      EXPECT_EQ(row["expected"], c.worksheet ? row_expected[r] : d.expected);
    }
    // The answer is the last row's (the total), whatever the partial products.
    EXPECT_EQ(line["answer"], answer);
    // Only the total decides. A try with a wrong partial product and the right total still counts
    // as correct.
    EXPECT_EQ(line["correct"], answer == d.expected);
  }

  const std::vector<Json> sets = run.LinesOf("set");
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0]["operation"], operations[op - 1]);
  EXPECT_EQ(sets[0]["count"], 1);
  // Exactly one outcome is 1 and the rest are written as 0, not left out, since the whole objects
  // are compared.
  Json outcomes = {{"first", 0}, {"second", 0}, {"third", 0}, {"wrong", 0}};
  outcomes[c.outcome] = 1;
  EXPECT_EQ(sets[0]["outcomes"], outcomes);
  // With a single set in the run, the scores of its operation equal the outcomes of that set.
  EXPECT_EQ(run.LinesOf("run").at(0)["scores"][operations[op - 1]], outcomes);
  EXPECT_EQ(lines.back()["type"], "run");
}

// The labels become part of the test names, so each has to be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(
    Operations, ColumnTries,
    ::testing::Values(
        ColumnCase{"AdditionRightAtOnce", test::kAdditionProblem, false,
                   [](const Drawn& d) { return std::vector<Rows>{{DigitsOf(d.expected, 3)}}; }, "first"},
        ColumnCase{"SubtractionWrongThenRightWithKeysThatLandNowhere", test::kSubtractionProblem, false,
                   [](const Drawn& d) {
                     // Only the 1 lands in a column, so the row is worth 1. Left, x, the space, F1
                     // and Enter are still recorded, each with a null column.
                     return std::vector<Rows>{{{"Left", "1", "x", " ", "F1", "Enter"}}, {DigitsOf(d.expected, 3)}};
                   },
                   "second"},
        ColumnCase{"OneDigitMultiplierWrongThreeTimes", test::kMultiplicationByOneDigit, false,
                   [](const Drawn&) {
                     // 999 fills the row by itself; no one-digit product is 999.
                     return std::vector<Rows>{{{"Enter"}}, {{"9", "9", "9"}}, {{"Backspace", "0", "Enter"}}};
                   },
                   "wrong"},
        ColumnCase{"WorksheetRightOnTheThirdTryWithAWrongPartialProduct", test::kMultiplicationByTwoDigits, true,
                   [](const Drawn& d) {
                     // The ones product for a multiplier of 35 and a multiplicand of 52 is 5 * 52
                     // = 260.
                     const long ones = (d.b % 10) * d.a;
                     const long tens = (d.b / 10) * d.a;  // typed without its zero
                     // First come three empty rows, worth 0 each. The second try has both partial
                     // products right and the total one too high. The third has the ones product
                     // one too high but the right total, and that makes the outcome "third".
                     return std::vector<Rows>{
                         {{"Enter"}, {"Enter"}, {"Enter"}},
                         {DigitsOf(ones, 3), DigitsOf(tens, 3), DigitsOf(d.expected + 1, 4)},
                         {DigitsOf(ones + 1, 3), DigitsOf(tens, 3), DigitsOf(d.expected, 4)},
                     };
                   },
                   "third"}),
    [](const ::testing::TestParamInfo<ColumnCase>& p) { return std::string(p.param.label); });

// Division is typed as a line of text, so its tries carry `text` where the other operations carry
// `rows`. Two wrong answers and then the right one put the problem under "third".
TEST(DivisionTries, RecordTheLineTypedThatWasReadAsTheAnswer) {
  const Drawn& d = test::kDivisionProblem.problem;
  // "2a" is not a number: asked again, and only the line taken counts.
  RecordedProgram run("1{Enter}2a{Enter}12.5{Enter}0.1{Enter}" + std::to_string(d.expected) + "{Enter}n{Enter}{Enter}");
  run.program->random = test::StateOf(test::kDivisionProblem);
  EXPECT_EQ(run.Run({StepId::kRunProblemSet, kDivision}).status, ExitStatus::kOk);
  const std::vector<Json> tries = run.LinesOf("try");
  ASSERT_EQ(tries.size(), 3u);
  // Held as Json so that fractions and the whole quotient fit in one array and compare with the
  // record by numeric value.
  const Json answers[] = {12.5, 0.1, d.expected};
  const std::string texts[] = {"12.5", "0.1", std::to_string(d.expected)};
  for (std::size_t t = 0; t < 3; ++t) {
    SCOPED_TRACE(t);
    EXPECT_EQ(tries[t]["operation"], "division");
    EXPECT_EQ(tries[t]["a"], d.a);
    EXPECT_EQ(tries[t]["b"], d.b);
    EXPECT_EQ(tries[t]["expected"], d.expected);
    EXPECT_EQ(tries[t]["answer"], answers[t]);
    EXPECT_EQ(tries[t]["text"], texts[t]);
    // Only the last of the three lines is the quotient.
    EXPECT_EQ(tries[t]["correct"], t == 2);
    EXPECT_EQ(tries[t]["ms"], test::kTryMs);
    EXPECT_FALSE(tries[t].contains("rows"));
  }
  // The shortest form of the single the learner typed, not its double.
  EXPECT_NE(run.Lines().at(1).dump().find("\"answer\":0.1,"), std::string::npos);
  EXPECT_EQ(run.LinesOf("set").at(0)["outcomes"]["third"], 1);
}

// The outcome of one problem: 1 to 3 right on that try, 4 wrong three times.
struct Planned {
  int op;
  std::vector<int> outcomes;
  std::vector<Drawn> problems;  // the draws of the seed, one an outcome
};

// Plays five sets through the menu and compares four accounts of the same scores: the set lines
// added up, the run line, the program's score table and the table on the screen. Addition comes
// twice, so its scores have to be sums over sets: {1, 4, 2} and {3} give one in each column.
TEST(RecordOfARun, AgreesWithItsResultsTable) {
  // The problems are the draws of seed 4321 for these sets in this order, so the seed, the sets
  // and the problems have to be changed together. The empty subtraction set still needs a set
  // line, with a count of 0.
  const std::vector<Planned> sets = {
      {kAddition, {1, 4, 2}, {{59, 53, 112}, {34, 79, 113}, {35, 47, 82}}},
      {kDivision, {3, 1}, {{280, 14, 20}, {208, 8, 26}}},
      {kMultiplication, {1, 2, 4}, {{52, 35, 1820}, {38, 65, 2470}, {63, 41, 2583}}},
      {kAddition, {3}, {{76, 83, 159}}},
      {kSubtraction, {}, {}},
  };
  std::string script;
  for (std::size_t s = 0; s < sets.size(); ++s) {
    // At the menu the operation is one key without Enter and the count follows with Enter, so
    // three additions are "13{Enter}".
    script += std::to_string(sets[s].op) + std::to_string(sets[s].outcomes.size()) + "{Enter}";
    for (std::size_t i = 0; i < sets[s].outcomes.size(); ++i) {
      const int outcome = sets[s].outcomes[i];
      const Drawn& d = sets[s].problems[i];
      // Outcome 1 has no wrong try before the right one, outcome 3 has two, and outcome 4 has
      // three wrong tries with no right one after them.
      const int wrong_tries = outcome == 4 ? 3 : outcome - 1;
      for (int t = 0; t < wrong_tries; ++t) script += test::WrongDigitKeys(sets[s].op, d);
      if (outcome < 4) script += test::RightKeys(sets[s].op, d);
    }
    // A y goes back for the next set. The last set is answered with n, and the Enter after the
    // loop leaves the results table.
    script += s + 1 < sets.size() ? "y{Enter}" : "n{Enter}";
  }
  script += "{Enter}";
  RecordedProgram run(script);
  run.program->random.Seed(4321.0f);
  EXPECT_EQ(run.Run({StepId::kShowMainMenu}).status, ExitStatus::kOk);

  const std::vector<Json> lines = run.Lines();
  ExpectCommonFields(lines);
  const std::vector<Json> set_lines = run.LinesOf("set");
  ASSERT_EQ(set_lines.size(), sets.size());
  const char* operations[] = {"addition", "subtraction", "multiplication", "division"};
  const char* columns[] = {"first", "second", "third", "wrong"};
  // Indexed from 0 by operation and outcome. It has to start at zero because the addition row is
  // added to by two sets.
  long summed[4][4] = {};
  std::size_t tries_planned = 0;
  for (std::size_t s = 0; s < sets.size(); ++s) {
    EXPECT_EQ(set_lines[s]["set"], s + 1);
    EXPECT_EQ(set_lines[s]["operation"], operations[sets[s].op - 1]);
    EXPECT_EQ(set_lines[s]["count"], sets[s].outcomes.size());
    for (int col = 0; col < 4; ++col) summed[sets[s].op - 1][col] += set_lines[s]["outcomes"][columns[col]].get<long>();
    // Outcomes 3 and 4 both took three tries, hence the limit. The sets come to 6 + 4 + 6 + 3 + 0
    // = 19 try lines.
    for (const int outcome : sets[s].outcomes) tries_planned += static_cast<std::size_t>(std::min(outcome, 3));
  }
  EXPECT_EQ(run.LinesOf("try").size(), tries_planned);

  // The results table as the learner saw it.
  std::string table;
  // There is no break, so the last screen with this prompt is the one kept.
  for (const std::string& seen : run.presenter.seen)
    if (seen.find("Press the <Enter/Return> key") != std::string::npos) table = seen;
  const std::vector<std::vector<long>> shown = test::ResultsCounts(table);
  // Four rows are indexed below. On a mismatch the screen text is printed, so that a changed
  // layout can be told from wrong counts.
  ASSERT_EQ(shown.size(), 4u) << table;

  const Json run_line = run.LinesOf("run").at(0);
  EXPECT_EQ(lines.back(), run_line);
  EXPECT_EQ(run_line["end"], "normal");
  EXPECT_EQ(run_line["status"], 0);
  EXPECT_EQ(run_line["flavour"], nullptr);  // started at the menu: no flavour chosen
  EXPECT_EQ(run_line["seed"], nullptr);     // nor a seed from the clock
  for (int op = 1; op <= 4; ++op) {
    for (int col = 1; col <= 4; ++col) {
      SCOPED_TRACE(std::string(operations[op - 1]) + " " + columns[col - 1]);
      const long recorded = run_line["scores"][operations[op - 1]][columns[col - 1]].get<long>();
      // The score table counts operations and outcomes from 1, the other two arrays from 0.
      EXPECT_EQ(recorded, static_cast<long>(run.program->score_table.at(op, col)));
      EXPECT_EQ(recorded, shown[static_cast<std::size_t>(op - 1)][static_cast<std::size_t>(col - 1)]);
      EXPECT_EQ(recorded, summed[op - 1][col - 1]);
    }
  }
}

// One way for a run to end. `arrange` changes the program before it starts and may be empty,
// `first` is the step the run begins with, and `end`, `status` and `error` are what the run line
// should say.
struct EndCase {
  const char* label;
  std::string keys;
  std::function<void(RecordedProgram&)> arrange;
  Next first;
  const char* end;
  int status;
  Json error;  // null: no error on the line
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.label; }

class RunEnds : public ::testing::TestWithParam<EndCase> {};

// The hook copies the record at the moment the presenter finishes. If that copy equals the record
// read after the run, the run line was already written by then and nothing was added later.
TEST_P(RunEnds, WriteTheRunLineBeforeTheScreenIsGivenBack) {
  const EndCase& c = GetParam();
  RecordedProgram run(c.keys);
  // The cases that pass nullptr leave the function empty, and calling an empty std::function
  // throws.
  if (c.arrange) c.arrange(run);
  std::vector<Json> at_finish;
  run.presenter.on_finish = [&] { at_finish = run.Lines(); };
  const RunResult result = run.Run(c.first);
  EXPECT_EQ(StatusNumber(result.status), c.status);
  const std::vector<Json> lines = run.Lines();
  // If the hook never ran, the copy would be empty and differ from the record, which the next
  // check requires to have lines.
  EXPECT_EQ(at_finish, lines);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(run.LinesOf("run").size(), 1u);
  const Json& last = lines.back();
  EXPECT_EQ(last["type"], "run");
  EXPECT_EQ(last["end"], c.end);
  EXPECT_EQ(last["status"], c.status);
  // A run without an error has no `error` field at all, not a null one.
  if (c.error.is_null())
    EXPECT_FALSE(last.contains("error")) << last.dump();
  else
    EXPECT_EQ(last["error"], c.error);
}

// Gives the presenter the number of keys and the status to quit with. The cases below use a
// signal's status for the end "signal" and kOk for "window-closed", so the status is what tells
// the two apart.
void QuitAfter(RecordedProgram& run, std::size_t keys, ExitStatus status) {
  run.presenter.quit_after = keys;
  run.presenter.quit_status = status;
}

// An error can come with either status: the one that the trap reports ends with 0, the one raised
// inside the trap with 1, and both put their code and location on the run line.
INSTANTIATE_TEST_SUITE_P(
    Ends, RunEnds,
    ::testing::Values(
        // Cut short in the middle of a row: the try and its set get no line.
        EndCase{
            "BreakKeyInARow", "1{Enter}5{Break}x", nullptr, {StepId::kRunProblemSet, kAddition}, "break", 130, nullptr},
        EndCase{
            "KeyScriptRanOut", "1{Enter}", nullptr, {StepId::kRunProblemSet, kAddition}, "keys-ran-out", 3, nullptr},
        EndCase{"Sigterm",
                "1{Enter}5",
                [](RecordedProgram& run) { QuitAfter(run, 3, SignalStatus(SIGTERM)); },
                {StepId::kRunProblemSet, kAddition},
                "signal",
                128 + SIGTERM,
                nullptr},
        EndCase{"Sighup",
                "1{Enter}5",
                [](RecordedProgram& run) { QuitAfter(run, 1, SignalStatus(SIGHUP)); },
                {StepId::kRunProblemSet, kAddition},
                "signal",
                128 + SIGHUP,
                nullptr},
        EndCase{"WindowClosed",
                "1{Enter}",
                [](RecordedProgram& run) { QuitAfter(run, 2, ExitStatus::kOk); },
                {StepId::kRunProblemSet, kAddition},
                "window-closed",
                0,
                nullptr},
        // The trap reports a configuration it cannot read and ends the run.
        EndCase{"ErrorReport",
                "",
                [](RecordedProgram& run) { std::filesystem::create_directory(run.dir.path() / "qwizard.cfg"); },
                {StepId::kRunProgram},
                "error-report",
                0,
                {{"code", 75}, {"location", 200}}},
        EndCase{"ErrorInTheTrap",
                "x",
                [](RecordedProgram& run) {
                  // The missing file cannot be made.
                  auto real = run.program->files.calls().open;
                  // `real` is captured by value because the member it was copied from is being
                  // replaced. Through a reference the wrapper would call itself without end.
                  run.program->files.calls().open = [real](const char* path, int flags, mode_t mode) {
                    // O_TMPFILE shares a bit with O_DIRECTORY, so the whole mask is compared. A
                    // plain bit test would also refuse to open directories.
                    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
                      // Callers of open learn the reason from errno, so a refusal has to set it
                      // along with returning -1.
                      errno = EACCES;
                      return -1;
                    }
                    return real(path, flags, mode);
                  };
                },
                {StepId::kRunProgram},
                "error",
                1,
                {{"code", 70}, {"location", 400}}}),
    [](const ::testing::TestParamInfo<EndCase>& p) { return std::string(p.param.label); });

TEST(RunLine, GivesTheFlavourAndTheSeedOfAWholeRun) {
  // No configuration file: the adapter prompt, CGA, the instructions
  // declined, then End Program at the menu.
  RecordedProgram run("2y{Enter}x{Enter}5{Enter}");
  // Set before the run because the seed is read from this clock: 34200.51 seconds is 09:30:00.51.
  run.clock = FixedClock(34200.51);
  EXPECT_EQ(run.Run().status, ExitStatus::kOk);
  const std::vector<Json> lines = run.Lines();
  // No set was practised, so the run line is the whole record.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["flavour"], "cga");
  // The seconds with their hundredths, as --seed-time takes them back.
  EXPECT_NE(lines[0].dump().find("\"seed\":34200.51,"), std::string::npos) << lines[0].dump();
  EXPECT_EQ(lines[0]["end"], "normal");
  // Every operation appears in the scores with its four zeros even when none was practised.
  const Json zero = {{"first", 0}, {"second", 0}, {"third", 0}, {"wrong", 0}};
  EXPECT_EQ(lines[0]["scores"],
            Json({{"addition", zero}, {"subtraction", zero}, {"multiplication", zero}, {"division", zero}}));
}

TEST(RunIds, AreNewForEveryRun) {
  std::set<std::string> ids;
  // The set drops duplicates, so it reaches 100 only if no id came twice. An id is 32 lowercase
  // hexadecimal digits, which is 128 bits.
  for (int i = 0; i < 100; ++i) {
    const std::string id = NewRunId();
    EXPECT_EQ(id.size(), 32u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
    ids.insert(id);
  }
  EXPECT_EQ(ids.size(), 100u);
}

TEST(IsoTimeUtc, HasMillisecondsAndTheZoneEvenBeforeTheEpoch) {
  using std::chrono::milliseconds;
  using std::chrono::system_clock;
  struct Case {
    system_clock::time_point when;
    const char* text;
  };
  // One millisecond before the epoch has to round down to the second before, giving 23:59:59.999.
  // Cutting towards zero would leave second 0 and a negative fraction. Milliseconds are padded to
  // three digits, so a whole second ends in .000.
  const Case cases[] = {
      {system_clock::from_time_t(1797845400) + milliseconds(123), "2026-12-21T09:30:00.123Z"},
      {system_clock::from_time_t(0), "1970-01-01T00:00:00.000Z"},
      {system_clock::from_time_t(0) - milliseconds(1), "1969-12-31T23:59:59.999Z"},
      {system_clock::from_time_t(951782400) + milliseconds(999), "2000-02-29T00:00:00.999Z"},
  };
  for (const Case& c : cases) EXPECT_EQ(IsoTimeUtc(c.when), c.text);
}

TEST(KeyNames, NameKeysAsKeyScriptsDo) {
  struct Case {
    Key key;
    const char* name;
  };
  // Control codes without a name of their own are written with a caret, code 1 as ^A. A byte above
  // 127 is read in the code page and written as UTF-8, and an extended key without a name falls
  // back to its scan number.
  const Case cases[] = {
      {CharKey('7'), "7"},
      {CharKey(kEnterCode), "Enter"},
      {CharKey(kEscapeCode), "Esc"},
      {CharKey(kBackspaceCode), "Backspace"},
      {CharKey('\t'), "Tab"},
      {CharKey(1), "^A"},
      {CharKey(static_cast<char>(0x82)), "\u00e9"},  // code page 437
      {ExtendedKey(Scan::kLeft), "Left"},
      {ExtendedKey(Scan::kF12), "F12"},
      {Key::Extended(static_cast<Scan>(84)), "scan 84"},  // Shift+F1
  };
  for (const Case& c : cases) EXPECT_EQ(KeyName(c.key), c.name);
}

}  // namespace
}  // namespace qw
