// Headless runs whose snapshot folder fills up: a run is started as a process
// with its snapshots on a small tmpfs of its own that has room for the
// snapshots before the one under test and not one byte more, for each
// snapshot of the run in turn, the last one included. Every such run ends
// with one line on stderr and status 2, the snapshots before the failing one
// whole, and no part of the failing one left anywhere.
//
// Mounting needs privileges; where it is not permitted the test is skipped.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "support/Files.h"
#include "support/Harness.h"
#include "support/SmallDisk.h"

namespace qw {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kPageBytes = test::SmallDisk::kPageBytes;
// EGA/VGA, no instructions, End Program, Enter at the results: a whole run
// with pauses and keys, which ends by itself with status 0.
constexpr const char* kKeys = "3n{Enter}5{Enter}";

std::string ReadAll(const fs::path& path) { return test::TryReadWholeFile(path).value_or(""); }

std::map<std::string, std::string> Files(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir)) files[e.path().filename().string()] = ReadAll(e.path());
  return files;
}

std::size_t Pages(std::size_t bytes) { return (bytes + kPageBytes - 1) / kPageBytes; }

class SnapshotDiskFull : public ::testing::Test {
 protected:
  void SetUp() override { std::ofstream(work_.path() / "keys.txt") << kKeys; }

  // Runs the program in the work folder with its snapshots in `shots`.
  int Run(const fs::path& shots) {
    const std::string work = work_.path().string();
    const std::string command =
        "cd '" + work +
        "' && rm -f qwizard.cfg && '" QWIZARD_BINARY "' --display=headless --keys=keys.txt --snapshots='" +
        shots.string() + "' --pause-scale=0 --seed-time=30000 </dev/null >/dev/null 2>'" + work + "/stderr.txt'";
    const int raw = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(raw));
    return WEXITSTATUS(raw);
  }

  std::string Stderr() { return ReadAll(work_.path() / "stderr.txt"); }

  test::TempDir work_;
};

TEST_F(SnapshotDiskFull, AtEachSnapshotInTurnTheRunFailsWithStatus2AndNoHalfFile) {
  const fs::path reference = work_.path() / "reference";
  ASSERT_EQ(Run(reference), 0) << Stderr();
  const std::map<std::string, std::string> all = Files(reference);
  const std::size_t count = all.size() / 2;
  ASSERT_GE(count, 5u);

  test::SmallDisk disk(work_.path() / "disk");
  std::size_t pages_before = 0;  // what the snapshots before the one under test take
  for (std::size_t failing = 1; failing <= count; ++failing) {
    SCOPED_TRACE("snapshot " + std::to_string(failing) + " of " + std::to_string(count));
    // One page more than they need, taken by a filler: a size of 0 would
    // mean no limit.
    std::string why;
    if (!disk.Mount(pages_before + 1, why)) GTEST_SKIP() << why;
    std::ofstream(disk.path() / "filler", std::ios::binary) << std::string(kPageBytes, 'f');

    const int status = Run(disk.path());
    const std::string err = Stderr();
    std::map<std::string, std::string> expected;
    for (const auto& [name, bytes] : all) {
      if (std::stoul(name.substr(0, 4)) < failing) expected[name] = bytes;
    }
    expected["filler"] = std::string(kPageBytes, 'f');
    const std::map<std::string, std::string> made = Files(disk.path());
    disk.Unmount();

    EXPECT_EQ(status, 2) << err;
    EXPECT_EQ(err.rfind("qwizard: cannot write snapshot ", 0), 0u) << err;
    EXPECT_NE(err.find("No space left on device"), std::string::npos) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
    EXPECT_TRUE(made == expected) << made.size() << " files on the disk, " << expected.size() << " expected";

    std::string stem = std::to_string(failing);
    stem.insert(0, 4 - stem.size(), '0');
    pages_before += Pages(all.at(stem + ".txt").size()) + Pages(all.at(stem + ".png").size());
  }
}

}  // namespace
}  // namespace qw
