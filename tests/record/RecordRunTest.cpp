// The learning record of the program started as a process: the options and
// their faults, a record that agrees with the draws of --seed-time and
// --tables, kills at seeded moments, a disk that fills up, and SIGTERM and
// SIGHUP in a real terminal.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "drills/DrillSupport.h"
#include "presenters/terminal/TmuxRun.h"
#include "record/RecordSupport.h"
#include "support/Files.h"
#include "support/Harness.h"
#include "support/SmallDisk.h"
#include "support/StartQwizard.h"

namespace qw {
namespace {

namespace fs = std::filesystem;
using test::Json;

struct Outcome {
  int status;
  std::string err;
};

std::string ReadText(const fs::path& path) { return test::TryReadWholeFile(path).value_or(""); }

// Runs qwizard in `dir` with `args`, headless, standard input not a
// terminal.
Outcome RunQwizard(const fs::path& dir, const std::string& args) {
  const std::string err_file = (dir / "stderr.txt").string();
  const std::string command =
      "cd '" + dir.string() + "' && '" QWIZARD_BINARY "' " + args + " </dev/null >/dev/null 2>'" + err_file + "'";
  const int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadText(err_file)};
}

int LineCount(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

// The keys from the configured flavour to the menu: the instructions asked
// for and left.
constexpr const char* kToTheMenu = "y{Enter}x{Enter}";

TEST(RecordOptions, AFileThatCannotTakeTheRecordEndsTheRunBeforeAnythingIsDrawn) {
  test::TempDir dir;
  fs::create_directory(dir.path() / "folder");
  ASSERT_EQ(mkfifo((dir.path() / "fifo").c_str(), 0644), 0);
  std::ofstream(dir.path() / "keys.txt") << "5{Enter}";
  struct Case {
    const char* file;
    const char* says;
  };
  const Case cases[] = {
      {"folder", "it is a directory"},
      {"fifo", "it is not a regular file"},
      {"/dev/null", "it is not a regular file"},
      {"missing/r.jsonl", "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const Outcome o =
        RunQwizard(dir.path(), std::string("--keys=keys.txt --snapshots=shots --pause-scale=0 --record=") + c.file);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(LineCount(o.err), 1) << o.err;
    EXPECT_NE(o.err.find(c.file), std::string::npos) << o.err;
    EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
    // Nothing was drawn and nothing written: no snapshot, no configuration.
    EXPECT_FALSE(fs::exists(dir.path() / "shots"));
    EXPECT_FALSE(fs::exists(dir.path() / "QWIZARD.CFG"));
  }
}

// The configuration file is never a record, by whatever name or link it is
// reached: the run is refused before anything is drawn and the file stays.
TEST(RecordOptions, TheConfigurationFileIsNeverTheRecord) {
  test::TempDir dir;
  std::ofstream(dir.path() / "keys.txt") << "5{Enter}";
  fs::create_directory(dir.path() / "other");
  fs::create_symlink("QWIZARD.CFG", dir.path() / "link.jsonl");
  fs::create_symlink("link.jsonl", dir.path() / "link-to-link.jsonl");
  fs::create_symlink("other/qwizard.cfg", dir.path() / "to-missing.jsonl");
  const std::string config = " 2 \r\n";
  std::ofstream(dir.path() / "QWIZARD.CFG", std::ios::binary) << config;
  fs::create_hard_link(dir.path() / "QWIZARD.CFG", dir.path() / "hard.jsonl");
  const std::vector<std::string> files = {"qwizard.cfg",
                                          "QWIZARD.CFG",
                                          "Qwizard.Cfg",
                                          "./qwizard.cfg",
                                          (dir.path() / "QWIZARD.CFG").string(),
                                          "other/QWIZARD.cfg",
                                          "link.jsonl",
                                          "link-to-link.jsonl",
                                          "to-missing.jsonl",
                                          "hard.jsonl"};
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const Outcome o = RunQwizard(dir.path(), "--keys=keys.txt --snapshots=shots --pause-scale=0 --record=" + file);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err, "qwizard: cannot keep the learning record in " + file + ": it is the configuration file\n");
    EXPECT_FALSE(fs::exists(dir.path() / "shots"));
    EXPECT_EQ(ReadText(dir.path() / "QWIZARD.CFG"), config);
    EXPECT_FALSE(fs::exists(dir.path() / "other" / "qwizard.cfg"));
  }
  // Another file of the folder is a record as ever.
  std::ofstream(dir.path() / "keys.txt") << "n{Enter}5{Enter}";
  EXPECT_EQ(RunQwizard(dir.path(), "--keys=keys.txt --pause-scale=0 --record=qwizard.jsonl").status, 0);
  EXPECT_FALSE(test::ReadRecord(dir.path() / "qwizard.jsonl").empty());
}

TEST(RecordOptions, BadOptionsAreRefusedWithStatus2) {
  test::TempDir dir;
  const char* bad[] = {"--tables=",   "--tables",     "--tables=0",    "--tables=100", "--tables=x",   "--tables=7-",
                       "--tables=-7", "--tables=9-6", "--tables=7,,8", "--tables=7,",  "--tables=1e1", "--tables= 7",
                       "--record=",   "--record",     "--learner=",    "--learner"};
  for (const char* option : bad) {
    const Outcome o = RunQwizard(dir.path(), std::string("--display=headless '") + option + "'");
    EXPECT_EQ(o.status, 2) << option;
    EXPECT_EQ(o.err.rfind(std::string("qwizard: bad option ") + option, 0), 0u) << o.err;
  }
  EXPECT_FALSE(fs::exists(dir.path() / "QWIZARD.CFG"));
}

// A whole headless run with the record, the times tables and a seed: the
// record's problems are the draws the seed gives from the tables, and the
// run line has the flavour, the seed and the scores.
TEST(RecordRun, TheRecordedProblemsAreTheDrawsOfTheSeedAndTheTables) {
  test::TempDir dir;
  std::ofstream(dir.path() / "QWIZARD.CFG", std::ios::binary) << " 2 \r\n";
  // The draws of 30000.25 from the tables 6 to 9: four multiplications, then
  // three divisions.
  const std::vector<test::Drawn> problems = {{6, 2, 12}, {9, 11, 99}, {7, 5, 35}, {8, 10, 80},
                                             {48, 8, 6}, {56, 7, 8},  {96, 8, 12}};
  std::string keys = kToTheMenu;
  keys += "34{Enter}";
  for (std::size_t i = 0; i < 4; ++i) keys += test::RightKeys(3, problems[i]);
  keys += "y{Enter}43{Enter}";
  for (std::size_t i = 4; i < problems.size(); ++i)
    keys += test::WrongKeys(4, problems[i]) + test::RightKeys(4, problems[i]);
  keys += "n{Enter}{Enter}";
  std::ofstream(dir.path() / "keys.txt") << keys;
  const Outcome o = RunQwizard(dir.path(),
                               "--keys=keys.txt --pause-scale=0 --seed-time=30000.25 --tables=9,6-8 "
                               "--record=class.jsonl --learner=Zo\u00eb");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");

  const std::vector<Json> lines = test::ReadRecord(dir.path() / "class.jsonl");
  std::vector<Json> tries;
  for (const Json& line : lines) {
    EXPECT_EQ(line["learner"], "Zo\u00eb");
    if (line["type"] == "try" && line["correct"] == true) tries.push_back(line);
  }
  ASSERT_EQ(tries.size(), problems.size());
  for (std::size_t i = 0; i < problems.size(); ++i) {
    EXPECT_EQ(tries[i]["operation"], i < 4 ? "multiplication" : "division") << i;
    EXPECT_EQ(tries[i]["a"], problems[i].a) << i;
    EXPECT_EQ(tries[i]["b"], problems[i].b) << i;
    EXPECT_EQ(tries[i]["expected"], problems[i].expected) << i;
  }
  const Json& run = lines.back();
  EXPECT_EQ(run["type"], "run");
  EXPECT_EQ(run["flavour"], "cga");
  EXPECT_EQ(run["seed"], 30000.25);
  EXPECT_EQ(run["end"], "normal");
  EXPECT_EQ(run["scores"]["multiplication"]["first"], 4);
  EXPECT_EQ(run["scores"]["division"]["second"], 3);
}

// Without --learner the record names the login name, and a second run
// appends to the first with an id of its own.
TEST(RecordRun, RunsAppendWithIdsOfTheirOwnAndTheLoginName) {
  test::TempDir dir;
  std::ofstream(dir.path() / "QWIZARD.CFG", std::ios::binary) << " 1 \r\n";
  std::ofstream(dir.path() / "keys.txt") << kToTheMenu << "5{Enter}";
  for (int i = 0; i < 2; ++i) {
    const Outcome o = RunQwizard(dir.path(), "--keys=keys.txt --pause-scale=0 --record=r.jsonl");
    ASSERT_EQ(o.status, 0) << o.err;
  }
  const std::vector<Json> lines = test::ReadRecord(dir.path() / "r.jsonl");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0]["run"], lines[1]["run"]);
  EXPECT_FALSE(lines[0]["learner"].get<std::string>().empty());
  EXPECT_EQ(lines[0]["learner"], lines[1]["learner"]);
}

