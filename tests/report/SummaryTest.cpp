#include "report/Summary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "report/ReportFormats.h"
#include "support/TryLine.h"

namespace qw {
namespace {

const std::string kFixtures = QWIZARD_SOURCE_DIR "/tests/report/fixtures/";

// Binary mode leaves line ends untranslated, so the \r\n of the CSV form is compared as it stands.
std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Follows the order the builder is used in: Add for each line, EndFile after each file, Finish
// once at the end. The callbacks hold the local builder by reference, so they are valid only
// inside this function. A failed read marks the test as failed but still returns a summary.
Summary SummaryOf(const std::vector<std::string>& files) {
  SummaryBuilder builder;
  RecordVisitor visitor;
  visitor.line = [&](const RecordLine& line, const LinePlace&) { builder.Add(line); };
  visitor.file_end = [&](const std::string&) { builder.EndFile(); };
  std::string error;
  EXPECT_TRUE(ReadRecords(files, visitor, error)) << error;
  return builder.Finish();
}

// Digits after the second are cut off, not rounded: 14999 gives 14000, and 4380, 4390 and 4399 all
// give 4300.
TEST(TimeHistogram, TheMedianToTwoSignificantDigits) {
  struct Case {
    std::vector<double> ms;
    double median;
  };
  const Case cases[] = {
      {{4380}, 4300},
      {{4380, 4390, 4399}, 4300},
      {{1000, 9000}, 1000},  // the lower of the two middle ones
      {{1000, 2000, 9000}, 2000},
      {{42}, 42},
      {{450.7}, 450},
      {{14999}, 14000},
      {{123456}, 120000},
      {{5e6}, 1e6},  // past the last bucket
      {{0}, 0},
  };
  for (const Case& c : cases) {
    TimeHistogram h;
    for (double ms : c.ms) h.Add(ms);
    EXPECT_EQ(h.MedianMs(), c.median) << c.ms[0];
  }
  // With no times there is no median at all, which differs from the median of 0 that a single time
  // of 0 gives.
  EXPECT_FALSE(TimeHistogram().MedianMs());
  // The lowest time of a bucket must fall into that same bucket, or a median would be reported
  // under a value belonging to its neighbour.
  for (int bucket = 0; bucket < TimeHistogram::kBuckets; ++bucket)
    ASSERT_EQ(TimeHistogram::BucketOf(TimeHistogram::LowestMs(bucket)), bucket) << bucket;
}

TEST(DayTimes, TheMedianNearTheTrueOne) {
  DayTimes few;
  for (double ms : {3000.0, 5000.0, 60000.0}) few.Add(ms);
  // DayTimes is held only to a factor of 1.26 here, about 3968 to 6300 for a true median of 5000.
  // The other two times, 3000 and 60000, lie outside that range, so picking the wrong one fails.
  EXPECT_GT(*few.MedianMs(), 5000 / 1.26);
  EXPECT_LT(*few.MedianMs(), 5000 * 1.26);
  // Times spread evenly on a log scale from 1 s to 100 s: the median is 10 s.
  DayTimes many;
  // The middle one of these 1001 times is i = 500: 1000 * 100^0.5 = 10000.
  for (int i = 0; i <= 1000; ++i) many.Add(1000 * std::pow(100.0, i / 1000.0));
  EXPECT_NEAR(*many.MedianMs(), 10000, 200);
  EXPECT_FALSE(DayTimes().MedianMs());
}

TEST(MissCounter, ExactWithinItsCapacityAndKeepsWhatIsMissedMostBeyondIt) {
  MissCounter small(4);
  const ProblemKey seven_eight{RecordOperation::kMultiplication, 7, 8};
  for (int i = 0; i < 3; ++i) small.Add(seven_eight);
  // Two different problems fit into four counters, so the counts are still exact.
  small.Add({RecordOperation::kAddition, 47, 38});
  EXPECT_TRUE(small.exact());
  // Asking for more than there are gives just the two, the most missed first.
  auto top = small.Top(5);
  ASSERT_EQ(top.size(), 2u);
  EXPECT_EQ(top[0].first, seven_eight);
  EXPECT_EQ(top[0].second, 3u);

  // A thousand different problems missed once each, and 7 x 8 after every
  // second one: a third of all misses, it stays at the top in four counters.
  for (std::uint32_t i = 0; i < 1000; ++i) {
    // i % 80 and i / 80 together differ for each i, so no problem repeats: the first number runs
    // from 10 to 89, the second from 10 to 22.
    small.Add({RecordOperation::kAddition, 10 + i % 80, 10 + i / 80});
    if (i % 2 == 0) small.Add(seven_eight);
  }
  // Beyond its capacity the counter reports itself as inexact, so only the top problem is checked
  // below, not its count.
  EXPECT_FALSE(small.exact());
  top = small.Top(1);
  ASSERT_EQ(top.size(), 1u);
  EXPECT_EQ(top[0].first, seven_eight);
}

TEST(Dates, DaysAndBack) {
  EXPECT_EQ(DaysOfDate("1970-01-01"), 0);
  EXPECT_EQ(DaysOfDate("2026-12-21"), 20808);
  // 2024 is a leap year, so 29 February lies between the two dates.
  EXPECT_EQ(DaysOfDate("2024-03-01").value() - DaysOfDate("2024-02-28").value(), 2);
  EXPECT_FALSE(DaysOfDate("2026-13-01"));
  EXPECT_FALSE(DaysOfDate("2026-12"));
  // -1 is the day before 1970-01-01, so the way back must also work for negative days.
  for (std::int32_t days : {0, 19000, 20808, 21000, -1}) EXPECT_EQ(DaysOfDate(DateOfDays(days)), days);
}

TEST(Summary, TheClassFixture) {
  const Summary s = SummaryOf({kFixtures + "ann.jsonl", kFixtures + "ben.jsonl"});
  ASSERT_EQ(s.learners.size(), 2u);
  const LearnerSummary& ann = *s.learners[0];
  EXPECT_EQ(ann.name, "ann");
  EXPECT_EQ(ann.runs, 2u);
  const Outcomes add = ann.of(RecordOperation::kAddition).outcomes;
  EXPECT_EQ(add.first, 1u);
  EXPECT_EQ(add.second, 1u);
  EXPECT_EQ(add.third, 1u);
  EXPECT_EQ(add.wrong, 0u);
  // Each problem's time is the time of all its tries: 6 s, 3 s and 10 s.
  EXPECT_EQ(ann.of(RecordOperation::kAddition).times.MedianMs(), 6000);
  // A problem broken off (72 / 8, one wrong try, then a break) is not done.
  EXPECT_EQ(ann.of(RecordOperation::kDivision).outcomes.done(), 2u);
  EXPECT_EQ(ann.of(RecordOperation::kDivision).tries, 5u);
  EXPECT_EQ(PatternOverall(ann, ColumnPattern::kCarryForgottenTens).count, 2u);
  EXPECT_EQ(PatternOverall(ann, ColumnPattern::kBorrowNotTakenTens).count, 2u);
  const auto missed = MostMissed(ann, 1);
  ASSERT_EQ(missed.size(), 1u);
  EXPECT_EQ(ProblemText(missed[0].first.operation, missed[0].first.a, missed[0].first.b), "7 x 8");
  EXPECT_EQ(missed[0].second, 2u);
  EXPECT_EQ(s.whole_class->total().done(), ann.total().done() + s.learners[1]->total().done());
}

// Comparing the whole text covers the order of the learners as well as their figures.
TEST(Summary, TheOrderOfTheFilesChangesNothing) {
  const std::string one = RenderText(SummaryOf({kFixtures + "ann.jsonl", kFixtures + "ben.jsonl"}));
  const std::string other = RenderText(SummaryOf({kFixtures + "ben.jsonl", kFixtures + "ann.jsonl"}));
  EXPECT_EQ(one, other);
}

// The text and CSV forms of the class fixture, as a teacher sees them.
TEST(Summary, TextAndCsvOfTheClassFixture) {
  const Summary s = SummaryOf({kFixtures + "ann.jsonl", kFixtures + "ben.jsonl"});
  EXPECT_EQ(RenderText(s), FileText(kFixtures + "class.txt"));
  EXPECT_EQ(RenderCsv(s), FileText(kFixtures + "class.csv"));
  EXPECT_EQ(RenderCsvFacts(s), FileText(kFixtures + "class-facts.csv"));
  EXPECT_EQ(RenderCsvDates(s), FileText(kFixtures + "class-dates.csv"));
}

// A first try of `learner` on `date` ("2026-12-01"), right or not, in `ms`.
RecordLine FirstTry(const std::string& learner, const std::string& date, RecordOperation op, double a, double b,
                    bool right, double ms) {
  static double problem = 0;
  const double expected = op == RecordOperation::kDivision ? a / b : a * b;
  RecordLine line = test::TryLine(op, a, b, expected, right ? expected : expected + 1);
  line.learner = learner;
  line.time = date + "T09:00:00.000Z";
  line.problem = ++problem;
  line.ms = ms;
  return line;
}

// Facts whose first tries have known times, judged against 6 s and 4 s.
TEST(Summary, FactsCountedAndMarkedFluentFromTheirFirstTries) {
  const auto M = RecordOperation::kMultiplication;
  const std::vector<RecordLine> lines = {
      // 7 x 8: right in 3 s, 5 s and 9 s, wrong in 2 s; median 3 s.
      FirstTry("kim", "2026-12-01", M, 7, 8, true, 3000),
      FirstTry("kim", "2026-12-01", M, 7, 8, true, 5000),
      FirstTry("kim", "2026-12-02", M, 7, 8, false, 2000),
      FirstTry("kim", "2026-12-02", M, 7, 8, true, 9000),
      // 6 x 7 in 6.05 s, shown as 6 s: within 6 s.
      FirstTry("kim", "2026-12-02", M, 6, 7, true, 6050),
      // 6 x 8 in 6.1 s: not.
      FirstTry("kim", "2026-12-02", M, 6, 8, true, 6100),
      // 8 x 9 quick but wrong, twice.
      FirstTry("kim", "2026-12-02", M, 8, 9, false, 1000),
      FirstTry("kim", "2026-12-02", M, 8, 9, false, 1000),
      // 63 / 9 right with no time given.
      FirstTry("kim", "2026-12-02", RecordOperation::kDivision, 63, 9, true, -1),
  };
  struct Case {
    double fluent_seconds;
    const char* facts_csv;
    const char* dates_csv;
  };
  const Case cases[] = {
      {6,
       "learner,operation,fact,a,b,tries,first_try_right,median_seconds,fluent\r\n"
       "kim,multiplication,6 x 7,6,7,1,1,6,yes\r\n"
       "kim,multiplication,6 x 8,6,8,1,1,6.1,no\r\n"
       "kim,multiplication,7 x 8,7,8,4,3,3,yes\r\n"
       "kim,multiplication,8 x 9,8,9,2,0,1,no\r\n"
       "kim,division,63 / 9,63,9,1,1,,no\r\n",
       "learner,date,facts,fluent_facts,fluent_percent\r\n"
       "kim,2026-12-01,1,1,100\r\n"
       "kim,2026-12-02,5,1,20\r\n"},
      {4,
       "learner,operation,fact,a,b,tries,first_try_right,median_seconds,fluent\r\n"
       "kim,multiplication,6 x 7,6,7,1,1,6,no\r\n"
       "kim,multiplication,6 x 8,6,8,1,1,6.1,no\r\n"
       "kim,multiplication,7 x 8,7,8,4,3,3,no\r\n"
       "kim,multiplication,8 x 9,8,9,2,0,1,no\r\n"
       "kim,division,63 / 9,63,9,1,1,,no\r\n",
       "learner,date,facts,fluent_facts,fluent_percent\r\n"
       "kim,2026-12-01,1,1,100\r\n"
       "kim,2026-12-02,5,0,0\r\n"},
  };
  for (const Case& c : cases) {
    SummaryBuilder builder(c.fluent_seconds);
    for (const RecordLine& line : lines) builder.Add(line);
    const Summary s = builder.Finish();
    EXPECT_EQ(RenderCsvFacts(s), c.facts_csv) << c.fluent_seconds;
    EXPECT_EQ(RenderCsvDates(s), c.dates_csv) << c.fluent_seconds;
    // The class has the same facts; the CSV of the operations counts them.
    const FactsMet class_facts = FactsMetOf(*s.whole_class, RecordOperation::kMultiplication);
    EXPECT_EQ(class_facts.met, 4u);
    EXPECT_EQ(class_facts.fluent, c.fluent_seconds == 6 ? 2u : 0u);
    EXPECT_NE(RenderCsv(s).find(c.fluent_seconds == 6 ? ",4,2\r\n" : ",4,0\r\n"), std::string::npos);
  }
}

TEST(Summary, DatesAreKeptToTheLatestFewHundredWhateverTheRecordHolds) {
  SummaryBuilder builder;
  const std::int32_t first = *DaysOfDate("2020-01-01");
  const std::int32_t dates = static_cast<std::int32_t>(kMostDates) + 500;
  for (std::int32_t day = 0; day < dates; ++day)
    for (RecordOperation op : kOperations) builder.Add(FirstTry("kim", DateOfDays(first + day), op, 7, 7, true, 3000));
  const Summary s = builder.Finish();
  const LearnerSummary& kim = *s.learners[0];
  EXPECT_EQ(kim.fact_days.size(), kMostDates);
  EXPECT_EQ(kim.fact_days.rbegin()->first, first + dates - 1);  // the latest kept
  EXPECT_LE(kim.days.size(), kMostDates * kOperationCount);
  EXPECT_EQ(kim.days.rbegin()->first.first, first + dates - 1);
  // Every try still counts for the operations and the facts.
  EXPECT_EQ(kim.of(RecordOperation::kMultiplication).outcomes.first, static_cast<std::uint64_t>(dates));
  EXPECT_EQ(TallyOf(kim, FactIndex(RecordOperation::kMultiplication, 7, 7))->tries, static_cast<std::uint32_t>(dates));
}

TEST(DayTimes, NeverOutsideTheDaysTimes) {
  DayTimes zeros;
  for (int i = 0; i < 5; ++i) zeros.Add(0);
  EXPECT_EQ(zeros.MedianMs(), 0);
  DayTimes one;
  one.Add(2345);
  EXPECT_EQ(one.MedianMs(), 2345);
}

// A learner's runs are counted by their ids, whatever lines of them are
// there: a run that never wrote its run line (a crash, kill -9) counts, and
// one whose lines stand in two files or among another run's counts once.
TEST(Summary, CountsRunsByTheirIds) {
  struct Line {
    const char* learner;
    RecordType type;
    const char* run;
  };
  struct Case {
    const char* label;
    std::vector<std::vector<Line>> files;  // each ended with EndFile
    std::uint64_t ann_runs;
    std::uint64_t class_runs;
  };
  constexpr RecordType kTry = RecordType::kTry;
  constexpr RecordType kSet = RecordType::kSet;
  constexpr RecordType kRun = RecordType::kRun;
  const Case cases[] = {
      {"ended", {{{"ann", kTry, "a"}, {"ann", kSet, "a"}, {"ann", kRun, "a"}}}, 1, 1},
      {"no run line", {{{"ann", kTry, "a"}, {"ann", kTry, "a"}, {"ann", kTry, "b"}}}, 2, 2},
      {"a set line only", {{{"ann", kSet, "a"}}}, 1, 1},
      {"over two files", {{{"ann", kTry, "a"}}, {{"ann", kTry, "a"}, {"ann", kRun, "a"}}}, 1, 1},
      {"two runs at once", {{{"ann", kTry, "a"}, {"ann", kTry, "b"}, {"ann", kTry, "a"}, {"ann", kRun, "b"}}}, 2, 2},
      {"run lines without ids", {{{"ann", kRun, ""}, {"ann", kRun, ""}, {"ann", kTry, ""}}}, 2, 2},
      {"one id, two learners", {{{"ann", kTry, "a"}, {"ben", kTry, "a"}, {"ben", kRun, "a"}}}, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    SummaryBuilder builder;
    for (const auto& file : c.files) {
      for (const Line& l : file) {
        RecordLine line = test::TryLine(RecordOperation::kAddition, 1, 2, 3, 3);
        line.learner = l.learner;
        line.type = l.type;
        line.run = l.run;
        builder.Add(line);
      }
      builder.EndFile();
    }
    const Summary s = builder.Finish();
    EXPECT_EQ(s.learners.front()->runs, c.ann_runs);
    EXPECT_EQ(s.whole_class->runs, c.class_runs);
  }
}

// Past the ids a learner's count holds, runs whose lines stand together
// still count one each.
TEST(Summary, RunsPastTheIdsHeldStillCount) {
  SummaryBuilder builder;
  const std::size_t runs = RunIds::kMostRunIds + 100;
  for (std::size_t run = 0; run < runs; ++run) {
    RecordLine line = test::TryLine(RecordOperation::kAddition, 1, 2, 3, 3);
    line.run = std::to_string(run);
    builder.Add(line);
    line.type = RecordType::kRun;
    builder.Add(line);
  }
  EXPECT_EQ(builder.Finish().learners.front()->runs, runs);
}

// Names come from the records: a control character in one must neither
// reach a terminal or a spreadsheet raw nor start a line of its own (a name
// could forge a whole block of the report). Text and CSV show each escaped
// as JSON writes it, a backslash doubled; the HTML shows the name as text.
TEST(Summary, NamesFromTheRecordAreMadeSafe) {
  struct Case {
    const char* json;           // the name in the record's line
    const char* shown;          // in the text report
    const char* csv = nullptr;  // the CSV field, when it is not `shown`
  };
  const Case cases[] = {
      {R"(zoe, 2027-01-02, 1 run\n  addition 50 50)", R"(zoe, 2027-01-02, 1 run\n  addition 50 50)",
       R"("zoe, 2027-01-02, 1 run\n  addition 50 50")"},
      {R"(=cmd|' /C calc'!A0\u001b[2J<b>)", R"(=cmd|' /C calc'!A0\u001b[2J<b>)", R"('=cmd|' /C calc'!A0\u001b[2J<b>)"},
      {R"(bell\u0007 cr\r tab\t nul\u0000 del\u007f)", R"(bell\u0007 cr\r tab\t nul\u0000 del\u007f)"},
      {R"(c1\u009b2J nel\u0085 ls\u2028 ps\u2029)", R"(c1\u009b2J nel\u0085 ls\u2028 ps\u2029)"},
      {R"(back\\slash\\n)", R"(back\\slash\\n)"},                // a typed backslash cannot pass for an escape
      {"Zo\u00eb \u00c5sa \u00a0", "Zo\u00eb \u00c5sa \u00a0"},  // kept as they are
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    RecordLine line;
    std::string why;
    ASSERT_TRUE(ParseRecordLine(std::string(R"({"type":"try","learner":")") + c.json +
                                    R"(","time":"2026-12-01T09:00:00.000Z","operation":"addition","a":47,"b":38,)"
                                    R"("answer":75,"try":1,"correct":false,"ms":1000,)"
                                    R"("rows":[{"kind":"answer","keys":[],"value":75,"expected":85}]})",
                                line, why))
        << why;
    SummaryBuilder builder;
    builder.Add(line);
    const Summary s = builder.Finish();
    const std::string text = RenderText(s);
    // The name heads its block on one line, and the class's example of a
    // pattern names it the same way.
    const std::size_t heading = text.find("\n" + std::string(c.shown) + ", 2026-12-01, ");
    ASSERT_NE(heading, std::string::npos) << text;
    EXPECT_EQ(text.find("\n  addition 50 50"), std::string::npos) << text;
    EXPECT_NE(text.find("e.g. " + std::string(c.shown) + ": 47 + 38 = 75"), std::string::npos) << text;
    for (const char raw : {'\x1b', '\x07', '\r', '\t', '\0', '\x7f'}) EXPECT_EQ(text.find(raw), std::string::npos);
    for (const char* raw : {"\xc2\x9b", "\xc2\x85", "\xe2\x80\xa8", "\xe2\x80\xa9"})
      EXPECT_EQ(text.find(raw), std::string::npos);
    const std::string csv = RenderCsv(s);
    EXPECT_NE(csv.find("\r\n" + std::string(c.csv ? c.csv : c.shown) + ",addition,"), std::string::npos) << csv;
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 2);  // the header and one row
    // The HTML shows a name as text.
    EXPECT_EQ(RenderHtml(s).find("[2J<b>"), std::string::npos);
  }
}

}  // namespace
}  // namespace qw
