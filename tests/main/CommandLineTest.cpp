// The program as a whole, started as a process: options, statuses, headless runs.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "main/Options.h"
#include "support/Files.h"
#include "support/Harness.h"

namespace qw {
namespace {

struct Outcome {
  int status;
  std::string err;
};

// Runs qwizard in `dir` with `args`; standard input is not a terminal.
Outcome RunQwizard(const std::filesystem::path& dir, const std::string& args) {
  const std::string err_file = (dir / "stderr.txt").string();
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

TEST(CommandLine, HeadlessProblemsGiveStatus2AndWriteNothing) {
  test::TempDir dir;
  std::ofstream(dir.path() / "not-a-dir") << "x";
  struct Case {
    const char* args;
    const char* says;
  };
  const Case cases[] = {
      {"--display=headless --keys=missing.txt", "missing.txt"},
      {"--display=headless --keys=.", "cannot read key script"},
      {"--display=headless --keys=bad.txt", "{Nope}"},
      {"--display=headless --snapshots=not-a-dir/x", "snapshots"},
      {"--display=headless --snapshots=not-a-dir", "snapshots"},
      {"--display=terminal --keys=keys.txt", "--keys"},
  };
  std::ofstream(dir.path() / "bad.txt") << "1{Nope}";
  std::ofstream(dir.path() / "keys.txt") << "5";
  for (const Case& c : cases) {
    const Outcome o = RunQwizard(dir.path(), c.args);
    EXPECT_EQ(o.status, 2) << c.args;
    EXPECT_NE(o.err.find(c.says), std::string::npos) << c.args << ": " << o.err;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "QWIZARD.CFG")) << c.args;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "qwizard.cfg")) << c.args;
  }
}

TEST(CommandLine, NoTerminalAndNoDisplayGivesStatus2) {
  test::TempDir dir;
  const Outcome o = RunQwizard(dir.path(), "--display=auto");
  if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "a graphical display is at hand";
  EXPECT_EQ(o.status, 2);
  EXPECT_NE(o.err.find("not a terminal"), std::string::npos) << o.err;
}

TEST(CommandLine, AKeyScriptThatRunsOutEndsWithStatus3) {
  test::TempDir dir;
  std::ofstream(dir.path() / "keys.txt") << "";
  const Outcome o = RunQwizard(dir.path(), "--display=headless --keys=keys.txt --pause-scale=0");
  EXPECT_EQ(o.status, 3);
  EXPECT_NE(o.err.find("ran out"), std::string::npos) << o.err;
}

TEST(CommandLine, HeadlessRunWritesNumberedSnapshots) {
  test::TempDir dir;
  std::ofstream(dir.path() / "keys.txt") << "{Break}x";
  const Outcome o = RunQwizard(dir.path(), "--display=headless --keys=keys.txt --snapshots=shots --pause-scale=0");
  EXPECT_EQ(o.status, 130);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "shots" / "0001.txt"));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "shots" / "0001.png"));
}

TEST(Options, Parsing) {
  Options o;
  std::string error;
  ASSERT_TRUE(ParseOptions({"--display=headless", "--pause-scale=0", "--seed-time=3600.25", "--graphics=blocks",
                            "--aspect=4:3", "--fullscreen", "--keys=k", "--snapshots=s"},
                           o, error))
      << error;
  EXPECT_EQ(o.display, DisplayChoice::kHeadless);
  EXPECT_EQ(o.pause_scale, 0);
  EXPECT_EQ(o.seed_time, 3600.25);
  EXPECT_EQ(o.presenter.graphics, GraphicsChoice::kBlocks);
  EXPECT_EQ(o.presenter.aspect, Aspect::kFourThree);
  EXPECT_TRUE(o.presenter.fullscreen);
  EXPECT_EQ(o.keys_file, "k");
  EXPECT_EQ(o.snapshots_dir, "s");
}

}  // namespace
}  // namespace qw