// Killed at seeded moments while it writes line after line (each moment is
// a size the record has grown to, so the kills land in the writing however
// fast the machine): every line but possibly the last parses.
TEST(RecordRun, KilledAtSeededMomentsEveryLineButTheLastIsWhole) {
  test::TempDir dir;
  std::ofstream(dir.path() / "QWIZARD.CFG", std::ios::binary) << " 1 \r\n";
  std::string keys = std::string(kToTheMenu) + "1150{Enter}";
  for (int i = 0; i < 450; ++i) keys += "0{Enter}";
  keys += "n{Enter}{Enter}";
  std::ofstream(dir.path() / "keys.txt") << keys;
  std::mt19937 random(20261221);
  // A whole run writes some 150 kB.
  std::uniform_int_distribution<long> moment_bytes(0, 130000);
  int killed = 0;
  int torn_lines = 0;
  for (int run = 0; run < 200; ++run) {
    SCOPED_TRACE(run);
    const fs::path record = dir.path() / ("r" + std::to_string(run) + ".jsonl");
    const long moment = moment_bytes(random);
    const pid_t pid =
        test::StartQwizard(dir.path(), {"--keys=keys.txt", "--pause-scale=0", "--record=" + record.string()});
    ASSERT_GT(pid, 0);
    int status = 0;
    pid_t ended = 0;
    for (;;) {
      ended = waitpid(pid, &status, WNOHANG);
      std::error_code ec;
      const auto size = fs::file_size(record, ec);
      if (ended != 0 || (!ec && static_cast<long>(size) >= moment)) break;
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    if (ended == 0) {
      kill(pid, SIGKILL);
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
    }
    if (WIFSIGNALED(status)) ++killed;
    bool torn = false;
    for (const Json& line : test::ReadRecord(record, &torn)) ASSERT_TRUE(line.contains("type"));
    if (torn) ++torn_lines;
    fs::remove(record);
  }
  EXPECT_GT(killed, 150);
  // A kill can cut a write short only where it crosses a page of the file:
  // a torn line is rare, and only ever the last.
  EXPECT_LT(torn_lines, 20);
}

// A disk that fills up: the drill goes on, the run's status is what it would
// be, and stderr says once, at the end, that lines are missing. The record
// keeps every line it could write whole.
class FullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!disk_.Mount(2, why)) GTEST_SKIP() << why;
  }
  // Leaves `free_pages` of the disk free.
  void Fill(std::size_t free_pages) {
    disk_.FillUp();
    disk_.FreePages(free_pages);
  }
  // A run of 30 problems, each answered wrong three times, with the record
  // on the disk.
  void RunWithRecordOnTheDisk() {
    std::ofstream(work_.path() / "QWIZARD.CFG", std::ios::binary) << " 1 \r\n";
    std::string keys = std::string(kToTheMenu) + "130{Enter}";
    for (int i = 0; i < 90; ++i) keys += "0{Enter}";
    keys += "n{Enter}{Enter}";
    std::ofstream(work_.path() / "keys.txt") << keys;
    const Outcome o = RunQwizard(work_.path(), "--keys=keys.txt --pause-scale=0 --record=" + record().string());
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(LineCount(o.err), 1) << o.err;
    EXPECT_EQ(o.err.rfind("qwizard: the learning record " + record().string() + " is missing", 0), 0u) << o.err;
  }
  fs::path record() const { return disk_.path() / "r.jsonl"; }
  test::TempDir work_;
  test::SmallDisk disk_{work_.path() / "disk"};
};

