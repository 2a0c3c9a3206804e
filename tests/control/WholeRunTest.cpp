// Whole runs of the program, started as a process in each flavour from a
// missing configuration file to the end, with every snapshot of the run kept
// as a golden file (tests/golden/run/FLAVOUR/). The run goes through every
// screen: the adapter prompt, the title, the credits and instructions, the
// menu, an addition set (one right, one wrong three times), a division and a
// multiplication problem, the results table and the closing screen.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "control/WholeRunKeys.h"
#include "support/Files.h"
#include "support/Harness.h"

namespace qw {
namespace {

struct Flavour {
  char key;
  const char* name;
};

TEST(WholeRun, EveryFlavourFromAMissingFileToTheEnd) {
  const bool update = std::getenv("QWIZARD_UPDATE_GOLDEN") && std::string(std::getenv("QWIZARD_UPDATE_GOLDEN")) == "1";
  const Flavour flavours[] = {{'1', "mono"}, {'2', "cga"}, {'3', "ega"}};
  for (const Flavour& f : flavours) {
    SCOPED_TRACE(f.name);
    test::TempDir dir;
    std::ofstream(dir.path() / "keys.txt") << test::RunKeys(f.key);
    const std::string command = "cd '" + dir.path().string() +
                                "' && '" QWIZARD_BINARY
                                "' --display=headless --keys=keys.txt --snapshots=shots --pause-scale=0 "
                                "--seed-time=30000 </dev/null >/dev/null 2>stderr.txt";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 0) << test::ReadWholeFile(dir.path() / "stderr.txt");
    EXPECT_EQ(test::ReadWholeFile(dir.path() / "qwizard.cfg"), std::string(" ") + f.key + " \r\n");

    const auto golden = std::filesystem::path(QWIZARD_SOURCE_DIR) / "tests" / "golden" / "run" / f.name;
    if (update) {
      std::filesystem::remove_all(golden);
      std::filesystem::create_directories(golden);
      for (const auto& e : std::filesystem::directory_iterator(dir.path() / "shots"))
        std::filesystem::copy_file(e.path(), golden / e.path().filename());
      continue;
    }
    std::size_t compared = 0;
    for (const auto& e : std::filesystem::directory_iterator(golden)) {
      const auto made = dir.path() / "shots" / e.path().filename();
      ASSERT_TRUE(std::filesystem::exists(made)) << "the run made no " << e.path().filename();
      if (e.path().extension() == ".txt") {
        EXPECT_EQ(test::ReadWholeFile(made), test::ReadWholeFile(e.path())) << e.path().filename();
      } else {
        EXPECT_TRUE(test::ReadWholeFile(made) == test::ReadWholeFile(e.path())) << e.path().filename() << " differs";
      }
      ++compared;
    }
    std::size_t made_count = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path() / "shots")) made_count += e.is_regular_file();
    EXPECT_EQ(made_count, compared) << "the run made snapshots the golden run did not";
  }
}

}  // namespace
}  // namespace qw
