// A full disk and a read-only directory at the moment the configuration is
// written, in real runs: the program is started as a process in a directory
// on a small tmpfs of its own, which is filled up or made read-only before
// the run. The report (code and location) must be on the last screen, the
// status as for any reported error, and the old file whole, byte for byte,
// with no new file left beside it.
//
// Mounting needs privileges; where it is not permitted the tests are skipped.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "chain/Chain.h"
#include "support/Files.h"
#include "support/Harness.h"

namespace qw {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kPageBytes = 4096;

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
    disk_ = work_.path() / "disk";
    fs::create_directory(disk_);
    if (::mount("tmpfs", disk_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=8k,mode=0755") != 0) {
      GTEST_SKIP() << "mounting a tmpfs is not permitted here: " << std::strerror(errno);
    }
    mounted_ = true;
  }

  // Always, even when the test failed: nothing of it must stay mounted.
  void TearDown() override {
    if (mounted_ && ::umount2(disk_.c_str(), 0) != 0) ::umount2(disk_.c_str(), MNT_DETACH);
    mounted_ = false;
  }

  void WriteOld(const char* bytes) { std::ofstream(disk_ / "QWIZARD.CFG", std::ios::binary) << bytes; }

  // Fills the disk with files of one page each, up to the last page.
  void FillUp() {
    for (int n = 0;; ++n) {
      const fs::path path = disk_ / ("filler-" + std::to_string(n));
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
      ASSERT_GE(fd, 0) << std::strerror(errno);
      const std::string page(kPageBytes, 'f');
      const ssize_t written = ::write(fd, page.data(), page.size());
      const int write_errno = errno;
      ::close(fd);
      if (written == static_cast<ssize_t>(page.size())) {
        fillers_[path.filename().string()] = page;
        continue;
      }
      ASSERT_TRUE(written < 0 && write_errno == ENOSPC) << "a filler took " << written << " bytes";
      fs::remove(path);
      return;
    }
  }

  // Gives back one page.
  void FreeOnePage() {
    ASSERT_FALSE(fillers_.empty());
    fs::remove(disk_ / fillers_.begin()->first);
    fillers_.erase(fillers_.begin());
  }

  void RemountReadOnly() {
    if (::mount(nullptr, disk_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
      GTEST_SKIP() << "remounting read-only is not permitted here: " << std::strerror(errno);
    }
  }

  // Runs the program in the tmpfs, headless; the keys, snapshots and stderr
  // live outside it.
  int Run(const std::string& keys) {
    std::ofstream(work_.path() / "keys.txt") << keys;
    const std::string work = work_.path().string();
    const std::string command = "cd '" + disk_.string() + "' && '" QWIZARD_BINARY "' --display=headless --keys='" +
                                work + "/keys.txt' --snapshots='" + work +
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

  // Everything on the disk but the fillers, which must be as they were.
  std::map<std::string, std::string> Disk() {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(disk_))
      files[e.path().filename().string()] = test::ReadWholeFile(e.path());
    for (const auto& [name, bytes] : fillers_) {
      EXPECT_EQ(files[name], bytes) << name;
      files.erase(name);
    }
    return files;
  }

  test::TempDir work_;
  fs::path disk_;
  bool mounted_ = false;
  std::map<std::string, std::string> fillers_;
};

class FileFaultsRun : public SmallDisk, public ::testing::WithParamInterface<RunCase> {};

TEST_P(FileFaultsRun, AreReportedAndLeaveTheOldFileWhole) {
  const RunCase& c = GetParam();
  if (c.old_file != nullptr) WriteOld(c.old_file);
  switch (c.fault) {
    case Fault::kDiskFull: FillUp(); break;
    case Fault::kDiskFullButOnePage:
      FillUp();
      FreeOnePage();
      break;
    case Fault::kReadOnly: RemountReadOnly(); break;
  }
  if (HasFatalFailure() || IsSkipped()) return;

  EXPECT_EQ(Run(c.keys), c.status) << Stderr();
  EXPECT_EQ(LastScreenRow(c.report_row), c.report);
  std::map<std::string, std::string> expected;
  if (c.file_after != nullptr) expected[c.old_file != nullptr ? "QWIZARD.CFG" : "qwizard.cfg"] = c.file_after;
  EXPECT_EQ(Disk(), expected);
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
  FillUp();
  if (HasFatalFailure()) return;
  EXPECT_EQ(Run("3"), 0) << Stderr();
  bool shown = false;
  for (int row = 1; row <= 25; ++row) shown = shown || LastScreenRow(row) == " 61            310";
  EXPECT_TRUE(shown);
  EXPECT_EQ(Disk(), (std::map<std::string, std::string>{{"QWIZARD.CFG", " 4 \r\n"}}));
}

}  // namespace
}  // namespace qw
