// Files that cannot be read or written, and what the trap makes of them. The
// tests run as root, which ignores permission bits, so an unreadable file, a
// read-only directory and a full disk are made through the file services'
// system calls; directories, FIFOs and links are made for real.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <string>

#include "chain/Chain.h"
#include "config/ConfigRun.h"
#include "support/Golden.h"

namespace qw::test {
namespace {

// Fails every open that creates a file, named or unnamed (the new file of a
// write).
void FailCreate(ConfigRun& run, int err) {
  auto real = run.program->files.calls().open;
  run.program->files.calls().open = [real, err](const char* path, int flags, mode_t mode) {
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
      errno = err;
      return -1;
    }
    return real(path, flags, mode);
  };
}

// Takes the first `bytes` of a write, then fails with `err`.
void FailWriteAfter(ConfigRun& run, std::size_t bytes, int err) {
  auto real = run.program->files.calls().write;
  auto left = std::make_shared<std::size_t>(bytes);
  run.program->files.calls().write = [real, left, err](int fd, const void* data, std::size_t size) -> ssize_t {
    if (*left == 0) {
      errno = err;
      return -1;
    }
    const ssize_t n = real(fd, data, std::min(size, *left));
    if (n > 0) *left -= static_cast<std::size_t>(n);
    return n;
  };
}

struct FaultCase {
  const char* label;
  std::function<void(ConfigRun&)> arrange;
  const char* keys;
  int report_row;      // where the report stands on the last screen
  std::string report;  // that row, trailing blanks dropped
  int status;
  std::optional<DirectoryState> after;  // none: not looked at
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.label; }

class FileFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FileFaults, AreReportedAndLeaveTheFileAsItWas) {
  const FaultCase& c = GetParam();
  ConfigRun run(c.keys);
  c.arrange(run);
  const RunResult result = run.Run();
  EXPECT_EQ(StatusNumber(result.status), c.status);
  ASSERT_FALSE(run.screens.empty());
  const Screen& last = run.screens.back();
  EXPECT_EQ(last.mode(), DisplayMode::kText);
  EXPECT_EQ(TrimmedRow(last, c.report_row), c.report);
  if (c.after) {
    EXPECT_EQ(ReadDirectory(run.dir.path()), *c.after);
  }
  EXPECT_FALSE(run.program->files.is_open());
}

const std::string kFour = " 4 \r\n";
void Four(ConfigRun& run) { WriteFile(run.dir.path(), "QWIZARD.CFG", kFour); }
const DirectoryState kFourKept{{"QWIZARD.CFG", kFour}};
// After the prompt the cursor stands on row 11.
constexpr int kAfterPrompt = 11;

INSTANTIATE_TEST_SUITE_P(
    Faults, FileFaults,
    ::testing::Values(
        FaultCase{"DirectoryNamedLikeTheFile",
                  [](ConfigRun& run) { std::filesystem::create_directory(run.dir.path() / "qwizard.cfg"); }, "", 1,
                  " 75            200", 0, DirectoryState{{"qwizard.cfg", "<other>"}}},
        FaultCase{"Fifo", [](ConfigRun& run) { ASSERT_EQ(mkfifo((run.dir.path() / "QWIZARD.CFG").c_str(), 0644), 0); },
                  "", 1, " 75            200", 0, DirectoryState{{"QWIZARD.CFG", "<other>"}}},
        FaultCase{"LinkToADevice",
                  [](ConfigRun& run) { std::filesystem::create_symlink("/dev/zero", run.dir.path() / "qwizard.cfg"); },
                  "", 1, " 75            200", 0, DirectoryState{{"qwizard.cfg", "-> /dev/zero"}}},
        FaultCase{"FileThatCannotBeRead",
                  [](ConfigRun& run) {
                    Four(run);
                    run.program->files.calls().open = [](const char*, int, mode_t) {
                      errno = EACCES;
                      return -1;
                    };
                  },
                  "", 1, " 70            200", 0, kFourKept},
        FaultCase{"ReadOnlyDirectory",
                  [](ConfigRun& run) {
                    Four(run);
                    FailCreate(run, EACCES);
                  },
                  "1", kAfterPrompt, " 70            300", 0, kFourKept},
        FaultCase{"ReadOnlyFileSystemAtTheRename",
                  [](ConfigRun& run) {
                    Four(run);
                    run.program->files.calls().rename = [](const char*, const char*) {
                      errno = EROFS;
                      return -1;
                    };
                  },
                  "2", kAfterPrompt, " 70            320", 0, kFourKept},
        FaultCase{"DiskFullHalfwayThroughTheLine",
                  [](ConfigRun& run) {
                    Four(run);
                    FailWriteAfter(run, 2, ENOSPC);
                  },
                  "1", kAfterPrompt, " 61            310", 0, kFourKept},
        FaultCase{"FlushFails",
                  [](ConfigRun& run) {
                    Four(run);
                    run.program->files.calls().fsync = [](int) {
                      errno = EIO;
                      return -1;
                    };
                  },
                  "1", kAfterPrompt, " 57            320", 0, kFourKept},
        // Errors while the trap mends the file end the run with the final
        // report and a key.
        FaultCase{"CannotCreateTheMissingFile", [](ConfigRun& run) { FailCreate(run, EACCES); }, "x", 1,
                  "Error 70 in the error trap, at 400", StatusNumber(ExitStatus::kErrorInTrap), DirectoryState{}},
        FaultCase{"DiskFullWhileAppending",
                  [](ConfigRun& run) {
                    WriteFile(run.dir.path(), "QWIZARD.CFG", "   ");
                    FailWriteAfter(run, 1, ENOSPC);
                  },
                  "x", 1, "Error 61 in the error trap, at 410", StatusNumber(ExitStatus::kErrorInTrap),
                  DirectoryState{{"QWIZARD.CFG", "   "}}},
        // A created file that the directory does not show would send the
        // recovery round for ever. (A new file is linked in under its name,
        // or renamed to it when named from the start: both "succeed".)
        FaultCase{"CreatedFileNeverAppears",
                  [](ConfigRun& run) {
                    run.program->files.calls().link = [](const char*, const char*) { return 0; };
                    run.program->files.calls().rename = [](const char* from, const char*) { return ::unlink(from); };
                  },
                  "x", 1, "Error 53 in the error trap, at 400", StatusNumber(ExitStatus::kErrorInTrap),
                  DirectoryState{}}),
    [](const ::testing::TestParamInfo<FaultCase>& param_info) { return std::string(param_info.param.label); });

