/*
 * Writes small records to a temporary file, reads back the problems a learner still has to
 * practise, and compares them as plain text. One helper makes a line of the record and another
 * does the writing and reading, adding any warnings after the problems, so that a test states its
 * whole result as one list. A missing file and a folder given as a file are tried on the reader
 * directly, because the helper expects every read to succeed.
 */
#include "report/MissedProblems.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "report/Patterns.h"
#include "support/Harness.h"

namespace qw {
namespace {

// The names go into the JSON without escaping, so they must hold no quotes or backslashes. The
// line end is included, which lets a record be built by joining lines.
std::string TryLine(const char* learner, const char* op, int a, int b, int try_number, bool correct) {
  return std::string(R"({"type":"try","learner":")") + learner + R"(","operation":")" + op + R"(","a":)" +
         std::to_string(a) + R"(,"b":)" + std::to_string(b) + R"(,"try":)" + std::to_string(try_number) +
         R"(,"correct":)" + (correct ? "true" : "false") + "}\n";
}

std::vector<std::string> Missed(const std::string& record, const std::string& learner = "ann") {
  test::TempDir dir;
  const std::string file = (dir.path() / "record.jsonl").string();
  // The stream is a temporary, closed and flushed before the file is read on the next lines.
  std::ofstream(file) << record;
  std::vector<MissedProblem> missed;
  std::string error;
  std::vector<std::string> warnings;
  EXPECT_EQ(ReadMissedProblems(file, learner, missed, error, [&](const std::string& w) { warnings.push_back(w); }),
            MissedRead::kRead)
      << error;
  std::vector<std::string> texts;
  for (const MissedProblem& m : missed) texts.push_back(ProblemText(m.operation, m.a, m.b));
  // The path in front of the first colon changes with the temporary folder, so it is cut off and
  // ":2: skipped" remains.
  for (const std::string& w : warnings) texts.push_back("warning " + w.substr(w.find(':')));
  return texts;
}

// Only a right answer after the miss takes a problem off the list, as with 134 - 57. The order of
// the numbers matters: 26 x 34 answered right leaves 34 x 26 missed.
TEST(ReadMissedProblems, WrongAtTheThirdTryOldestFirstUntilAnsweredRight) {
  std::string record;
  record += TryLine("ann", "addition", 47, 38, 3, false);      // missed
  record += TryLine("ann", "multiplication", 7, 8, 1, false);  // wrong once only: not missed
  record += TryLine("ann", "multiplication", 7, 8, 2, true);
  record += TryLine("ann", "subtraction", 134, 57, 3, false);    // missed
  record += TryLine("ben", "division", 56, 7, 3, false);         // another learner
  record += TryLine("ann", "division", 56, 7, 1, true);          // right before the miss: still missed
  record += TryLine("ann", "division", 56, 7, 3, false);         // missed
  record += TryLine("ann", "addition", 47, 38, 3, false);        // missed again: keeps its place
  record += TryLine("ann", "subtraction", 134, 57, 2, true);     // answered right later: done
  record += TryLine("ann", "multiplication", 34, 26, 3, false);  // missed, right, missed again
  record += TryLine("ann", "multiplication", 34, 26, 1, true);
  record += TryLine("ann", "multiplication", 34, 26, 3, false);
  record += TryLine("ann", "multiplication", 26, 34, 1, true);  // another problem
  EXPECT_EQ(Missed(record), (std::vector<std::string>{"47 + 38", "56 / 7", "34 x 26"}));
  EXPECT_EQ(Missed(record, "ben"), std::vector<std::string>{"56 / 7"});
  EXPECT_TRUE(Missed(record, "cy").empty());
}

TEST(ReadMissedProblems, ATornLastLineIsSkippedWithAWarning) {
  // The second line breaks off inside a word and has no line end, as after a write cut short. The
  // miss before it must still be found.
  const std::string record =
      TryLine("ann", "addition", 47, 38, 3, false) + R"({"type":"try","learner":"ann","operation":"add)";
  EXPECT_EQ(Missed(record), (std::vector<std::string>{"47 + 38", "warning :2: skipped: not a whole JSON line"}));
}

TEST(ReadMissedProblems, AMissingFileHasNothingAndAFolderIsAnError) {
  test::TempDir dir;
  std::vector<MissedProblem> missed;
  std::string error;
  // A file that is not there has its own result, apart from a failed read, and leaves the list
  // empty.
  EXPECT_EQ(ReadMissedProblems((dir.path() / "none.jsonl").string(), "ann", missed, error, nullptr),
            MissedRead::kMissing);
  EXPECT_TRUE(missed.empty());
  EXPECT_EQ(ReadMissedProblems(dir.path().string(), "ann", missed, error, nullptr), MissedRead::kFailed);
  EXPECT_NE(error.find("a folder"), std::string::npos) << error;
}

}  // namespace
}  // namespace qw
