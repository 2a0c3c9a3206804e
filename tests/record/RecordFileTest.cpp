// The record file: what it refuses to open, that it only ever appends
// (through a link, after a torn line of an earlier run), and what it says of
// lines it could not write. A write that stops part way is made with a file
// size limit, which cuts a write short as a full disk does.
#include "record/RecordFile.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/Files.h"
#include "support/Harness.h"

namespace qw {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) { return test::TryReadWholeFile(path).value_or(""); }

void WriteAll(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

TEST(RecordFile, RefusesWhatIsNotARegularFileItCanAppendTo) {
  test::TempDir dir;
  fs::create_directory(dir.path() / "folder");
  ASSERT_EQ(mkfifo((dir.path() / "fifo").c_str(), 0644), 0);  // no reader: an open must not wait
  fs::create_symlink("/dev/null", dir.path() / "device");
  struct Case {
    fs::path path;
    const char* says;
  };
  const Case cases[] = {
      {dir.path() / "folder", "it is a directory"},
      {dir.path() / "fifo", "it is not a regular file"},
      {dir.path() / "device", "it is not a regular file"},
      {dir.path() / "no" / "such" / "record.jsonl", "No such file or directory"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(RecordFile::Open(c.path.string(), error), nullptr) << c.path;
    EXPECT_NE(error.find(c.path.string()), std::string::npos) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
  // Nothing was made where the folder was missing, and the FIFO is still one.
  EXPECT_FALSE(fs::exists(dir.path() / "no"));
  EXPECT_TRUE(fs::is_fifo(dir.path() / "fifo"));
}

TEST(RecordFile, AppendsAfterWhatIsThereAndThroughALink) {
  test::TempDir dir;
  const fs::path target = dir.path() / "class" / "ann.jsonl";
  fs::create_directory(target.parent_path());
  WriteAll(target, "{\"earlier\":1}\n");
  fs::create_symlink(target, dir.path() / "link.jsonl");
  std::string error;
  auto file = RecordFile::Open((dir.path() / "link.jsonl").string(), error);
  ASSERT_TRUE(file) << error;
  EXPECT_TRUE(file->Append("{\"a\":1}"));
  EXPECT_TRUE(file->Append("{\"b\":2}"));
  EXPECT_EQ(file->Failure(), std::nullopt);
  file.reset();
  EXPECT_TRUE(fs::is_symlink(dir.path() / "link.jsonl"));
  EXPECT_EQ(ReadAll(target), "{\"earlier\":1}\n{\"a\":1}\n{\"b\":2}\n");
}

TEST(RecordFile, ATornLastLineOfAnEarlierRunStaysALineOfItsOwn) {
  test::TempDir dir;
  const fs::path path = dir.path() / "r.jsonl";
  WriteAll(path, "{\"whole\":1}\n{\"torn\":");
  std::string error;
  auto file = RecordFile::Open(path.string(), error);
  ASSERT_TRUE(file) << error;
  EXPECT_TRUE(file->Append("{\"next\":2}"));
  EXPECT_TRUE(file->Append("{\"then\":3}"));
  file.reset();
  EXPECT_EQ(ReadAll(path), "{\"whole\":1}\n{\"torn\":\n{\"next\":2}\n{\"then\":3}\n");
}

TEST(RecordFile, AWriteCutShortIsToldOnceAndTheNextLineIsWhole) {
  test::TempDir dir;
  const fs::path path = dir.path() / "r.jsonl";
  std::string error;
  auto file = RecordFile::Open(path.string(), error);
  ASSERT_TRUE(file) << error;
  ASSERT_TRUE(file->Append("{\"first\":1}"));  // 12 bytes
  const std::string second = "{\"second\":2}";

  // The file may grow to 20 bytes: the second line stops after 8 of its 13,
  // and the third finds no room at all.
  rlimit old_limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old_limit;
  small.rlim_cur = 20;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool second_written = file->Append(second);
  const bool third_written = file->Append("{\"third\":3}");
  setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_FALSE(second_written);
  EXPECT_FALSE(third_written);

  EXPECT_TRUE(file->Append("{\"fourth\":4}"));
  const std::optional<std::string> failure = file->Failure();
  ASSERT_TRUE(failure);
  EXPECT_NE(failure->find(path.string()), std::string::npos) << *failure;
  EXPECT_NE(failure->find("2 lines"), std::string::npos) << *failure;
  EXPECT_EQ(failure->find('\n'), std::string::npos) << *failure;
  file.reset();
  // The torn part stands on a line of its own; the lines around it are whole.
  EXPECT_EQ(ReadAll(path), "{\"first\":1}\n" + second.substr(0, 8) + "\n{\"fourth\":4}\n");
}

}  // namespace
}  // namespace qw