TEST_F(FullDisk, WithNoRoomAtAll) {
  Fill(0);
  if (HasFatalFailure()) return;
  RunWithRecordOnTheDisk();
  EXPECT_TRUE(test::ReadRecord(record()).empty());
}

TEST_F(FullDisk, WithRoomForTheFirstLines) {
  Fill(1);
  if (HasFatalFailure()) return;
  RunWithRecordOnTheDisk();
  // The first lines fit whole; the run line did not.
  bool torn = false;
  const std::vector<Json> lines = test::ReadRecord(record(), &torn);
  ASSERT_GT(lines.size(), 5u);
  EXPECT_EQ(lines.front()["type"], "try");
  EXPECT_EQ(lines.back()["type"], "try");
}

// SIGTERM and SIGHUP in a terminal, in the key wait of a problem: the run
// line says so, with the status, and is in the file when the run is over.
TEST(RecordRun, SigtermAndSighupInATerminalEndTheRecordWithTheRunLine) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  for (const int signo : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signo);
    TmuxRun run("--pause-scale=0 --seed-time=30000 --record=r.jsonl --learner=ann");
    ASSERT_TRUE(run.Started()) << run.Screen();
    for (const std::string& k : TmuxKeys("1y{Enter}x{Enter}12{Enter}{Enter}")) run.Keys(k);
    ASSERT_TRUE(run.WaitFor([&] {
      return run.Screen().find("PROBLEM # 1") != std::string::npos && fs::exists(run.dir() / "r.jsonl") &&
             !ReadText(run.dir() / "r.jsonl").empty();
    })) << run.Screen();
    ASSERT_EQ(kill(run.ProgramPid(), signo), 0);
    ASSERT_TRUE(run.WaitFor([&] { return run.Ended(); })) << run.Screen();
    EXPECT_EQ(run.Status(), 128 + signo);
    const std::vector<Json> lines = test::ReadRecord(run.dir() / "r.jsonl");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["type"], "try");
    EXPECT_EQ(lines[0]["answer"], 0);
    EXPECT_EQ(lines[1]["type"], "run");
    EXPECT_EQ(lines[1]["end"], "signal");
    EXPECT_EQ(lines[1]["status"], 128 + signo);
    EXPECT_EQ(lines[1]["flavour"], "monochrome");
  }
}

