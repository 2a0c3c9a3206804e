// Whole-file writes on their own: the new file takes its name only when it
// is complete, replaces a link planted under the name, and leaves the old
// file and nothing else when it is given up or a step fails.
#include "platform/WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "config/ConfigRun.h"
#include "support/Harness.h"

namespace qw::test {
namespace {

WholeFileOptions Named(bool unnamed) {
  WholeFileOptions options;
  options.unnamed = unnamed;
  return options;
}

// A link planted under the name is replaced, its target never written; the
// new file is seen under a name of its own only when it is named from the
// start, and under the name only once it is placed.
TEST(WholeFile, TakesItsNameOnlyWhenPlacedAndReplacesALink) {
  for (const bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed" : "named");
    TempDir dir;
    WriteFile(dir.path(), "elsewhere", "old");
    std::filesystem::create_symlink("elsewhere", dir.path() / "report.txt");
    WholeFile file;
    ASSERT_TRUE(file.Begin(dir.path(), "report.txt", Named(unnamed))) << file.error();
    ASSERT_TRUE(file.Write("new "));
    ASSERT_TRUE(file.Write("report"));
    DirectoryState before{{"elsewhere", "old"}, {"report.txt", "-> elsewhere"}};
    DirectoryState writing = before;
    if (!unnamed) writing[NewFileName("report.txt", 0)] = "new report";
    EXPECT_EQ(ReadDirectory(dir.path()), writing);
    ASSERT_TRUE(file.Finish()) << file.error();
    // Finished and not yet placed, it has a name only when named from the
    // start.
    EXPECT_EQ(ReadDirectory(dir.path()), writing);
    ASSERT_TRUE(file.Place()) << file.error();
    EXPECT_EQ(ReadDirectory(dir.path()), (DirectoryState{{"elsewhere", "old"}, {"report.txt", "new report"}}));
  }
}

// An unnamed file placed under a name that nothing has is linked in under
// it straight away: it never shows under another name, and no rename is
// made; under a name that is taken, it is named and renamed over it.
TEST(WholeFile, AnUnnamedFileTakesAFreeNameWithoutAnyOther) {
  TempDir dir;
  WriteFile(dir.path(), "taken", "old");
  for (const char* name : {"free", "taken"}) {
    SCOPED_TRACE(name);
    FileCalls calls = FileCalls::System();
    std::vector<std::string> names;  // every name the file was given
    calls.link = [&names, real = calls.link](const char* from, const char* to) {
      names.push_back(std::filesystem::path(to).filename().string());
      return real(from, to);
    };
    calls.rename = [&names, real = calls.rename](const char* from, const char* to) {
      names.push_back(std::filesystem::path(to).filename().string());
      return real(from, to);
    };
    WholeFile file(calls);
    ASSERT_TRUE(file.Begin(dir.path(), name) && file.Write("new") && file.Commit()) << file.error();
    const std::vector<std::string> given = std::string(name) == "free"
                                               ? std::vector<std::string>{"free"}
                                               : std::vector<std::string>{"taken", NewFileName("taken", 0), "taken"};
    EXPECT_EQ(names, given);
  }
  EXPECT_EQ(ReadDirectory(dir.path()), (DirectoryState{{"free", "new"}, {"taken", "new"}}));
}

// The mode of a new file: the umask's, or the replaced file's when asked.
TEST(WholeFile, KeepsTheModeOfTheFileItReplacesOnlyWhenAsked) {
  const mode_t mask = umask(022);
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    TempDir dir;
    WriteFile(dir.path(), "f", "old");
    ASSERT_EQ(chmod((dir.path() / "f").c_str(), 0640), 0);
    WholeFile file;
    WholeFileOptions options;
    options.keep_mode = keep;
    ASSERT_TRUE(file.Begin(dir.path(), "f", options) && file.Write("new") && file.Commit()) << file.error();
    struct stat st {};
    ASSERT_EQ(stat((dir.path() / "f").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, keep ? 0640u : 0644u);
  }
  umask(mask);
}

// What is replaced and what is written into: only a file that is there
// and is no regular file, or a name that reaches an open file through
// /proc, is a stream; a link is looked at, never written through, unless
// it leads to one.
TEST(WholeFile, WritesIntoDevicesFifosAndOpenFilesAndReplacesTheRest) {
  TempDir dir;
  WriteFile(dir.path(), "file", "old");
  ASSERT_EQ(mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(dir.path() / "folder");
  const auto link = [&](const char* name, const std::string& to) {
    std::filesystem::create_symlink(to, dir.path() / name);
    return dir.path() / name;
  };
  const int open_file = open((dir.path() / "file").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(open_file, 0);
  const std::string fd_name = std::to_string(open_file);
  struct Case {
    std::filesystem::path target;
    bool stream;
  };
  const Case cases[] = {
      {dir.path() / "missing", false},
      {dir.path() / "file", false},
      {dir.path() / "folder", false},
      {link("to-file", "file"), false},
      {link("to-nothing", "missing"), false},
      {link("to-folder-file", "folder/../file"), false},
      {dir.path() / "fifo", true},
      {link("to-fifo", "fifo"), true},
      {"/dev/null", true},
      {link("to-null", "/dev/null"), true},
      {link("to-link-to-null", "to-null"), true},
      // Standard output and the open files of /proc, even a regular one.
      {"/dev/stdout", true},
      {"/proc/self/fd/" + fd_name, true},
      {"/dev/fd/" + fd_name, true},
      {link("to-fd", "/proc/self/fd/" + fd_name), true},
      {link("loop", "loop"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    EXPECT_EQ(WritesIntoStream(c.target), c.stream);
  }
  close(open_file);
}

// Written into, a stream takes the bytes and stays what it was; a failing
// write is told.
TEST(WholeFile, AStreamTakesTheBytesAndStaysWhatItWas) {
  TempDir dir;
  ASSERT_EQ(mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
  std::filesystem::create_symlink("fifo", dir.path() / "link");
  // Opened for reading first, without waiting, so the write's open need not
  // wait for a reader either.
  const int reader = open((dir.path() / "fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  WholeFileOptions options;
  options.into_streams = true;
  WholeFile file;
  ASSERT_TRUE(file.Begin(dir.path(), "link", options)) << file.error();
  ASSERT_TRUE(file.Write("the report") && file.Commit()) << file.error();
  char got[32] = {};
  EXPECT_EQ(read(reader, got, sizeof got), 10);
  EXPECT_STREQ(got, "the report");
  close(reader);
  EXPECT_EQ(ReadDirectory(dir.path()), (DirectoryState{{"fifo", "<other>"}, {"link", "-> fifo"}}));

  ASSERT_TRUE(WritesIntoStream("/dev/full"));  // never replaced, should the writer go wrong
  ASSERT_TRUE(file.Begin("/dev", "full", options)) << file.error();
  EXPECT_FALSE(file.Write("the report"));
  EXPECT_EQ(file.error(), ENOSPC);
  struct stat st {};
  ASSERT_EQ(stat("/dev/full", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

WholeFileOptions Flushed() {
  WholeFileOptions options;
  options.sync_file = true;
  return options;
}

struct GiveUpCase {
  const char* label;
  WholeFileOptions options;
  std::function<void(FileCalls&)> arrange;
  std::function<bool(WholeFile&)> steps;  // what is done after Begin; false where it fails
  int error;                              // the errno told, 0 when none fails
};

void PrintTo(const GiveUpCase& c, std::ostream* os) { *os << c.label; }

class WholeFileGivenUp : public ::testing::TestWithParam<GiveUpCase> {};

// However far a write got, given up or failed, the old file is as it was
// and no new file is left, named or not.
TEST_P(WholeFileGivenUp, LeavesTheOldFileAndNothingElse) {
  const GiveUpCase& c = GetParam();
  TempDir dir;
  WriteFile(dir.path(), "f", "old");
  FileCalls calls = FileCalls::System();
  if (c.arrange) c.arrange(calls);
  {
    WholeFile file(calls);
    ASSERT_TRUE(file.Begin(dir.path(), "f", c.options)) << file.error();
    const bool done = c.steps(file);
    EXPECT_EQ(done, c.error == 0);
    if (!done) {
      EXPECT_EQ(file.error(), c.error);
    }
  }  // given up here
  EXPECT_EQ(ReadDirectory(dir.path()), (DirectoryState{{"f", "old"}}));
}

bool Write(WholeFile& file) { return file.Write("new"); }
bool WriteAndFinish(WholeFile& file) { return file.Write("new") && file.Finish(); }
bool WriteAndCommit(WholeFile& file) { return file.Write("new") && file.Commit(); }

template <typename Call>
std::function<void(FileCalls&)> Failing(Call FileCalls::*call, int err) {
  return [call, err](FileCalls& calls) {
    calls.*call = [err](auto...) {
      errno = err;
      return -1;
    };
  };
}

INSTANTIATE_TEST_SUITE_P(
    Steps, WholeFileGivenUp,
    ::testing::Values(
        GiveUpCase{"UnnamedWritten", Named(true), nullptr, Write, 0},
        GiveUpCase{"NamedWritten", Named(false), nullptr, Write, 0},
        GiveUpCase{"UnnamedFinished", Named(true), nullptr, WriteAndFinish, 0},
        GiveUpCase{"NamedFinished", Named(false), nullptr, WriteAndFinish, 0},
        GiveUpCase{"DiskFull", Named(false), Failing(&FileCalls::write, ENOSPC), WriteAndCommit, ENOSPC},
        GiveUpCase{"NothingWritten", Named(false),
                   [](FileCalls& calls) { calls.write = [](int, const void*, std::size_t) -> ssize_t { return 0; }; },
                   WriteAndCommit, ENOSPC},
        GiveUpCase{"FlushFails", Flushed(), Failing(&FileCalls::fsync, EIO), WriteAndCommit, EIO},
        GiveUpCase{"LinkFails", Named(true), Failing(&FileCalls::link, EMLINK), WriteAndCommit, EMLINK},
        GiveUpCase{"RenameFails", Named(false), Failing(&FileCalls::rename, EROFS), WriteAndCommit, EROFS},
        GiveUpCase{"PlacedBeforeFinished", Named(false), nullptr, [](WholeFile& f) { return f.Place(); }, EBADF}),
    [](const ::testing::TestParamInfo<GiveUpCase>& p) { return std::string(p.param.label); });

}  // namespace
}  // namespace qw::test
