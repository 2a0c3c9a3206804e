// A full disk and a read-only directory at the moment the configuration is
// written, in real runs: the program is started as a process in a directory
// on a small tmpfs of its own, which is filled up or made read-only before
// the run. The report (code and location) must be on the last screen, the
// status as for any reported error, and the old file whole, byte for byte,
// with no new file left beside it.
//
// Mounting needs privileges; where it is not permitted the tests are skipped.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "chain/Chain.h"
#include "support/Files.h"
#include "support/Harness.h"
#include "support/SmallDisk.h"

namespace qw {
namespace {

namespace fs = std::filesystem;

enum class Fault { kDiskFull, kDiskFullButOnePage, kReadOnly };

struct RunCase {
  const char* label;
  Fault fault;
  const char* old_file;  // nullptr: no file before the run
  std::string keys;
  int report_row;
  std::string report;  // that row of the last screen, trailing blanks dropped
  int status;
  // The configuration file after the run (the old bytes unless the run's own
  // recovery made them); nullptr: no file at all.
  const char* file_after;
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.label; }

// A directory on a tmpfs of two pages, unmounted after each test.
class SmallDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!disk_.Mount(2, why)) GTEST_SKIP() << why;
  }

  void WriteOld(const char* bytes) { std::ofstream(disk_.path() / "QWIZARD.CFG", std::ios::binary) << bytes; }

  void RemountReadOnly() {
    std::string why;
    if (!disk_.RemountReadOnly(why)) GTEST_SKIP() << why;
  }

  // Runs the program in the tmpfs, headless; the keys, snapshots and stderr
  // live outside it.
  int Run(const std::string& keys) {
    std::ofstream(work_.path() / "keys.txt") << keys;
    const std::string work = work_.path().string();
    const std::string command = "cd '" + disk_.path().string() +
                                "' && '" QWIZARD_BINARY "' --display=headless --keys='" + work +
                                "/keys.txt' --snapshots='" + work +
                                "/shots' --pause-scale=0 "
                                "--seed-time=30000 </dev/null >/dev/null 2>'" +
                                work + "/stderr.txt'";
    const int raw = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(raw));
    return WEXITSTATUS(raw);
  }

  std::string Stderr() { return test::ReadWholeFile(work_.path() / "stderr.txt"); }

  // A row of the last snapshot, trailing blanks dropped.
  std::string LastScreenRow(int row) {
    fs::path last;
    for (const auto& e : fs::directory_iterator(work_.path() / "shots")) {
      if (e.path().extension() == ".txt" && e.path() > last) last = e.path();
    }
    std::istringstream lines(test::ReadWholeFile(last));
    std::string line;
    for (int r = 1; r <= row && std::getline(lines, line); ++r) {}
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
  }

  test::TempDir work_;
  test::SmallDisk disk_{work_.path() / "disk"};
};

class FileFaultsRun : public SmallDisk, public ::testing::WithParamInterface<RunCase> {};

TEST_P(FileFaultsRun, AreReportedAndLeaveTheOldFileWhole) {
  const RunCase& c = GetParam();
  if (c.old_file != nullptr) WriteOld(c.old_file);
  switch (c.fault) {
    case Fault::kDiskFull: disk_.FillUp(); break;
    case Fault::kDiskFullButOnePage:
      disk_.FillUp();
      disk_.FreePages(1);
      break;
    case Fault::kReadOnly: RemountReadOnly(); break;
  }
  if (HasFatalFailure() || IsSkipped()) return;

  EXPECT_EQ(Run(c.keys), c.status) << Stderr();
  EXPECT_EQ(LastScreenRow(c.report_row), c.report);
  std::map<std::string, std::string> expected;
  if (c.file_after != nullptr) expected[c.old_file != nullptr ? "QWIZARD.CFG" : "qwizard.cfg"] = c.file_after;
  EXPECT_EQ(disk_.FilesButFillers(), expected);
}

// After the adapter prompt the cursor stands on row 11; an error inside the
// trap is reported from row 1 and waits for a key.
INSTANTIATE_TEST_SUITE_P(
    Faults, FileFaultsRun,
    ::testing::Values(
        RunCase{"DiskFullInvalidFileMonochrome", Fault::kDiskFull, " 4 \r\n", "1", 11, " 61            310", 0,
                " 4 \r\n"},
        RunCase{"DiskFullNotANumberCga", Fault::kDiskFull, "abc", "2", 11, " 61            310", 0, "abc"},
        // The recovery's file takes the last page; the choice then finds no room.
        RunCase{"DiskFullMissingFile", Fault::kDiskFullButOnePage, nullptr, "1", 11, " 61            310", 0,
                " 0 \r\n"},
        RunCase{"ReadOnlyInvalidFileMonochrome", Fault::kReadOnly, " 4 \r\n", "1", 11, " 70            300", 0,
                " 4 \r\n"},
        RunCase{"ReadOnlyZeroCga", Fault::kReadOnly, " 0 \r\n", "2", 11, " 70            300", 0, " 0 \r\n"},
        // The recovery itself cannot write: the final report and a key.
        RunCase{"DiskFullMissingFileNoRoomForTheRecovery", Fault::kDiskFull, nullptr, "x", 1,
                "Error 61 in the error trap, at 400", StatusNumber(ExitStatus::kErrorInTrap), nullptr},
        RunCase{"ReadOnlyMissingFile", Fault::kReadOnly, nullptr, "x", 1, "Error 70 in the error trap, at 400",
                StatusNumber(ExitStatus::kErrorInTrap), nullptr},
        RunCase{"DiskFullBlanks", Fault::kDiskFull, "   ", "x", 1, "Error 61 in the error trap, at 410",
                StatusNumber(ExitStatus::kErrorInTrap), "   "},
        RunCase{"ReadOnlyBlanks", Fault::kReadOnly, "   ", "x", 1, "Error 70 in the error trap, at 410",
                StatusNumber(ExitStatus::kErrorInTrap), "   "}),
    [](const ::testing::TestParamInfo<RunCase>& param_info) { return std::string(param_info.param.label); });

// EGA/VGA: the set-up switches to the graphics page before the write fails;
// the report must still be readable on the text screen the end goes back to.
TEST_F(SmallDisk, DiskFullInEgaIsReportedOnTheTextScreen) {
  WriteOld(" 4 \r\n");
  disk_.FillUp();
  if (HasFatalFailure()) return;
  EXPECT_EQ(Run("3"), 0) << Stderr();
  bool shown = false;
  for (int row = 1; row <= 25; ++row) shown = shown || LastScreenRow(row) == " 61            310";
  EXPECT_TRUE(shown);
  EXPECT_EQ(disk_.FilesButFillers(), (std::map<std::string, std::string>{{"QWIZARD.CFG", " 4 \r\n"}}));
}

}  // namespace
}  // namespace qw
