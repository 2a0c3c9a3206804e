// Whole runs of the program, started as a process in each flavour from a
// missing configuration file to the end, with every snapshot of the run kept
// as a golden file named by what it shows (WholeRunSnapshots.h). The run goes
// through every screen: the adapter prompt, the title, the credits and
// instructions, the menu, an addition set (one right, one wrong three times),
// a division and a multiplication problem, the results table and the closing
// screen.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "control/WholeRunKeys.h"
#include "control/WholeRunSnapshots.h"
#include "support/Files.h"
#include "support/Golden.h"
#include "support/Harness.h"
#include "support/Png.h"

namespace qw {
namespace {

namespace fs = std::filesystem;

struct Flavour {
  char key;
  const char* name;
};

// The program's own name for its `number`th snapshot, without extension.
std::string ShotStem(std::size_t number) {
  std::string stem = std::to_string(number);
  if (stem.size() < 4) stem.insert(0, 4 - stem.size(), '0');
  return stem;
}

TEST(WholeRun, EveryFlavourFromAMissingFileToTheEnd) {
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

    const std::vector<std::string> names = test::WholeRunSnapshotNames(f.name);
    std::size_t made = 0;
    for (const auto& e : fs::directory_iterator(dir.path() / "shots")) made += e.is_regular_file();
    ASSERT_EQ(made, 2 * names.size()) << "every snapshot of the run, a text and a picture, has a name in "
                                         "WholeRunSnapshots.cpp";
    const fs::path golden = test::WholeRunGoldenFolder(f.name);
    if (test::UpdatingGoldens()) {
      fs::remove_all(golden);
      fs::create_directories(golden);
    }
    std::set<fs::path> named;
    for (std::size_t i = 0; i < names.size(); ++i) {
      for (const char* extension : {".txt", ".png"}) {
        const fs::path shot = dir.path() / "shots" / (ShotStem(i + 1) + extension);
        const fs::path want = test::WholeRunGolden(f.name, names[i], extension);
        named.insert(want);
        if (test::UpdatingGoldens()) {
          fs::copy_file(shot, want);
          continue;
        }
        ASSERT_TRUE(fs::exists(want)) << "no golden file " << want;
        if (std::string(extension) == ".txt") {
          EXPECT_EQ(test::ReadWholeFile(shot), test::ReadWholeFile(want)) << want.filename();
        } else {
          // The pictures by their pixels: the same page may be deflated otherwise.
          const auto made_png = test::DecodePng(test::ReadWholeFile(shot));
          const auto want_png = test::DecodePng(test::ReadWholeFile(want));
          ASSERT_TRUE(made_png && want_png) << want.filename() << " is no PNG";
          EXPECT_TRUE(made_png->width == want_png->width && made_png->height == want_png->height &&
                      made_png->pixels == want_png->pixels)
              << want.filename() << " differs";
        }
      }
    }
    // No golden file that the run no longer makes.
    for (const auto& e : fs::directory_iterator(golden)) EXPECT_TRUE(named.count(e.path())) << e.path().filename();
  }
}

}  // namespace
}  // namespace qw
