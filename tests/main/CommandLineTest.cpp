// The program as a whole, started as a process: options, statuses, headless runs.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "main/Options.h"
#include "platform/ExitStatus.h"
#include "support/Files.h"
#include "support/Harness.h"

namespace qw {
namespace {

// How a run ended: the shell's exit status, or -1 when the shell did not exit normally, and
// everything written to standard error.
struct Outcome {
  int status;
  std::string err;
};

// Runs qwizard in `dir` with `args`; standard input is not a terminal.
Outcome RunQwizard(const std::filesystem::path& dir, const std::string& args) {
  // `dir` has to be an absolute path: the shell opens this file after the cd, so a relative one
  // would be looked up inside `dir` itself.
  const std::string err_file = (dir / "stderr.txt").string();
  // `args` goes in unquoted, so the shell splits it into separate options, and relative file names
  // in it are found in `dir`.
  const std::string command =
      "cd '" + dir.string() + "' && '" QWIZARD_BINARY "' " + args + " </dev/null >/dev/null 2>'" + err_file + "'";
  const int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, test::ReadWholeFile(err_file)};
}

TEST(CommandLine, BadOptionsGiveStatus2AndNameTheOption) {
  struct Case {
    const char* args;
    const char* named;
  };
  const Case cases[] = {
      {"--bogus", "--bogus"},
      {"--display=tv", "--display=tv"},
      {"--pause-scale=-1", "--pause-scale=-1"},
      {"--pause-scale=abc", "--pause-scale=abc"},
      {"--seed-time=90000", "--seed-time=90000"},
      {"--graphics", "--graphics"},
      {"--blocks=quadrants", "--blocks=quadrants"},
      {"--help=yes", "--help=yes"},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    const Outcome o = RunQwizard(dir.path(), c.args);
    EXPECT_EQ(o.status, 2) << c.args;
    EXPECT_NE(o.err.find(c.named), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("usage:"), std::string::npos) << o.err;
  }
}

TEST(CommandLine, HelpAndVersion) {
  test::TempDir dir;
  EXPECT_EQ(RunQwizard(dir.path(), "--help").status, 0);
  EXPECT_EQ(RunQwizard(dir.path(), "--version").status, 0);
}

// Help and version text that cannot be written is a failure, not an orderly
// end: a full disk, a closed standard output.
TEST(CommandLine, HelpAndVersionThatCannotBeWrittenGiveStatus2) {
  // The redirections travel with the option. RunQwizard would not do here: its own >/dev/null
  // comes after the arguments, and the later redirection wins.
  for (const char* args : {"--help >/dev/full", "--version >/dev/full", "--help >&-", "--version >&-"}) {
    SCOPED_TRACE(args);
    test::TempDir dir;
    const std::string err = (dir.path() / "stderr.txt").string();
    const int raw = std::system(("'" QWIZARD_BINARY "' " + std::string(args) + " 2>'" + err + "'").c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 2);
    EXPECT_NE(test::ReadWholeFile(err).find("cannot write to standard output"), std::string::npos);
  }
}

// Every option of the usage line has its entry in the help, each of whose
// choices the command line takes; every exit status is described.
TEST(Options, HelpDescribesEveryOptionAndExitStatus) {
  const std::string help = HelpText();
  // The help must open with the usage text word for word; the loop below then looks up each
  // bracketed form of that text in the help.
  ASSERT_EQ(help.compare(0, UsageText().size(), UsageText()), 0);
  // The drill's options; the report's own follow on the usage's last line.
  const std::string usage = UsageText().substr(0, UsageText().find("qwizard report"));
  // Counted so that a usage text without brackets, where the loop checks nothing, fails below.
  int options = 0;
  for (std::size_t open = usage.find('['); open != std::string::npos; open = usage.find('[', open + 1)) {
    const std::string form = usage.substr(open + 1, usage.find(']', open) - open - 1);
    SCOPED_TRACE(form);
    ++options;
    // The form on a line of its own, then its description indented below.
    ASSERT_NE(help.find("\n  " + form + "\n      "), std::string::npos);
    const std::size_t eq = form.find('=');
    // A form without a value has no choices to try.
    if (eq == std::string::npos) continue;
    const std::string choices = form.substr(eq + 1);
    if (choices.find('|') == std::string::npos) continue;  // a value of the user's own
    std::size_t start = 0;
    for (;;) {
      const std::size_t bar = choices.find('|', start);
      Options o;
      std::string error;
      // For the last choice `bar` is npos, so the length is far too big and substr stops at the
      // end of the text. From a form --name=a|b the loop parses --name=a, then --name=b.
      const std::string choice = choices.substr(start, bar - start);
      EXPECT_TRUE(ParseOptions({form.substr(0, eq + 1) + choice}, o, error)) << choice << ": " << error;
      if (bar == std::string::npos) break;
      start = bar + 1;
    }
  }
  EXPECT_GT(options, 0);
  // The searches for statuses start here, so that a number among the options above cannot pass for
  // one.
  const std::size_t statuses = help.find("\nExit statuses:\n");
  ASSERT_NE(statuses, std::string::npos);
  for (const ExitStatus status :
       {ExitStatus::kOk, ExitStatus::kErrorInTrap, ExitStatus::kUsage, ExitStatus::kKeysRanOut, ExitStatus::kBreak}) {
    std::string label = "\n  " + std::to_string(StatusNumber(status));
    // Ten characters with the newline: status 2 becomes two blanks, the digit and six more blanks.
    // The blanks after it keep 1 from matching the start of 130, and hold the descriptions to one
    // column.
    label.resize(10, ' ');
    EXPECT_NE(help.find(label, statuses), std::string::npos) << StatusNumber(status);
  }
  EXPECT_NE(help.find("\n  128+N  ", statuses), std::string::npos);
  // Lines fit an 80-column terminal.
  std::size_t line_start = 0;
  // The step moves `line_start` past the newline just found before it searches for the next, so
  // `end - line_start` is the length of one line without its newline.
  for (std::size_t end = help.find('\n'); end != std::string::npos; end = help.find('\n', line_start = end + 1)) {
    EXPECT_LE(end - line_start, 80u) << help.substr(line_start, end - line_start);
  }
}

TEST(CommandLine, HeadlessProblemsGiveStatus2AndWriteNothing) {
  test::TempDir dir;
  // A plain file where a folder is wanted: snapshots can go neither into it nor into a folder
  // below it.
  std::ofstream(dir.path() / "not-a-dir") << "x";
  struct Case {
    const char* args;
    const char* says;
  };
  // The last case names a script that exists and is well formed, so what is refused is giving keys
  // to the terminal display, not the file.
  const Case cases[] = {
      {"--display=headless --keys=missing.txt", "missing.txt"},
      {"--display=headless --keys=.", "cannot read key script"},
      {"--display=headless --keys=bad.txt", "{Nope}"},
      {"--display=headless --snapshots=not-a-dir/x", "snapshots"},
      {"--display=headless --snapshots=not-a-dir", "snapshots"},
      {"--display=terminal --keys=keys.txt", "--keys"},
  };
  // The bad key follows a good one. Since no configuration file may appear, the script has to be
  // refused as a whole before its first key is used.
  std::ofstream(dir.path() / "bad.txt") << "1{Nope}";
  std::ofstream(dir.path() / "keys.txt") << "5";
  for (const Case& c : cases) {
    const Outcome o = RunQwizard(dir.path(), c.args);
    EXPECT_EQ(o.status, 2) << c.args;
    EXPECT_NE(o.err.find(c.says), std::string::npos) << c.args << ": " << o.err;
    // Both spellings are looked for, as they are two different files where the file system heeds
    // case.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "QWIZARD.CFG")) << c.args;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "qwizard.cfg")) << c.args;
  }
}

TEST(CommandLine, NoTerminalAndNoDisplayGivesStatus2) {
  test::TempDir dir;
  const Outcome o = RunQwizard(dir.path(), "--display=auto");
  // With either variable set, auto may find a graphical display, and the complaint about the
  // terminal need not come.
  if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "a graphical display is at hand";
  EXPECT_EQ(o.status, 2);
  EXPECT_NE(o.err.find("not a terminal"), std::string::npos) << o.err;
}

TEST(CommandLine, AKeyScriptThatRunsOutEndsWithStatus3) {
  test::TempDir dir;
  // Opening the stream creates the file. A script that is there but holds no keys ends the run
  // with 3, while a missing one gives 2.
  std::ofstream(dir.path() / "keys.txt") << "";
  const Outcome o = RunQwizard(dir.path(), "--display=headless --keys=keys.txt --pause-scale=0");
  EXPECT_EQ(o.status, 3);
  EXPECT_NE(o.err.find("ran out"), std::string::npos) << o.err;
}

TEST(CommandLine, HeadlessRunWritesNumberedSnapshots) {
  test::TempDir dir;
  // The x is left over on purpose: status 130 and not 3 shows that {Break} ended the run, not the
  // end of the script.
  std::ofstream(dir.path() / "keys.txt") << "{Break}x";
  // The folder shots does not exist beforehand; the program has to make it.
  const Outcome o = RunQwizard(dir.path(), "--display=headless --keys=keys.txt --snapshots=shots --pause-scale=0");
  EXPECT_EQ(o.status, 130);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "shots" / "0001.txt"));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "shots" / "0001.png"));
}

TEST(Options, Parsing) {
  Options o;
  std::string error;
  ASSERT_TRUE(ParseOptions({"--display=headless", "--pause-scale=0", "--seed-time=3600.25", "--graphics=blocks",
                            "--blocks=sextants", "--aspect=4:3", "--fullscreen", "--keys=k", "--snapshots=s"},
                           o, error))
      << error;
  EXPECT_EQ(o.display, DisplayChoice::kHeadless);
  EXPECT_EQ(o.pause_scale, 0);
  EXPECT_EQ(o.seed_time, 3600.25);
  EXPECT_EQ(o.presenter.graphics, GraphicsChoice::kBlocks);
  EXPECT_EQ(o.presenter.blocks, BlockChoice::kSextants);
  EXPECT_EQ(o.presenter.aspect, Aspect::kFourThree);
  EXPECT_TRUE(o.presenter.fullscreen);
  EXPECT_EQ(o.keys_file, "k");
  EXPECT_EQ(o.snapshots_dir, "s");
}

}  // namespace
}  // namespace qw
