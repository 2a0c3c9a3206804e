// Whole-file writes on their own: the new file takes its name only when it
// is complete, replaces a link planted under the name, and leaves the old
// file and nothing else when it is given up or a step fails.
#include "platform/WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>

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
    // Finished and not yet placed, it has a name of its own either way.
    EXPECT_EQ(ReadDirectory(dir.path()).size(), 3u);
    ASSERT_TRUE(file.Place()) << file.error();
    EXPECT_EQ(ReadDirectory(dir.path()), (DirectoryState{{"elsewhere", "old"}, {"report.txt", "new report"}}));
  }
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
