// `qwizard report` started as a process: options, files, output, statuses.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/WholeFile.h"
#include "support/Harness.h"

namespace qw {
namespace {

// Report changes into a temporary folder before it starts the program, so paths built from this
// have to be absolute.
const std::string kFixtures = QWIZARD_SOURCE_DIR "/tests/report/fixtures/";

// A file that cannot be opened reads as an empty string, so a missing report shows up as a failed
// comparison in the test, not as an error here.
std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Outcome {
  // The exit status of the command, or -1 if its shell did not exit normally.
  int status;
  std::string out;
  std::string err;
};

// Runs through the shell with dir as the working folder, so relative names in args mean files in
// dir. The shell splits args into words, which lets one string carry several arguments; paths that
// may hold spaces need their own quotes. Input comes from /dev/null, so nothing can wait for a
// key. Each call overwrites stdout.txt and stderr.txt in dir.
Outcome Report(const std::filesystem::path& dir, const std::string& args) {
  const std::string command =
      "cd '" + dir.string() + "' && '" QWIZARD_BINARY "' report " + args + " </dev/null >stdout.txt 2>stderr.txt";
  const int raw = std::system(command.c_str());
  // std::system gives a wait status, not the exit code itself: on Linux an exit with 2 arrives as
  // 512, and WEXITSTATUS turns it back into 2.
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

// The output may be the input under another name: with link.jsonl on either side the two names
// differ but the file is the same, so comparing the names alone would not pass.
TEST(ReportCommand, NeverWritesOverARecord) {
  test::TempDir dir;
  const std::string record = FileText(kFixtures + "ben.jsonl");
  std::ofstream(dir.path() / "ben.jsonl") << record;
  // The relative target is resolved from the link's own folder, so it means the copy in dir, not
  // the fixture.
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
  // The CSV header at position 0 shows that the new report was not appended to the old text.
  EXPECT_EQ(FileText(dir.path() / "report.csv").rfind("learner,operation,", 0), 0u);
}

// The output of a command run by the shell, its status and what it wrote.
Outcome Shell(const std::filesystem::path& dir, const std::string& command) {
  const std::string line = "cd '" + dir.string() + "' && (" + command + ") >stdout.txt 2>stderr.txt";
  const int raw = std::system(line.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, FileText(dir / "stdout.txt"), FileText(dir / "stderr.txt")};
}

// An --output that is no file to replace is written into as a stream: the
// device, the FIFO and the link stay as they were and the bytes reach them;
// standard output named as a file gets the report, whatever it is.
TEST(ReportCommand, AnOutputThatIsNoFileIsWrittenIntoAsAStream) {
  test::TempDir dir;
  const std::string record = "'" + kFixtures + "ben.jsonl'";
  const std::string report = Report(dir.path(), record).out;
  ASSERT_FALSE(report.empty());
  ASSERT_EQ(mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/null", dir.path() / "null-link");
  std::filesystem::create_symlink("fifo", dir.path() / "fifo-link");
  // A writer that would replace them must not be let loose on the
  // machine's own devices.
  ASSERT_TRUE(WritesIntoStream("/dev/null"));
  const std::string q = "'" QWIZARD_BINARY "' report ";
  struct Case {
    std::string command;
    std::string file;  // where the report arrives, "stdout.txt" when on standard output
  };
  const Case cases[] = {
      {q + "--output=/dev/null " + record, ""},
      {q + "--output=null-link " + record, ""},
      {"cat fifo >fifo.txt & " + q + "--output=fifo " + record + "; wait", "fifo.txt"},
      {"cat fifo >fifo.txt & " + q + "--output=fifo-link " + record + "; wait", "fifo.txt"},
      {q + "--output=/dev/stdout " + record, "stdout.txt"},
      {q + "--output=/dev/stdout " + record + " | cat", "stdout.txt"},
      {q + "--output=/proc/self/fd/1 " + record + " | cat", "stdout.txt"},
      {q + "--output=/dev/fd/3 " + record + " 3>fd3.txt", "fd3.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    std::filesystem::remove(dir.path() / "fifo.txt");
    const Outcome o = Shell(dir.path(), c.command);
    EXPECT_EQ(o.status, 0) << o.err;
    if (!c.file.empty()) {
      EXPECT_EQ(FileText(dir.path() / c.file), report);
    }
    EXPECT_EQ(std::filesystem::status(dir.path() / "fifo").type(), std::filesystem::file_type::fifo);
    EXPECT_EQ(std::filesystem::read_symlink(dir.path() / "null-link"), "/dev/null");
    EXPECT_EQ(std::filesystem::status("/dev/null").type(), std::filesystem::file_type::character);
  }
  // The number of entries: nothing was made beside the streams.
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 6);  // fifo, its link, the link to /dev/null, fd3.txt, stdout.txt, stderr.txt
}

// A link to a terminal's device: the bytes arrive on the terminal, and the
// device and the link stay.
TEST(ReportCommand, ALinkToATerminalGetsTheReport) {
  test::TempDir dir;
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string device = ptsname(master);
  // Held open, in raw mode (no line ends made CR LF), so that the terminal
  // stays there between the report's open and close.
  const int held = open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  termios raw{};
  ASSERT_EQ(tcgetattr(held, &raw), 0);
  cfmakeraw(&raw);
  ASSERT_EQ(tcsetattr(held, TCSANOW, &raw), 0);
  std::filesystem::create_symlink(device, dir.path() / "terminal");
  const std::string report = Report(dir.path(), "'" + kFixtures + "ben.jsonl'").out;
  std::string arrived;
  std::atomic<bool> ended{false};
  std::thread reading([&] {
    char chunk[4096];
    pollfd p{master, POLLIN, 0};
    for (int waits = 0; waits < 100; ++waits) {
      const int ready = poll(&p, 1, 100);
      if (ready == 0 && ended) break;
      if (ready <= 0) continue;
      const ssize_t n = read(master, chunk, sizeof chunk);
      if (n <= 0) break;
      arrived.append(chunk, static_cast<std::size_t>(n));
    }
  });
  const Outcome o = Report(dir.path(), "--output=terminal '" + kFixtures + "ben.jsonl'");
  ended = true;
  reading.join();
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(arrived, report);
  EXPECT_EQ(std::filesystem::read_symlink(dir.path() / "terminal"), device);
  EXPECT_EQ(std::filesystem::status(device).type(), std::filesystem::file_type::character);
  close(held);
  close(master);
}

// A stream that refuses the bytes is an error, status 2, and the device
// stays a device.
TEST(ReportCommand, AStreamThatCannotBeWrittenGivesStatus2) {
  test::TempDir dir;
  ASSERT_TRUE(WritesIntoStream("/dev/full"));  // as above: never replaced
  const Outcome o = Report(dir.path(), "--output=/dev/full '" + kFixtures + "ben.jsonl'");
  EXPECT_EQ(o.status, 2);
  EXPECT_NE(o.err.find("--output=/dev/full: cannot be written"), std::string::npos) << o.err;
  EXPECT_EQ(std::filesystem::status("/dev/full").type(), std::filesystem::file_type::character);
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
