// The file services on their own: names matched without regard to case, the
// reading rules of the first item, and writes that replace the file whole.
#include "platform/FileServices.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "config/ConfigRun.h"
#include "support/Harness.h"

namespace qw::test {
namespace {

struct NameCase {
  std::vector<std::string> present;
  std::optional<std::string> found;
};

TEST(FileServicesNames, MatchWithoutRegardToCaseAndAgreeForBothSpellings) {
  const NameCase cases[] = {
      {{"qwizard.cfg"}, "qwizard.cfg"},
      {{"QWIZARD.CFG"}, "QWIZARD.CFG"},
      {{"qwizard.cfg", "QWIZARD.CFG"}, "QWIZARD.CFG"},
      {{"qwizard.CFG", "Qwizard.cfg", "qWIZARD.cfg"}, "Qwizard.cfg"},
      {{"qwizard.cfg.bak", "xqwizard.cfg", "qwizard_cfg"}, std::nullopt},
  };
  for (const NameCase& c : cases) {
    TempDir dir;
    for (const std::string& name : c.present) WriteFile(dir.path(), name, "x");
    FileServices files(dir.path());
    EXPECT_EQ(files.FindName("QWIZARD.CFG"), c.found) << c.present.front();
    EXPECT_EQ(files.FindName("qwizard.cfg"), c.found) << c.present.front();
  }
}

TEST(FileServicesNames, WritingReplacesTheFileFoundAndCreatesTheNameGiven) {
  TempDir dir;
  FileServices files(dir.path());
  files.OpenForOutput("qwizard.cfg");
  files.WriteNumberLine(0);
  files.Close();
  EXPECT_EQ(ReadDirectory(dir.path()), (DirectoryState{{"qwizard.cfg", " 0 \r\n"}}));
  std::filesystem::rename(dir.path() / "qwizard.cfg", dir.path() / "QWizard.Cfg");
  files.OpenForOutput("qwizard.cfg");
  files.WriteNumberLine(-3);
  files.Close();
  EXPECT_EQ(ReadDirectory(dir.path()), (DirectoryState{{"QWizard.Cfg", "-3 \r\n"}}));
}

TEST(FileServicesWriting, KeepsThePermissionsOfTheFileReplaced) {
  TempDir dir;
  WriteFile(dir.path(), "qwizard.cfg", " 4 \r\n");
  ASSERT_EQ(chmod((dir.path() / "qwizard.cfg").c_str(), 0640), 0);
  FileServices files(dir.path());
  files.OpenForOutput("qwizard.cfg");
  files.WriteNumberLine(1);
  files.Close();
  struct stat st {};
  ASSERT_EQ(stat((dir.path() / "qwizard.cfg").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A write cut short by the end of the program never reaches the file.
TEST(FileServicesWriting, AWriteNotClosedIsDropped) {
  TempDir dir;
  WriteFile(dir.path(), "QWIZARD.CFG", " 4 \r\n");
  FileServices files(dir.path());
  files.OpenForOutput("qwizard.cfg");
  files.WriteNumberLine(2);
  files.CloseAll();
  EXPECT_FALSE(files.is_open());
  EXPECT_EQ(ReadDirectory(dir.path()), (DirectoryState{{"QWIZARD.CFG", " 4 \r\n"}}));
}

TEST(FileServicesWriting, AppendingKeepsEveryOldByte) {
  TempDir dir;
  const std::string old = std::string("  \x1a", 3) + std::string(200000, '\0') + "tail";
  WriteFile(dir.path(), "QWIZARD.CFG", old);
  FileServices files(dir.path());
  files.OpenForAppend("qwizard.cfg");
  files.WriteNumberLine(0);
  files.Close();
  EXPECT_EQ(ReadDirectory(dir.path()), (DirectoryState{{"QWIZARD.CFG", old + " 0 \r\n"}}));
}

struct ItemCase {
  std::string content;
  bool at_end;
  std::optional<double> value;  // none: input past end
};

TEST(FileServicesReading, FirstItemByTheReadingRules) {
  const std::string zeros(5000, '0');
  const ItemCase cases[] = {
      {"", true, std::nullopt},
      {"\x1a 3", true, std::nullopt},
      {"   ", false, std::nullopt},
      {"  \x1a 3", false, std::nullopt},
      {"  12 34", false, 12},
      {"12,34", false, 12},
      {"\r\n3", false, 0},
      {"\n3", false, 0},
      {" ,3", false, 0},
      {"3\x1a"
       "4",
       false, 3},
      {"\t3 ", false, 3},
      {"-1.5E+01\r\n", false, -15},
      {"1E\r\n", false, 1},  // an exponent mark with no digit stops the number
      {"3D-", false, 3},
      {"2.7abc", false, 2.7},
      // Long items and long runs of blanks: read as a whole, in a stream.
      {zeros + "3", false, 3},
      {std::string(3 << 20, ' ') + zeros + "2 \r\n", false, 2},
      {std::string(3 << 20, ' '), false, std::nullopt},
      {std::string(3 << 20, ' ') + "\x1a", false, std::nullopt},
      {"0." + zeros + "2E5001", false, 2},
      {"1" + zeros, false, INFINITY},
      {"4" + std::string(100000, 'x'), false, 4},
  };
  for (const ItemCase& c : cases) {
    TempDir dir;
    WriteFile(dir.path(), "QWIZARD.CFG", c.content);
    FileServices files(dir.path());
    files.OpenForInput("QWIZARD.CFG");
    EXPECT_EQ(files.AtEnd(), c.at_end) << c.content.substr(0, 20);
    if (c.value) {
      EXPECT_EQ(files.ReadNumberItem(), *c.value) << c.content.substr(0, 20);
    } else {
      try {
        files.ReadNumberItem();
        ADD_FAILURE() << "no error for " << c.content.substr(0, 20);
      } catch (const ServiceError& e) {
        EXPECT_EQ(e.code, ErrorCode::kInputPastEnd);
      }
    }
    files.Close();
  }
}

TEST(FileServicesReading, MissingFileIsNotFound) {
  TempDir dir;
  FileServices files(dir.path());
  try {
    files.OpenForInput("QWIZARD.CFG");
    ADD_FAILURE() << "opened a file that is not there";
  } catch (const ServiceError& e) {
    EXPECT_EQ(e.code, ErrorCode::kFileNotFound);
  }
  EXPECT_FALSE(files.is_open());
}

// The tests run as root, which lists any directory: the refusal is made
// through the file services' calls.
void RefuseListing(FileServices& files, int err = EACCES) {
  files.calls().opendir = [err](const char*) -> DIR* {
    errno = err;
    return nullptr;
  };
}

// A file system without unnamed files: the new file of a write is named.
void WithoutUnnamedFiles(FileServices& files) {
  auto real = files.calls().open;
  files.calls().open = [real](const char* path, int flags, mode_t mode) {
    if ((flags & O_TMPFILE) == O_TMPFILE) {
      errno = EOPNOTSUPP;
      return -1;
    }
    return real(path, flags, mode);
  };
}

// A directory that may be entered but not listed (mode 711 for everyone but
// its owner): the two exact spellings are looked up directly.
TEST(FileServicesNames, AFolderThatCannotBeListedStillReachesTheExactSpellings) {
  const NameCase cases[] = {
      {{"QWIZARD.CFG"}, "QWIZARD.CFG"},
      {{"qwizard.cfg"}, "qwizard.cfg"},
      {{"qwizard.cfg", "QWIZARD.CFG"}, "QWIZARD.CFG"},
      {{"Qwizard.Cfg"}, std::nullopt},  // only a listing finds other spellings
      {{}, std::nullopt},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.present.empty() ? "nothing" : c.present.front());
    TempDir dir;
    for (const std::string& name : c.present) WriteFile(dir.path(), name, " 2 \r\n");
    FileServices files(dir.path());
    RefuseListing(files);
    EXPECT_EQ(files.FindName("QWIZARD.CFG"), c.found);
    EXPECT_EQ(files.FindName("qwizard.cfg"), c.found);
    if (c.found) {
      files.OpenForInput("QWIZARD.CFG");
      EXPECT_EQ(files.ReadNumberItem(), 2);
      files.Close();
    } else {
      EXPECT_THROW(files.OpenForInput("QWIZARD.CFG"), ServiceError);
    }
  }
}

TEST(FileServicesNames, AListingThatFailsOtherwiseIsAnError) {
  TempDir dir;
  WriteFile(dir.path(), "QWIZARD.CFG", " 2 \r\n");
  FileServices files(dir.path());
  RefuseListing(files, EIO);
  try {
    files.FindName("QWIZARD.CFG");
    ADD_FAILURE() << "no error";
  } catch (const ServiceError& e) {
    EXPECT_EQ(e.code, ErrorCode::kDeviceIoError);
  }
}

// The same write, with the new file unnamed until it is whole and with a
// named one: the content, the permissions and a link under the name are
// treated alike, and nothing else is left in the directory.
TEST(FileServicesWriting, UnnamedAndNamedNewFilesReplaceAlike) {
  for (const bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed" : "named");
    TempDir dir;
    WriteFile(dir.path(), "elsewhere.cfg", " 4 \r\n");
    std::filesystem::create_symlink("elsewhere.cfg", dir.path() / "qwizard.cfg");
    WriteFile(dir.path(), "QWIZARD.CFG", " 4 \r\n");
    ASSERT_EQ(chmod((dir.path() / "QWIZARD.CFG").c_str(), 0604), 0);
    FileServices files(dir.path());
    if (!unnamed) WithoutUnnamedFiles(files);
    for (const char* name : {"QWIZARD.CFG", "qwizard.cfg"}) {
      // Both spellings reach QWIZARD.CFG; the link is written as a name of
      // its own below.
      files.OpenForOutput(name);
      files.WriteNumberLine(3);
      files.Close();
    }
    std::filesystem::remove(dir.path() / "QWIZARD.CFG");
    files.OpenForOutput("qwizard.cfg");
    files.WriteNumberLine(1);
    files.Close();
    EXPECT_EQ(ReadDirectory(dir.path()), (DirectoryState{{"elsewhere.cfg", " 4 \r\n"}, {"qwizard.cfg", " 1 \r\n"}}));
  }
  TempDir dir;
  WriteFile(dir.path(), "QWIZARD.CFG", " 4 \r\n");
  ASSERT_EQ(chmod((dir.path() / "QWIZARD.CFG").c_str(), 0604), 0);
  for (const bool unnamed : {true, false}) {
    FileServices files(dir.path());
    if (!unnamed) WithoutUnnamedFiles(files);
    files.OpenForOutput("qwizard.cfg");
    files.WriteNumberLine(unnamed ? 2 : 3);
    files.Close();
    struct stat st {};
    ASSERT_EQ(stat((dir.path() / "QWIZARD.CFG").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u) << unnamed;
  }
  EXPECT_EQ(ReadDirectory(dir.path()), (DirectoryState{{"QWIZARD.CFG", " 3 \r\n"}}));
}

// Runs `write` on the file services of `dir` in a child process that is
// killed before the write is closed; gives the child's process id.
template <typename Write>
pid_t KilledInTheMiddle(const std::filesystem::path& dir, Write write) {
  const pid_t child = fork();
  if (child == 0) {
    FileServices files(dir);
    write(files);
    raise(SIGKILL);
    _exit(0);
  }
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status));
  return child;
}

// A kill between the start of a write and its rename leaves the old file,
// and no new file behind: unnamed, there never was one; named, the next
// write removes it.
TEST(FileServicesWriting, AKilledWriteLeavesNoNewFileBehind) {
  for (const bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed" : "named");
    TempDir dir;
    WriteFile(dir.path(), "QWIZARD.CFG", " 4 \r\n");
    const pid_t child = KilledInTheMiddle(dir.path(), [&](FileServices& files) {
      if (!unnamed) WithoutUnnamedFiles(files);
      files.OpenForOutput("qwizard.cfg");
      files.WriteNumberLine(2);
    });
    DirectoryState after_kill{{"QWIZARD.CFG", " 4 \r\n"}};
    if (!unnamed) after_kill[".QWIZARD.CFG.new-" + std::to_string(child) + "-0"] = " 2 \r\n";
    EXPECT_EQ(ReadDirectory(dir.path()), after_kill);

    FileServices files(dir.path());
    WithoutUnnamedFiles(files);
    files.OpenForAppend("qwizard.cfg");
    files.WriteNumberLine(1);
    files.Close();
    EXPECT_EQ(ReadDirectory(dir.path()), (DirectoryState{{"QWIZARD.CFG", " 4 \r\n 1 \r\n"}}));
  }
}

// Only the new files of this file name, of processes that are gone, and
// that are regular files are removed.
TEST(FileServicesWriting, OnlyTheNewFilesOfProcessesThatAreGoneAreRemoved) {
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
  const std::string dead = std::to_string(gone);
  TempDir dir;
  WriteFile(dir.path(), "QWIZARD.CFG", " 4 \r\n");
  const std::vector<std::string> removed = {".QWIZARD.CFG.new-" + dead + "-7", ".Qwizard.Cfg.new-" + dead + "-0",
                                            ".qwizard.cfg.new-" + dead + "-12"};
  const std::vector<std::string> kept = {
      ".qwizard.cfg.new-1-0",  // a process that is there
      ".qwizard.cfg.new-" + std::to_string(getpid()) + "-5",
      ".qwizard.cfg.new-" + dead + "-x",
      ".qwizard.cfg.new-" + dead,
      ".qwizard.cfg.new--1-0",
      ".qwizard.cfg.new-99999999999999999999-0",
      "qwizard.cfg.new-" + dead + "-0",
      ".other.cfg.new-" + dead + "-0",
      ".qwizard.cfg.old-" + dead + "-0",
  };
  for (const std::string& name : removed) WriteFile(dir.path(), name, "left");
  for (const std::string& name : kept) WriteFile(dir.path(), name, "kept");
  std::filesystem::create_directory(dir.path() / (".qwizard.cfg.new-" + dead + "-1"));
  FileServices files(dir.path());
  files.OpenForOutput("qwizard.cfg");
  files.WriteNumberLine(3);
  files.Close();
  DirectoryState want{{"QWIZARD.CFG", " 3 \r\n"}, {".qwizard.cfg.new-" + dead + "-1", "<other>"}};
  for (const std::string& name : kept) want[name] = "kept";
  EXPECT_EQ(ReadDirectory(dir.path()), want);
}

// When the unnamed file cannot be linked in, the old file stays and no name
// is left.
TEST(FileServicesWriting, AnUnnamedFileThatCannotBeLinkedLeavesTheOldFile) {
  TempDir dir;
  WriteFile(dir.path(), "QWIZARD.CFG", " 4 \r\n");
  FileServices files(dir.path());
  files.calls().link = [](const char*, const char*) {
    errno = ENOSPC;
    return -1;
  };
  files.OpenForOutput("qwizard.cfg");
  files.WriteNumberLine(2);
  try {
    files.Close();
    ADD_FAILURE() << "no error";
  } catch (const ServiceError& e) {
    EXPECT_EQ(e.code, ErrorCode::kDiskFull);
  }
  EXPECT_FALSE(files.is_open());
  EXPECT_EQ(ReadDirectory(dir.path()), (DirectoryState{{"QWIZARD.CFG", " 4 \r\n"}}));
}

}  // namespace
}  // namespace qw::test
