// Where the window module may be loaded from: files and folders others could
// write are refused, and a program copied out of its build folder does not
// look beside itself for a module.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/LoadableModule.h"
#include "support/Files.h"
#include "support/Harness.h"

namespace qw {
namespace {

namespace fs = std::filesystem;

// A folder of the test's own under the build folder, whose folders up to the
// root only their owners can write, or are sticky like the shared temporary
// folder.
class ModuleFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::path(QWIZARD_BINARY).parent_path() / "module-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    ASSERT_EQ(ModuleRefusal(Module(root_, 0644)), "") << "the build folder itself is not safe here";
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  // A module file in `folder`, made with `mode`.
  static fs::path Module(const fs::path& folder, mode_t mode) {
    const fs::path file = folder / "qwizard-window.so";
    std::ofstream(file) << "module";
    ::chmod(file.c_str(), mode);
    return file;
  }

  fs::path Folder(const std::string& name, mode_t mode) {
    const fs::path folder = root_ / name;
    fs::create_directory(folder);
    ::chmod(folder.c_str(), mode);
    return folder;
  }

  fs::path root_;
};

TEST_F(ModuleFolder, WhatOthersCouldWriteIsRefused) {
  struct Case {
    const char* name;
    mode_t folder_mode;
    mode_t file_mode;
    const char* refused;  // the part of the reason, nullptr: accepted
  };
  const Case cases[] = {
      {"private", 0755, 0644, nullptr},
      {"read-only", 0555, 0444, nullptr},
      {"file-world-writable", 0755, 0666, "qwizard-window.so may be written by others"},
      {"file-group-writable", 0755, 0664, "qwizard-window.so may be written by others"},
      {"folder-world-writable", 0777, 0644, "folder-world-writable may be written by others"},
      {"folder-group-writable", 0775, 0644, "folder-group-writable may be written by others"},
      // Others may add to a sticky folder but not replace what is ours.
      {"folder-shared-like-tmp", 01777, 0644, nullptr},
      {"folder-shared-like-tmp-file-writable", 01777, 0666, "qwizard-window.so may be written by others"},
  };
  for (const Case& c : cases) {
    const fs::path folder = Folder(c.name, 0755);
    const fs::path module = Module(folder, c.file_mode);
    ::chmod(folder.c_str(), c.folder_mode);
    const std::string why = ModuleRefusal(module);
    if (c.refused == nullptr) {
      EXPECT_EQ(why, "") << c.name;
    } else {
      EXPECT_NE(why.find(c.refused), std::string::npos) << c.name << ": " << why;
    }
    ::chmod(folder.c_str(), 0755);
  }
}

TEST_F(ModuleFolder, ALinkIsAsSafeAsBothItsFolderAndItsTarget) {
  const fs::path safe = Folder("safe", 0755);
  const fs::path open = Folder("open", 0755);
  // A link in a safe folder to a module in an open one.
  const fs::path planted = Module(open, 0644);
  ::chmod(open.c_str(), 0777);
  fs::create_symlink(planted, safe / "to-open.so");
  EXPECT_NE(ModuleRefusal(safe / "to-open.so").find("open may be written by others"), std::string::npos);
  // A link in an open folder to a safe module.
  const fs::path good = Module(safe, 0644);
  fs::create_symlink(good, open / "to-safe.so");
  EXPECT_NE(ModuleRefusal(open / "to-safe.so").find("open may be written by others"), std::string::npos);
  fs::create_symlink(good, safe / "link.so");
  EXPECT_EQ(ModuleRefusal(safe / "link.so"), "");
  ::chmod(open.c_str(), 0755);
}

TEST_F(ModuleFolder, AModuleOfAnotherUserOrNotAFileIsRefused) {
  EXPECT_NE(ModuleRefusal(Folder("a-folder", 0755)).find("not a regular file"), std::string::npos);
  EXPECT_NE(ModuleRefusal(root_ / "missing.so").find("cannot be examined"), std::string::npos);
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  const fs::path module = Module(Folder("theirs", 0755), 0644);
  ASSERT_EQ(::chown(module.c_str(), 65534, 65534), 0);
  EXPECT_NE(ModuleRefusal(module).find("belongs to another user"), std::string::npos);
}

// The program copied into a shared temporary folder, with a module planted
// where an installed one would be beside it: the copy does not load it.
TEST(WindowModuleLoading, ACopiedProgramDoesNotLoadAModulePlantedBesideIt) {
  for (const char* installed : {"/usr/local/lib/qwizard/qwizard-window.so", "/usr/lib/qwizard/qwizard-window.so"}) {
    if (fs::exists(installed)) GTEST_SKIP() << "a module is installed here: " << installed;
  }
  test::TempDir dir;
  fs::create_directories(dir.path() / "bin");
  fs::create_directories(dir.path() / "lib" / "qwizard");
  fs::copy_file(QWIZARD_BINARY, dir.path() / "bin" / "qwizard");
  fs::copy_file(fs::path(QWIZARD_BINARY).parent_path() / "qwizard-window.so",
                dir.path() / "lib" / "qwizard" / "qwizard-window.so");
  fs::copy_file(fs::path(QWIZARD_BINARY).parent_path() / "qwizard-window.so", dir.path() / "bin" / "qwizard-window.so");
  const std::string command = "cd '" + dir.path().string() +
                              "' && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ./bin/qwizard "
                              "--display=window </dev/null >/dev/null 2>err.txt";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  const std::string err = test::TryReadWholeFile(dir.path() / "err.txt").value_or("");
  EXPECT_EQ(WEXITSTATUS(raw), 2) << err;
  // A loaded module would have said that there is no display.
  EXPECT_EQ(err, "qwizard: cannot open a window: the window module qwizard-window.so: not found\n");
}

}  // namespace
}  // namespace qw
