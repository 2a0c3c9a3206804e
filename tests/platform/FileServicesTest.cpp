// The file services on their own: names matched without regard to case, the
// reading rules of the first item, and writes that replace the file whole.
#include "platform/FileServices.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace qw::test
