// The installed program, as `cmake --install` lays it out under a prefix of the
// test's own: the desktop launcher runs it in the user's own folder whatever
// folder it starts in, and a program installed away from its built prefix
// loads no window module from there.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "support/Files.h"
#include "support/Harness.h"

namespace qw {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& file) { return test::TryReadWholeFile(file).value_or(""); }

int ExitStatus(int raw) { return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1; }

class Installed : public ::testing::Test {
 protected:
  // One installation for the suite: installing is the slow part.
  static void SetUpTestSuite() {
    tree_ = new test::TempDir;
    const fs::path build = fs::path(QWIZARD_BINARY).parent_path();
    const std::string command = "cmake --install '" + build.string() + "' --prefix '" + prefix().string() + "' >'" +
                                (tree_->path() / "install.log").string() + "' 2>&1";
    install_status_ = ExitStatus(std::system(command.c_str()));
  }
  static void TearDownTestSuite() {
    delete tree_;
    tree_ = nullptr;
  }
  void SetUp() override { ASSERT_EQ(install_status_, 0) << ReadAll(tree_->path() / "install.log"); }

  static fs::path prefix() { return tree_->path() / "prefix"; }
  static fs::path launcher() { return prefix() / "libexec" / "qwizard" / "qwizard-desktop"; }

  static test::TempDir* tree_;
  static int install_status_;
};

test::TempDir* Installed::tree_ = nullptr;
int Installed::install_status_ = -1;

TEST_F(Installed, TheDesktopLauncherRunsTheProgramInTheUsersOwnFolder) {
  struct Case {
    const char* name;
    const char* xdg_data_home;  // null: unset; "@" stands for the case's folder
    const char* config_dir;     // where the configuration file is to be, under the case's folder
  };
  const Case cases[] = {
      {"unset", nullptr, "home/.local/share/qwizard"},
      {"empty", "", "home/.local/share/qwizard"},
      {"absolute", "@/data", "data/qwizard"},
      // A relative XDG_DATA_HOME is not valid, and would depend on where the
      // desktop starts the launcher.
      {"relative", "data", "home/.local/share/qwizard"},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    const fs::path start = dir.path() / "start";
    fs::create_directories(start);
    std::ofstream(dir.path() / "keys.txt");  // empty: the run ends at its first key wait
    std::string env = "env";
    if (c.xdg_data_home == nullptr) env += " -u XDG_DATA_HOME";
    env += " HOME='" + (dir.path() / "home").string() + "'";
    if (c.xdg_data_home != nullptr) {
      std::string value = c.xdg_data_home;
      if (!value.empty() && value[0] == '@') value = dir.path().string() + value.substr(1);
      env += " XDG_DATA_HOME='" + value + "'";
    }
    const std::string command = "cd '" + start.string() + "' && " + env + " '" + launcher().string() +
                                "' --display=headless --keys='" + (dir.path() / "keys.txt").string() +
                                "' --pause-scale=0 </dev/null >/dev/null 2>&1";
    // Status 3: the key script ran out at the adapter prompt, after the
    // missing file was created holding 0.
    EXPECT_EQ(ExitStatus(std::system(command.c_str())), 3) << c.name;
    EXPECT_EQ(ReadAll(dir.path() / c.config_dir / "qwizard.cfg"), " 0 \r\n") << c.name;
    EXPECT_TRUE(fs::is_empty(start)) << c.name << ": the run wrote to the folder it started in";
  }
}

TEST_F(Installed, TheLauncherKeepsTheFileFoundInTheUsersFolder) {
  test::TempDir dir;
  const fs::path home_dir = dir.path() / "data" / "qwizard";
  fs::create_directories(home_dir);
  std::ofstream(home_dir / "QWIZARD.CFG", std::ios::binary) << " 2 \r\n";
  std::ofstream(dir.path() / "keys.txt");
  const std::string command = "cd / && env XDG_DATA_HOME='" + (dir.path() / "data").string() + "' '" +
                              launcher().string() + "' --display=headless --keys='" +
                              (dir.path() / "keys.txt").string() + "' --pause-scale=0 </dev/null >/dev/null 2>&1";
  EXPECT_EQ(ExitStatus(std::system(command.c_str())), 3);
  EXPECT_EQ(ReadAll(home_dir / "QWIZARD.CFG"), " 2 \r\n");
  EXPECT_FALSE(fs::exists(home_dir / "qwizard.cfg"));
}

// Installed under a prefix other than the one it was built for, the program
// does not load the modules it finds there (the window's, the Learning
// Record Store's): it loads one only from the folders fixed when it was
// built (the package check installs it where it belongs and finds them
// there).
TEST_F(Installed, AProgramInstalledElsewhereLoadsNoModuleFoundBesideIt) {
  struct Case {
    const char* module;
    const char* args;
    const char* says;
  };
  const Case cases[] = {
      {"qwizard-window.so", "--display=window", "window module qwizard-window.so: not found"},
      {"qwizard-lrs.so", "lrs-send --lrs=http://127.0.0.1:9/", "the module qwizard-lrs.so: not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.module);
    test::TempDir dir;
    bool installed = false;
    for (const auto& entry : fs::recursive_directory_iterator(prefix()))
      installed |= entry.path().filename() == c.module;
    ASSERT_TRUE(installed) << "the module is not installed";
    const fs::path err = dir.path() / "stderr.txt";
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY HOME='" + dir.path().string() + "' '" +
                                (prefix() / "bin" / "qwizard").string() + "' " + c.args + " </dev/null >/dev/null 2>'" +
                                err.string() + "'";
    EXPECT_EQ(ExitStatus(std::system(command.c_str())), 2);
    EXPECT_NE(ReadAll(err).find(c.says), std::string::npos) << ReadAll(err);
  }
}

}  // namespace
}  // namespace qw
