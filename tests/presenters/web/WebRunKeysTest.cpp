// The browser tests (tests/web/) play the whole runs of the headless tests;
// their key scripts are kept beside them as files, which must stay the keys
// of those runs. QWIZARD_UPDATE_GOLDEN=1 writes them afresh.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "control/WholeRunKeys.h"
#include "support/Files.h"
#include "support/Golden.h"

namespace qw {
namespace {

TEST(WebRunKeys, AreTheKeysOfTheWholeRuns) {
  const std::pair<char, const char*> flavours[] = {{'1', "mono"}, {'2', "cga"}, {'3', "ega"}};
  for (const auto& [key, name] : flavours) {
    const auto path =
        std::filesystem::path(QWIZARD_SOURCE_DIR) / "tests" / "web" / "runs" / (std::string(name) + ".keys");
    const std::string keys = test::RunKeys(key) + "\n";
    if (test::UpdatingGoldens()) {
      std::filesystem::create_directories(path.parent_path());
      std::ofstream(path, std::ios::binary) << keys;
      continue;
    }
    EXPECT_EQ(test::TryReadWholeFile(path).value_or(""), keys) << path << " (QWIZARD_UPDATE_GOLDEN=1 writes it)";
  }
}

}  // namespace
}  // namespace qw
