// `qwizard report` started as a process: options, files, output, statuses.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/Harness.h"

namespace qw {
namespace {

const std::string kFixtures = QWIZARD_SOURCE_DIR "/tests/report/fixtures/";

std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

Outcome Report(const std::filesystem::path& dir, const std::string& args) {
  const std::string command =
      "cd '" + dir.string() + "' && '" QWIZARD_BINARY "' report " + args + " </dev/null >stdout.txt 2>stderr.txt";
  const int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, FileText(dir / "stdout.txt"), FileText(dir / "stderr.txt")};
}

int Lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

TEST(ReportCommand, TheClassFixtureInEachFormat) {
  test::TempDir dir;
  const std::string files = "'" + kFixtures + "ann.jsonl' '" + kFixtures + "ben.jsonl'";
  const Outcome text = Report(dir.path(), files);
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out, FileText(kFixtures + "class.txt"));
  // The torn last line of ann's record and the stray line in ben's.
  EXPECT_NE(text.err.find("ann.jsonl:29: skipped: not a whole JSON line"), std::string::npos) << text.err;
  EXPECT_NE(text.err.find("ben.jsonl:5: skipped: not a whole JSON line"), std::string::npos) << text.err;
  EXPECT_EQ(Lines(text.err), 2);

  const Outcome csv = Report(dir.path(), "--format=csv " + files);
  EXPECT_EQ(csv.status, 0);
  EXPECT_EQ(csv.out, FileText(kFixtures + "class.csv"));
  EXPECT_EQ(Report(dir.path(), "--format=csv-facts " + files).out, FileText(kFixtures + "class-facts.csv"));
  EXPECT_EQ(Report(dir.path(), "--format=csv-dates " + files).out, FileText(kFixtures + "class-dates.csv"));
  // A threshold of 12 s makes ben's facts of 7 and 8 s fluent.
  const Outcome slower = Report(dir.path(), "--format=csv-facts --fluent-seconds=12 '" + kFixtures + "ben.jsonl'");
  EXPECT_EQ(slower.status, 0);
  EXPECT_NE(slower.out.find("ben,addition,4 + 3,4,3,1,1,8,yes\r\n"), std::string::npos) << slower.out;

  const Outcome html = Report(dir.path(), "--format=html --output=class.html " + files);
  EXPECT_EQ(html.status, 0);
  EXPECT_TRUE(html.out.empty());
  EXPECT_EQ(FileText(dir.path() / "class.html").rfind("<!DOCTYPE html>", 0), 0u);
  // Nothing is left beside it.
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) entries += entry.is_regular_file();
  EXPECT_EQ(entries, 3);  // class.html, stdout.txt, stderr.txt
}

TEST(ReportCommand, BadOptionsAndFilesGiveOneLineAndStatus2) {
  test::TempDir dir;
  std::ofstream(dir.path() / "ann.jsonl") << FileText(kFixtures + "ann.jsonl");
  std::filesystem::create_directory(dir.path() / "class");
  struct Case {
    const char* args;
    const char* says;
  };
  const Case cases[] = {
      {"", "no record files"},
      {"--format=pdf ann.jsonl", "--format=pdf"},
      {"--fluent-seconds= ann.jsonl", "--fluent-seconds=: expected seconds from 0.1 to 99"},
      {"--fluent-seconds=0 ann.jsonl", "--fluent-seconds=0: expected seconds"},
      {"--fluent-seconds=-6 ann.jsonl", "--fluent-seconds=-6: expected seconds"},
      {"--fluent-seconds=100 ann.jsonl", "--fluent-seconds=100: expected seconds"},
      {"--fluent-seconds=6s ann.jsonl", "--fluent-seconds=6s: expected seconds"},
      {"--fluent-seconds=nan ann.jsonl", "--fluent-seconds=nan: expected seconds"},
      {"--output= ann.jsonl", "--output="},
      {"--colour ann.jsonl", "--colour"},
      {"missing.jsonl", "missing.jsonl: no such file"},
      {"ann.jsonl class", "class: a folder, not a record file"},
      {"--output=class ann.jsonl", "--output=class: a folder"},
      {"--output=nowhere/report.txt ann.jsonl", "--output=nowhere/report.txt: cannot be written"},
      {"--display=window ann.jsonl", "--display=window"},  // the drill's options do not apply
      {"--since=2026-12-1 ann.jsonl", "--since=2026-12-1: expected a date, YYYY-MM-DD"},
      {"--until=yesterday ann.jsonl", "--until=yesterday: expected a date"},
      {"--learner= ann.jsonl", "--learner=: needs a name"},
      {"--lrs=ftp://lrs.example/", "--lrs=ftp://lrs.example/: expected an http:// or https:// address"},
      {"--lrs=http://127.0.0.1:9/xapi ann.jsonl", "give record files or --lrs=URL, not both"},
      {"--lrs-auth=auth.txt ann.jsonl", "--lrs-auth=auth.txt: only with --lrs=URL"},
  };
  for (const Case& c : cases) {
    const Outcome o = Report(dir.path(), c.args);
    EXPECT_EQ(o.status, 2) << c.args;
    EXPECT_NE(o.err.find(c.says), std::string::npos) << c.args << ": " << o.err;
    EXPECT_TRUE(o.out.empty()) << c.args;
  }
}