TEST(ErrorReport, MatchesGolden) {
  ConfigRun run;
  std::filesystem::create_directory(run.dir.path() / "qwizard.cfg");
  EXPECT_EQ(run.Run().status, ExitStatus::kOk);
  EXPECT_TRUE(MatchesGolden(run.screens.back(), "config/error-report", false));
}

// The graphics page is cleared when the text mode comes back: the report is
// printed again where the learner can read it.
TEST(ErrorReport, EgaReportIsShownOnTheRestoredTextScreen) {
  ConfigRun run("3");
  Four(run);
  FailWriteAfter(run, 0, ENOSPC);
  EXPECT_EQ(run.Run().status, ExitStatus::kOk);
  const Screen& last = run.screens.back();
  EXPECT_EQ(last.mode(), DisplayMode::kText);
  EXPECT_TRUE(MatchesGolden(last, "config/error-report-ega", false));
  EXPECT_EQ(ReadDirectory(run.dir.path()), kFourKept);
}

// Reading follows a link; writing replaces the link itself, and the file it
// pointed at is never changed.
TEST(ConfigLinks, WritingReplacesTheLinkNotItsTarget) {
  struct LinkCase {
    const char* label;
    std::string target_content;
    std::string at_prompt;
  };
  for (const LinkCase& c :
       {LinkCase{"value", " 4 \r\n", "-> elsewhere.cfg"}, LinkCase{"blanks", "   ", "    0 \r\n"}}) {
    SCOPED_TRACE(c.label);
    ConfigRun run("1");
    WriteFile(run.dir.path(), "elsewhere.cfg", c.target_content);
    std::filesystem::create_symlink("elsewhere.cfg", run.dir.path() / "qwizard.cfg");
    run.Run();
    const int prompt = run.FirstPrompt();
    ASSERT_GE(prompt, 0);
    EXPECT_EQ(run.files[static_cast<std::size_t>(prompt)].at("qwizard.cfg"), c.at_prompt);
    EXPECT_EQ(ReadDirectory(run.dir.path()),
              (DirectoryState{{"elsewhere.cfg", c.target_content}, {"qwizard.cfg", " 1 \r\n"}}));
  }
}

TEST(ConfigLinks, LinkToNothingIsAMissingFile) {
  ConfigRun run("2");
  std::filesystem::create_symlink("nowhere.cfg", run.dir.path() / "QWIZARD.CFG");
  run.Run();
  EXPECT_GE(run.FirstPrompt(), 0);
  EXPECT_EQ(ReadDirectory(run.dir.path()), (DirectoryState{{"QWIZARD.CFG", " 2 \r\n"}}));
}

// A folder that may be entered but not listed (mode 711, for everyone but
// its owner; the tests run as root, so the refusal is made through the file
// services): the file is reached by its exact spellings.
TEST(ConfigFile, AFolderThatCannotBeListedStillReachesTheFile) {
  struct Case {
    const char* label;
    std::optional<std::string> file;  // QWIZARD.CFG before the run; none: no file
    const char* keys;
    bool prompt;
    float adapter;
    DirectoryState after;
  };
  const Case cases[] = {
      {"a readable file", " 2 \r\n", "", false, 2, {{"QWIZARD.CFG", " 2 \r\n"}}},
      {"no file: created, found again, then written", std::nullopt, "3", true, 3, {{"qwizard.cfg", " 3 \r\n"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ConfigRun run(c.keys);
    if (c.file) WriteFile(run.dir.path(), "QWIZARD.CFG", *c.file);
    run.program->files.calls().opendir = [](const char*) -> DIR* {
      errno = EACCES;
      return nullptr;
    };
    run.Run();  // on past the set-up, until the keys run out
    EXPECT_EQ(run.FirstPrompt() >= 0, c.prompt);
    EXPECT_EQ(run.program->adapter_code, c.adapter);
    EXPECT_EQ(ReadDirectory(run.dir.path()), c.after);
  }
}

// Only the start of a large file is read.
TEST(ConfigFile, LargeFileIsReadOnlyAsFarAsTheItem) {
  ConfigRun run;
  WriteFile(run.dir.path(), "QWIZARD.CFG", "3," + std::string(8 << 20, 'x'));
  auto real = run.program->files.calls().read;
  auto total = std::make_shared<std::size_t>(0);
  run.program->files.calls().read = [real, total](int fd, void* data, std::size_t size) {
    const ssize_t n = real(fd, data, size);
    if (n > 0) *total += static_cast<std::size_t>(n);
    return n;
  };
  run.Run();
  EXPECT_EQ(run.program->adapter_code, 3);
  EXPECT_LE(*total, 4096u);
}

}  // namespace
}  // namespace qw::test
