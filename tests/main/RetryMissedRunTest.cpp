// --retry-missed in a real run: the program started headless with a key
// script, its problems read back from the snapshots.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "drills/DrillSupport.h"
#include "support/Harness.h"

namespace qw {
namespace {

// Shared by the command line and by Draws, so that both start the same random sequence. It must be
// a whole number, because RunAddition passes it on as an int.
constexpr double kSeedTime = 30000;

// Gives an empty string for a file that cannot be opened, so a missing file shows up as a failed
// comparison and not as an error here.
std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// One line of a record. With `correct` true it is a right try, though the answer still reads 0.
// Time, run and problem number are the same in every line, so only the order of the lines tells
// which try came later.
std::string Miss(const char* learner, int a, int b, int try_number, bool correct) {
  return std::string(R"({"type":"try","learner":")") + learner +
         R"(","time":"2026-12-01T09:00:00.000Z","run":"r","operation":"addition","set":1,"problem":1,"a":)" +
         std::to_string(a) + R"(,"b":)" + std::to_string(b) + R"(,"expected":)" + std::to_string(a + b) +
         R"(,"answer":0,"try":)" + std::to_string(try_number) + R"(,"correct":)" + (correct ? "true" : "false") +
         R"(,"ms":1000})"
         "\n";
}

struct RunSeen {
  int status;
  std::string err;
  std::vector<std::pair<long, long>> problems;  // each addition problem shown, in order
};

// Monochrome, no instructions, an addition set of `count` problems answered
// with `answers`, then the results table and the closing screen.
RunSeen RunAddition(const std::filesystem::path& dir, const std::string& options, int count,
                    const std::vector<test::Drawn>& answers) {
  // For four problems this begins 1n{Enter}14{Enter}: the 1 after the first {Enter} picks addition
  // and the 4 is the count.
  std::string keys = "1n{Enter}1" + std::to_string(count) + "{Enter}";
  for (const test::Drawn& d : answers) keys += test::RightKeys(1, d);
  keys += "n{Enter}{Enter}";
  // The unnamed stream closes at the end of the statement, so the script is on disk before the
  // program starts.
  std::ofstream(dir / "keys.txt") << keys;
  // Tests run several times in one folder; snapshots left from a longer run would be read as this
  // one's.
  std::filesystem::remove_all(dir / "shots");
  // Every run starts at the adapter prompt.
  std::filesystem::remove(dir / "qwizard.cfg");
  const std::string command = "cd '" + dir.string() +
                              "' && '" QWIZARD_BINARY
                              "' --display=headless --keys=keys.txt --snapshots=shots --pause-scale=0 "
                              "--seed-time=" +
                              std::to_string(static_cast<int>(kSeedTime)) + " " + options + " 2>stderr.txt";
  const int raw = std::system(command.c_str());
  RunSeen run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, FileText(dir / "stderr.txt"), {}};
  // A directory is listed in no particular order. The set sorts the paths, and the zero-padded
  // numbers in the names make that the order of the run.
  std::set<std::filesystem::path> shots;
  // A run refused at its options may leave no folder, and the iterator would throw on a missing
  // one.
  if (std::filesystem::exists(dir / "shots"))
    for (const auto& entry : std::filesystem::directory_iterator(dir / "shots"))
      if (entry.path().extension() == ".txt") shots.insert(entry.path());
  std::string last;
  for (const auto& shot : shots) {
    const std::string screen = FileText(shot);
    const std::string number = test::RowFrom(screen, 5, 34).substr(0, 14);
    // A problem stays on screen over several snapshots while its answer is typed; only the first
    // with a new number is taken.
    if (number.rfind("PROBLEM #", 0) != 0 || number == last) continue;
    last = number;
    // Both fields end in the same column, 40 + 6 and 42 + 4 both giving 46 as the column after
    // them. stol skips the blanks before a short number, and throws if there is no digit at all.
    run.problems.emplace_back(std::stol(test::RowFrom(screen, 10, 40).substr(0, 6)),
                              std::stol(test::RowFrom(screen, 11, 42).substr(0, 4)));
  }
  return run;
}

// The first `n` (up to four) addition problems of the seed time.
std::vector<test::Drawn> Draws(std::size_t n) {
  const std::vector<test::Drawn> first = {{35, 57, 92}, {68, 77, 145}, {58, 10, 68}, {80, 43, 123}};
  return {first.begin(), first.begin() + static_cast<std::ptrdiff_t>(n)};
}

// Drops the expected answers, leaving what RunSeen can read off the screen.
std::vector<std::pair<long, long>> Pairs(const std::vector<test::Drawn>& draws) {
  std::vector<std::pair<long, long>> pairs;
  for (const test::Drawn& d : draws) pairs.emplace_back(d.a, d.b);
  return pairs;
}

TEST(RetryMissedRun, TheLearnersMissedProblemsFirstThenTheClasssDraws) {
  test::TempDir dir;
  std::string record;
  record += Miss("ann", 47, 38, 3, false);
  record += Miss("ben", 19, 64, 3, false);  // another learner's
  record += Miss("ann", 23, 45, 3, false);
  record += Miss("ann", 36, 27, 3, false);
  record += Miss("ann", 23, 45, 1, true);  // answered right since: not asked again
  std::ofstream(dir.path() / "class.jsonl") << record;

  const std::vector<test::Drawn> draws = Draws(4);
  // The two missed problems stand in for the first two draws, and the third problem is draws[2],
  // not draws[0]: a repeated problem still uses up its draws, which keeps the learner in step with
  // the class. 23 + 45 is absent because of the later right try.
  const std::vector<test::Drawn> want = {{47, 38, 85}, {36, 27, 63}, draws[2], draws[3]};
  const RunSeen run = RunAddition(dir.path(), "--learner=ann --retry-missed=class.jsonl", 4, want);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.problems, Pairs(want));

  // Without the option the same seed gives the draws alone.
  const RunSeen plain = RunAddition(dir.path(), "", 4, draws);
  EXPECT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(plain.problems, Pairs(draws));
  // A learner with nothing missed, and a file that is not there: the same.
  for (const char* options : {"--learner=cy --retry-missed=class.jsonl", "--retry-missed=none.jsonl"}) {
    const RunSeen same = RunAddition(dir.path(), options, 4, draws);
    EXPECT_EQ(same.status, 0) << options << same.err;
    EXPECT_EQ(same.problems, Pairs(draws)) << options;
  }
}

TEST(RetryMissedRun, ARecordThatCannotBeReadStopsBeforeAnythingIsDrawn) {
  test::TempDir dir;
  std::filesystem::create_directory(dir.path() / "folder");
  struct Case {
    const char* options;
    const char* says;
  };
  const Case cases[] = {
      {"--retry-missed=folder", "--retry-missed=folder: a folder, not a record file"},
      {"--retry-missed=", "--retry-missed="},
      {"--learner=", "--learner="},
  };
  for (const Case& c : cases) {
    // The script is complete and would carry a run to its end, so status 2 can only come from the
    // option.
    const RunSeen run = RunAddition(dir.path(), c.options, 1, Draws(1));
    EXPECT_EQ(run.status, 2) << c.options;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_TRUE(run.problems.empty());
    // RunAddition deletes only the lower-case file before a run, but the folder is new for this
    // test, so either file would have come from one of these runs.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "QWIZARD.CFG")) << c.options;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "qwizard.cfg")) << c.options;
  }
}

}  // namespace
}  // namespace qw
