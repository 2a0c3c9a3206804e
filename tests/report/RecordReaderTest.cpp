/*
 * Checks how record lines are parsed and how whole files of them are read. ParseRecordLine turns
 * one line of JSON into a RecordLine, or returns false and gives a reason. ReadRecords goes
 * through files in the order given and reports parsed lines, warnings and file ends through the
 * callbacks of a RecordVisitor; Read wires these to a Seen, which the tests then compare. A bad
 * line costs a warning and the read still succeeds, while a file that cannot be read makes it
 * return false with an error.
 */
#include "report/RecordReader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/Harness.h"

namespace qw {
namespace {

// The try line of the record's own documentation.
constexpr const char* kDocumentedTry =
    R"({"type":"try","learner":"ann","time":"2026-12-21T09:30:04.518Z","run":"5f0c","operation":"addition",)"
    R"("set":1,"problem":1,"a":47,"b":38,"expected":85,"answer":75,"try":1,"correct":false,"ms":4380,)"
    R"("rows":[{"kind":"answer","keys":[{"key":"5","column":1},{"key":"7","column":2},)"
    R"({"key":"Enter","column":null}],"value":75,"expected":85}]})";

TEST(ParseRecordLine, TakesTheFieldsOfATry) {
  RecordLine line;
  std::string why;
  ASSERT_TRUE(ParseRecordLine(kDocumentedTry, line, why)) << why;
  EXPECT_EQ(line.type, RecordType::kTry);
  EXPECT_EQ(line.learner, "ann");
  EXPECT_EQ(line.Date(), "2026-12-21");
  EXPECT_EQ(line.run, "5f0c");
  EXPECT_EQ(line.operation, RecordOperation::kAddition);
  EXPECT_EQ(line.a, 47);
  EXPECT_EQ(line.b, 38);
  EXPECT_EQ(line.expected, 85);
  EXPECT_EQ(line.answer, 75);
  EXPECT_EQ(line.try_number, 1);
  EXPECT_FALSE(line.correct);
  EXPECT_EQ(line.ms, 4380);
  // ASSERT ends the test here if the count is wrong, since rows[0] below would otherwise index an
  // empty vector.
  ASSERT_EQ(line.rows.size(), 1u);
  EXPECT_EQ(line.rows[0].kind, RecordRow::Kind::kAnswer);
  EXPECT_EQ(line.rows[0].value, 75);
  EXPECT_EQ(line.rows[0].expected, 85);
}

TEST(ParseRecordLine, AWorksheetKeepsItsThreeRowsAndALaterLineForgetsThem) {
  // The scores object after the rows has a field named value too; the line must still parse and
  // the rows must keep their own values.
  const std::string worksheet =
      R"({"type":"try","learner":"ann","operation":"multiplication","a":34,"b":26,"expected":884,"answer":884,)"
      R"("try":2,"correct":true,"rows":[{"kind":"ones","keys":[],"value":194,"expected":204},)"
      R"({"kind":"tens","keys":[{"key":"8","column":2}],"more_keys":5000,"value":680,"expected":680},)"
      R"({"kind":"total","keys":[],"value":884,"expected":884}],"scores":{"value":1}})";
  RecordLine line;
  std::string why;
  ASSERT_TRUE(ParseRecordLine(worksheet, line, why)) << why;
  ASSERT_EQ(line.rows.size(), 3u);
  EXPECT_EQ(line.rows[0].kind, RecordRow::Kind::kOnes);
  EXPECT_EQ(line.rows[0].value, 194);
  EXPECT_EQ(line.rows[1].kind, RecordRow::Kind::kTens);
  EXPECT_EQ(line.rows[1].value, 680);
  // A row that took more keys than it lists counts the rest; rows written
  // without the count have none.
  EXPECT_EQ(line.rows[1].more_keys, 5000);
  EXPECT_EQ(line.rows[0].more_keys, 0);
  EXPECT_EQ(line.rows[2].kind, RecordRow::Kind::kTotal);
  EXPECT_TRUE(line.correct);
  // The same object reused: nothing is left of the worksheet.
  ASSERT_TRUE(ParseRecordLine(R"({"type":"run","learner":"ben","end":"normal"})", line, why)) << why;
  EXPECT_EQ(line.type, RecordType::kRun);
  EXPECT_EQ(line.learner, "ben");
  EXPECT_TRUE(line.rows.empty());
  // A line that gives no "ms" reads as -1, which no measured time of 0 or more can be mistaken
  // for.
  EXPECT_EQ(line.ms, -1);
}

TEST(ParseRecordLine, KindsOfLines) {
  struct Case {
    const char* text;
    bool parses;
    // Compared just for the lines that parse; in the other cases it fills the place and is not
    // looked at.
    RecordType type;
  };
  // An unknown type parses as kOther, but an unknown operation makes a try fail. The operands must
  // be whole, so "a":1.5 is refused, while a typed answer may be 7.5. Try numbers 1 and 3 are
  // taken and 4 is not, and "correct" must be a JSON boolean, not the string "yes". The byte 0xFF
  // in the last case occurs nowhere in UTF-8.
  const Case cases[] = {
      {R"({"type":"set","learner":"ann","operation":"addition","count":3})", true, RecordType::kSet},
      {R"({"type":"run","learner":"ann","flavour":null})", true, RecordType::kRun},
      {R"({"type":"note","learner":"ann"})", true, RecordType::kOther},  // a later kind: passed over
      {R"({"type":"try","learner":"ann","operation":"division","a":56,"b":7,"answer":7.5,"try":3,)"
       R"("correct":false,"text":"7.5"})",
       true, RecordType::kTry},
      // Torn, not JSON, not an object, no type.
      {R"({"type":"try","learner":"ann","operation":"div)", false, RecordType::kOther},
      {"this line is not JSON", false, RecordType::kOther},
      {R"([{"type":"try"}])", false, RecordType::kOther},
      {R"({"learner":"ann"})", false, RecordType::kOther},
      {R"({"type":"try"} {"type":"try"})", false, RecordType::kOther},
      // Tries that lack what a try must give.
      {R"({"type":"try","operation":"addition","a":1,"b":2,"try":1,"correct":true})", false, RecordType::kTry},
      {R"({"type":"try","learner":"","operation":"addition","a":1,"b":2,"try":1,"correct":true})", false,
       RecordType::kTry},
      {R"({"type":"try","learner":"a","operation":"modulo","a":1,"b":2,"try":1,"correct":true})", false,
       RecordType::kTry},
      {R"({"type":"try","learner":"a","operation":"addition","a":1.5,"b":2,"try":1,"correct":true})", false,
       RecordType::kTry},
      {R"({"type":"try","learner":"a","operation":"addition","a":1,"b":2,"try":4,"correct":true})", false,
       RecordType::kTry},
      {R"({"type":"try","learner":"a","operation":"addition","a":1,"b":2,"try":1,"correct":"yes"})", false,
       RecordType::kTry},
      {R"({"type":"try","learner":"a","operation":"addition","a":"1","b":2,"try":1,"correct":true})", false,
       RecordType::kTry},
      // Not UTF-8 in a string.
      {"{\"type\":\"run\",\"learner\":\"\xff\"}", false, RecordType::kOther},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    RecordLine line;
    std::string why;
    EXPECT_EQ(ParseRecordLine(c.text, line, why), c.parses) << why;
    if (c.parses) {
      EXPECT_EQ(line.type, c.type);
    } else {
      EXPECT_FALSE(why.empty());
    }
  }
}

TEST(ParseRecordLine, AnExpectedAnswerLeftOutIsWorkedOut) {
  RecordLine line;
  std::string why;
  ASSERT_TRUE(ParseRecordLine(
      R"({"type":"try","learner":"a","operation":"subtraction","a":134,"b":57,"answer":87,"try":1,"correct":false})",
      line, why));
  // 134 - 57 = 77 is worked out from a and b; the typed 87 plays no part in it.
  EXPECT_EQ(line.expected, 77);
}

struct Seen {
  std::vector<std::string> learners;
  // Runs parallel to learners: numbers[i] is the line in its file that gave learners[i].
  std::vector<std::uint64_t> numbers;
  std::vector<std::string> warnings;
  std::vector<std::string> ends;
};

bool Read(const std::vector<std::string>& files, Seen& seen, std::string& error, ReadOptions options = {}) {
  RecordVisitor visitor;
  // The callbacks append to seen without a lock, so they rely on ReadRecords making its calls one
  // at a time, even when options ask for several threads. They hold seen by reference, which is
  // sound because the visitor ends with this function.
  visitor.line = [&](const RecordLine& line, const LinePlace& place) {
    seen.learners.push_back(line.learner);
    seen.numbers.push_back(place.line);
  };
  visitor.file_end = [&](const std::string& file) { seen.ends.push_back(file); };
  visitor.warn = [&](const std::string& warning) { seen.warnings.push_back(warning); };
  return ReadRecords(files, visitor, error, options);
}

// The name is pasted in unescaped, so it must hold no quote or backslash. The line end is left to
// the caller.
std::string RunLine(const std::string& learner) { return R"({"type":"run","learner":")" + learner + R"("})"; }

TEST(ReadRecords, SkipsTornAndOverlongLinesNamingTheFileAndLine) {
  test::TempDir dir;
  const std::string file = (dir.path() / "ann.jsonl").string();
  {
    std::ofstream out(file, std::ios::binary);
    out << RunLine("one") << "\n";
    out << "\n";                               // 2: blank, passed over without a word
    out << RunLine("three") << "\r\n";         // 3: a CR LF line end
    out << std::string(3 << 20, 'x') << "\n";  // 4: far too long
    out << RunLine("five") << "\n";
    out << "not json\n";                       // 6
    out << R"({"type":"run","learner":"sev)";  // 7: torn, no line end
  }
  Seen seen;
  std::string error;
  ASSERT_TRUE(Read({file}, seen, error)) << error;
  EXPECT_EQ(seen.learners, (std::vector<std::string>{"one", "three", "five"}));
  EXPECT_EQ(seen.numbers, (std::vector<std::uint64_t>{1, 3, 5}));
  ASSERT_EQ(seen.warnings.size(), 3u);
  // rfind at position 0 tests for a prefix, which leaves the length limit named after it open.
  EXPECT_EQ(seen.warnings[0].rfind(file + ":4: skipped: longer than", 0), 0u) << seen.warnings[0];
  EXPECT_EQ(seen.warnings[1], file + ":6: skipped: not a whole JSON line");
  EXPECT_EQ(seen.warnings[2], file + ":7: skipped: not a whole JSON line");
  EXPECT_EQ(seen.ends, std::vector<std::string>{file});
}

TEST(ReadRecords, ManyBatchesComeInOrderOnAnyNumberOfThreads) {
  test::TempDir dir;
  std::vector<std::string> files;
  std::vector<std::string> want;
  for (int f = 0; f < 2; ++f) {
    files.push_back((dir.path() / ("class" + std::to_string(f) + ".jsonl")).string());
    std::ofstream out(files.back(), std::ios::binary);
    // Several megabytes, so that lines straddle the batches.
    for (int i = 0; i < 60000; ++i) {
      const std::string name = std::to_string(f) + "-" + std::to_string(i);
      // The padding runs from 0 to 96 spaces, so line lengths vary and batch edges fall at
      // different places within a line. JSON allows the trailing blanks.
      out << RunLine(name) << std::string(static_cast<std::size_t>(i % 97), ' ') << "\n";
      want.push_back(name);
    }
  }
  for (unsigned threads : {1u, 3u, 8u}) {
    SCOPED_TRACE(threads);
    Seen seen;
    std::string error;
    ReadOptions options;
    options.threads = threads;
    ASSERT_TRUE(Read(files, seen, error, options)) << error;
    // Comparing the whole list in the order written catches a line lost, doubled or moved, within
    // a file or between the two.
    EXPECT_EQ(seen.learners, want);
    EXPECT_TRUE(seen.warnings.empty());
    EXPECT_EQ(seen.ends, files);
  }
}

TEST(ReadRecords, WarningsPastTheLimitAreCounted) {
  test::TempDir dir;
  const std::string file = (dir.path() / "noise.jsonl").string();
  {
    std::ofstream out(file);
    for (int i = 0; i < 1000; ++i) out << "noise " << i << "\n";
  }
  Seen seen;
  std::string error;
  ReadOptions options;
  options.warnings_per_file = 5;
  ASSERT_TRUE(Read({file}, seen, error, options));
  // Five warnings name their lines and a sixth sums up the rest: 1000 - 5 = 995.
  ASSERT_EQ(seen.warnings.size(), 6u);
  EXPECT_EQ(seen.warnings.back(), file + ": skipped 995 more lines that could not be read");
}

TEST(ReadRecords, FilesThatCannotBeReadAreOneLineErrors) {
  test::TempDir dir;
  const std::string good = (dir.path() / "good.jsonl").string();
  // The unnamed stream is destroyed at the end of this statement, so the file is complete before
  // Read opens it.
  std::ofstream(good) << RunLine("ann") << "\n";
  struct Case {
    std::string file;
    std::string says;
  };
  const Case cases[] = {
      {(dir.path() / "missing.jsonl").string(), "missing.jsonl: no such file"},
      {dir.path().string(), ": a folder, not a record file"},
  };
  for (const Case& c : cases) {
    Seen seen;
    std::string error;
    // The good file goes first, so that its line has been handed on by the time the second file
    // fails.
    EXPECT_FALSE(Read({good, c.file}, seen, error));
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
    // What came before the fault was handed on.
    EXPECT_EQ(seen.learners, std::vector<std::string>{"ann"});
  }
}

}  // namespace
}  // namespace qw
