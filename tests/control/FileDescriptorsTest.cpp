// Open file descriptors over whole runs: the configuration file is open only
// inside the steps that read or write it, so none is open while the program
// waits for a key, and none is left behind when a run ends, however the file
// was found and whatever the trap had to do with it.
#include <dirent.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "chain/Chain.h"
#include "control/Program.h"
#include "platform/Clock.h"
#include "presenters/headless/HeadlessPresenter.h"
#include "support/Harness.h"
#include "support/ProcessProbes.h"

namespace qw {
namespace {

using probes::OpenDescriptors;

void WriteConfig(const std::filesystem::path& dir, const std::string& bytes) {
  std::FILE* f = std::fopen((dir / "QWIZARD.CFG").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// After the adapter prompt (when there is one) and the instructions question:
// two addition sets and a division set, every try wrong, then the results
// table and the closing screen.
const std::string kSets =
    "n{Enter}"
    "1"
    "2{Enter}"
    "{Enter}{Enter}{Enter}"
    "{Enter}{Enter}{Enter}"
    "y{Enter}"
    "4"
    "1{Enter}"
    "0{Enter}0{Enter}0{Enter}"
    "y{Enter}"
    "1"
    "1{Enter}"
    "{Enter}{Enter}{Enter}"
    "n{Enter}"
    "{Enter}";

struct DescriptorCase {
  const char* label;
  std::function<void(const std::filesystem::path&)> arrange;
  std::string keys;
  int status;
};

TEST(FileDescriptors, DoNotGrowOverRunsThatReadAndWriteTheConfiguration) {
  const DescriptorCase cases[] = {
      {"missing file: created, read again, rewritten", [](const std::filesystem::path&) {}, "1" + kSets, 0},
      {"blanks: appended to, then rewritten", [](const std::filesystem::path& d) { WriteConfig(d, "   "); },
       "3" + kSets, 0},
      {"value 4: rewritten", [](const std::filesystem::path& d) { WriteConfig(d, " 4 \r\n"); }, "2" + kSets, 0},
      {"value 2.7: read only", [](const std::filesystem::path& d) { WriteConfig(d, "2.7"); }, kSets, 0},
      {"empty file: read only", [](const std::filesystem::path& d) { WriteConfig(d, ""); }, kSets, 0},
      {"a directory under the name: reported",
       [](const std::filesystem::path& d) { std::filesystem::create_directory(d / "qwizard.cfg"); }, "", 0},
      {"a FIFO under the name: reported",
       [](const std::filesystem::path& d) { ASSERT_EQ(::mkfifo((d / "QWIZARD.CFG").c_str(), 0644), 0); }, "", 0},
      {"keys run out at the prompt", [](const std::filesystem::path&) {}, "", 3},
  };
  const int before = OpenDescriptors();
  ASSERT_GT(before, 0);
  // Several rounds, so that even a descriptor lost only now and then shows.
  for (int round = 0; round < 5; ++round) {
    for (const DescriptorCase& c : cases) {
      SCOPED_TRACE(c.label);
      test::TempDir dir;
      c.arrange(dir.path());
      int most_while_waiting = 0;
      HeadlessPresenter::Options options;
      options.keys = test::Keys(c.keys);
      options.sleep = false;
      options.observer = [&](const Screen&) { most_while_waiting = std::max(most_while_waiting, OpenDescriptors()); };
      HeadlessPresenter presenter(std::move(options));
      FixedClock clock(0);
      ProgramOptions program_options;
      program_options.directory = dir.path();
      program_options.pause_count = std::chrono::duration<double, std::micro>(0);
      RunResult result;
      {
        Program program(presenter, clock, program_options);
        result = RunProgram(program);
        EXPECT_FALSE(program.files.is_open());
      }
      EXPECT_EQ(StatusNumber(result.status), c.status) << result.message;
      EXPECT_EQ(presenter.keys_left(), 0u) << "the run ended before its script";
      EXPECT_EQ(most_while_waiting, before) << "a file stayed open while the program waited";
      EXPECT_EQ(OpenDescriptors(), before);
    }
  }
}

}  // namespace
}  // namespace qw
