// Headless runs whose snapshot folder fills up: a run is started as a process
// with its snapshots on a small tmpfs of its own that has room for the
// snapshots before the one under test and not one byte more, for each
// snapshot of the run in turn, the last one included. Every such run ends
// with one line on stderr and status 2, the snapshots before the failing one
// whole, and no part of the failing one left anywhere.
//
// Mounting needs privileges; where it is not permitted the test is skipped.
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "support/Files.h"
#include "support/Harness.h"
#include "support/SmallDisk.h"
#include "support/StartQwizard.h"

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

// Runs killed with SIGKILL at seeded moments while they write snapshots
// into one folder, each next run into the folder after the kill: no kill
// leaves a part of a snapshot that the next run keeps, and once a run has
// gone through to its end, the folder holds whole snapshots and nothing
// else.
TEST(SnapshotKills, LeaveNoPartFilesOnceTheNextRunHasOpenedTheFolder) {
  test::TempDir work;
  // Monochrome, no instructions, 60 problems of addition answered 0 three
  // times: some 550 snapshots in all.
  std::string keys = "1n{Enter}160{Enter}";
  for (int i = 0; i < 180; ++i) keys += "0{Enter}";
  keys += "n{Enter}{Enter}";
  std::ofstream(work.path() / "keys.txt") << keys;
  std::ofstream(work.path() / "end.txt") << "1n{Enter}5{Enter}";  // straight to the end
  const fs::path shots = work.path() / "shots";
  const auto part_files = [&shots] {
    int parts = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(shots, ec))
      parts += e.path().filename().string().find(".new-") != std::string::npos;
    return parts;
  };
  const auto start = [&work, &shots](const char* keys_option) {
    fs::remove(work.path() / "qwizard.cfg");  // each run chooses its flavour first
    return test::StartQwizard(work.path(), {"--display=headless", keys_option, "--pause-scale=0", "--seed-time=30000",
                                            "--snapshots=" + shots.string()});
  };
  std::mt19937 random(20270102);
  // A whole run takes some 200 ms; a moment is a time since its start, so
  // that the kills land wherever the writing is.
  std::uniform_int_distribution<int> moment_us(5000, 150000);
  int killed = 0;
  int left = 0;  // parts the kills left, for the next run to remove
  for (int run = 0; run < 30; ++run) {
    SCOPED_TRACE(run);
    // Each run writes over the snapshots of the runs before it for as many
    // as they made, and under new names past them.
    const auto moment = std::chrono::microseconds(moment_us(random));
    const pid_t pid = start("--keys=keys.txt");
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(moment);
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    killed += WIFSIGNALED(status);
    left += part_files();
    // The next run into the folder keeps no part a killed one left, and
    // ends with whole snapshots only.
    const pid_t next = start("--keys=end.txt");
    ASSERT_EQ(waitpid(next, &status, 0), next);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(part_files(), 0);
  }
  EXPECT_GT(killed, 20);
  RecordProperty("parts_left_by_kills", left);
}

}  // namespace
}  // namespace qw