// A filtered report is the report of the lines it keeps, counting the files
// that hold some: the same as the report of files holding just those lines.
TEST(ReportCommand, SinceUntilAndLearnerKeepTheirLines) {
  test::TempDir dir;
  // ann's record cut by day, as a teacher would with grep.
  std::ifstream ann(kFixtures + "ann.jsonl");
  std::ofstream first(dir.path() / "ann-01.jsonl");
  std::ofstream second(dir.path() / "ann-02.jsonl");
  for (std::string line; std::getline(ann, line);) {
    if (line.find("\"time\":\"2026-12-01") != std::string::npos) first << line << '\n';
    if (line.find("\"time\":\"2026-12-02") != std::string::npos) second << line << '\n';
  }
  first.close();
  second.close();
  const std::string ann_file = "'" + kFixtures + "ann.jsonl'";
  const std::string ben_file = "'" + kFixtures + "ben.jsonl'";
  struct Case {
    std::string filtered;
    std::string same_as;
  };
  const Case cases[] = {
      {"--learner=ben " + ann_file + " " + ben_file, ben_file},
      {"--learner=nobody " + ann_file, "--learner=nobody " + ben_file},
      {"--until=2026-12-01 " + ann_file + " " + ben_file, "ann-01.jsonl"},
      {"--since=2026-12-02 " + ann_file + " " + ben_file, "ann-02.jsonl " + ben_file},
      {"--since=2026-12-02 --until=2026-12-02 --learner=ann " + ann_file + " " + ben_file, "ann-02.jsonl"},
  };
  for (const Case& c : cases) {
    for (const char* format : {"text", "csv"}) {
      SCOPED_TRACE(c.filtered + " " + format);
      const Outcome filtered = Report(dir.path(), std::string("--format=") + format + " " + c.filtered);
      const Outcome plain = Report(dir.path(), std::string("--format=") + format + " " + c.same_as);
      EXPECT_EQ(filtered.status, 0) << filtered.err;
      EXPECT_EQ(filtered.out, plain.out);
    }
  }
}

TEST(ReportCommand, NeverWritesOverARecord) {
  test::TempDir dir;
  const std::string record = FileText(kFixtures + "ben.jsonl");
  std::ofstream(dir.path() / "ben.jsonl") << record;
  std::filesystem::create_symlink("ben.jsonl", dir.path() / "link.jsonl");
  for (const char* args :
       {"--output=ben.jsonl ben.jsonl", "--output=link.jsonl ben.jsonl", "--output=ben.jsonl link.jsonl"}) {
    const Outcome o = Report(dir.path(), args);
    EXPECT_EQ(o.status, 2) << args;
    EXPECT_NE(o.err.find("is one of the record files"), std::string::npos) << o.err;
    EXPECT_EQ(FileText(dir.path() / "ben.jsonl"), record);
  }
}

TEST(ReportCommand, AnOldReportIsReplacedWhole) {
  test::TempDir dir;
  std::ofstream(dir.path() / "report.csv") << "old";
  const Outcome o = Report(dir.path(), "--format=csv --output=report.csv '" + kFixtures + "ben.jsonl'");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(FileText(dir.path() / "report.csv").rfind("learner,operation,", 0), 0u);
}

TEST(ReportCommand, HelpAndUsage) {
  test::TempDir dir;
  const Outcome help = Report(dir.path(), "--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("qwizard report [--format=F] [--fluent-seconds=S] [--output=FILE]\n"), std::string::npos);
  EXPECT_NE(help.out.find("[--since=D] [--until=D] [--learner=NAME] FILE...|--lrs=URL\n"), std::string::npos);
  for (const char* form : {"text", "csv", "csv-facts", "csv-dates", "html", "--fluent-seconds=S", "--since=D",
                           "--learner=NAME", "--lrs=URL"})
    EXPECT_NE(help.out.find(form), std::string::npos) << form;
  // The program's own help names the report as one entry.
  const std::string command = "'" QWIZARD_BINARY "' --help >'" + (dir.path() / "help.txt").string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_NE(FileText(dir.path() / "help.txt").find("qwizard report"), std::string::npos);
}

}  // namespace
}  // namespace qw