// A run killed with SIGKILL (here in a problem's key wait) writes no run
// line; the report counts it all the same, by its id, beside a run that
// ended in order.
TEST(RecordRun, AKilledRunCountsInTheReport) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TmuxRun run("--pause-scale=0 --seed-time=30000 --record=r.jsonl --learner=ann");
  ASSERT_TRUE(run.Started()) << run.Screen();
  for (const std::string& k : TmuxKeys("1y{Enter}x{Enter}12{Enter}{Enter}")) run.Keys(k);
  ASSERT_TRUE(run.WaitFor([&] { return !ReadText(run.dir() / "r.jsonl").empty(); })) << run.Screen();
  ASSERT_EQ(kill(run.ProgramPid(), SIGKILL), 0);
  ASSERT_TRUE(run.WaitFor([&] { return run.Ended(); })) << run.Screen();
  const std::vector<Json> killed = test::ReadRecord(run.dir() / "r.jsonl");
  ASSERT_EQ(killed.size(), 1u);
  EXPECT_EQ(killed[0]["type"], "try");
  std::ofstream(run.dir() / "keys.txt") << "y{Enter}x{Enter}5{Enter}";
  EXPECT_EQ(RunQwizard(run.dir(), "--keys=keys.txt --pause-scale=0 --learner=ann --record=r.jsonl").status, 0);
  const std::string command = "cd '" + run.dir().string() + "' && '" QWIZARD_BINARY "' report r.jsonl >report.txt";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string report = ReadText(run.dir() / "report.txt");
  EXPECT_NE(report.find("\nann, "), std::string::npos) << report;
  EXPECT_NE(report.find(", 2 runs\n"), std::string::npos) << report;
}

}  // namespace
}  // namespace qw
