// Runs of the program with --lrs and a store that is not there (a closed
// port on this machine): the drill is the same as without it, snapshot for
// snapshot and status for status; its statements wait in the queue, beside
// the record or in the state folder; and options, credentials and the
// module that cannot be used end the run before it starts. (The tests
// against a real store are tests/lrs/lrs.test.mjs.)
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/Files.h"
#include "support/Harness.h"

namespace qw {
namespace {

namespace fs = std::filesystem;

// Nothing listens there: every connection is refused at once.
constexpr const char* kNoStore = "--lrs=http://127.0.0.1:9/xapi";

struct Outcome {
  int status;
  std::string err;
};

// Runs qwizard in `dir`, with HOME there too, headless.
Outcome RunQwizard(const fs::path& dir, const std::string& args, const std::string& env = "") {
  const std::string command = "cd '" + dir.string() + "' && env -u XDG_STATE_HOME -u QWIZARD_LRS_AUTH HOME='" +
                              dir.string() + "' " + env + " '" QWIZARD_BINARY "' " + args +
                              " </dev/null >/dev/null 2>stderr.txt";
  const int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, test::ReadWholeFile(dir / "stderr.txt")};
}

int Lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

std::vector<std::string> Snapshots(const fs::path& folder) {
  std::vector<std::string> texts;
  for (int n = 1;; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "%04d.txt", n);
    const auto text = test::TryReadWholeFile(folder / name);
    if (!text) break;
    texts.push_back(*text);
  }
  return texts;
}

constexpr const char* kKeys =
    "1y{Enter}x{Enter}12{Enter}29{Enter}{Enter}{Enter}{Enter}y{Enter}41{Enter}0{Enter}"
    "10{Enter}y{Enter}31{Enter}0{Enter}3120312n{Enter}{F1}{Enter}";
constexpr const char* kRun = "--keys=keys.txt --snapshots=shots --pause-scale=0 --seed-time=30000 --learner=ann ";

TEST(LrsRun, AStoreThatIsNotThereChangesNothingOfTheDrillAndItsStatementsWait) {
  test::TempDir plain;
  test::TempDir sending;
  for (const auto* dir : {&plain, &sending}) std::ofstream(dir->path() / "keys.txt") << kKeys;
  const Outcome without = RunQwizard(plain.path(), std::string(kRun) + "--record=ann.jsonl");
  const Outcome with = RunQwizard(sending.path(), std::string(kRun) + "--record=ann.jsonl " + kNoStore);
  EXPECT_EQ(with.status, without.status);
  EXPECT_EQ(Snapshots(sending.path() / "shots"), Snapshots(plain.path() / "shots"));
  ASSERT_FALSE(Snapshots(plain.path() / "shots").empty());

  // One statement a line of the record, and the run's start.
  const std::string record = test::ReadWholeFile(sending.path() / "ann.jsonl");
  const std::string queue = test::ReadWholeFile(sending.path() / "ann.jsonl.lrs-queue");
  EXPECT_EQ(Lines(queue), Lines(record) + 1);
  EXPECT_EQ(Lines(record), Lines(test::ReadWholeFile(plain.path() / "ann.jsonl")));
  EXPECT_NE(with.err.find(std::to_string(Lines(queue)) + " statements wait in ann.jsonl.lrs-queue"), std::string::npos)
      << with.err;
  EXPECT_NE(with.err.find("cannot be reached"), std::string::npos) << with.err;
  EXPECT_NE(with.err.find("qwizard lrs-send"), std::string::npos) << with.err;
  EXPECT_FALSE(fs::exists(plain.path() / "ann.jsonl.lrs-queue"));

  // Sent again to a store that is still not there: lrs-send says so and
  // keeps them.
  const Outcome send = RunQwizard(sending.path(), std::string("lrs-send --record=ann.jsonl ") + kNoStore);
  EXPECT_EQ(send.status, 1) << send.err;
  EXPECT_EQ(test::ReadWholeFile(sending.path() / "ann.jsonl.lrs-queue"), queue);
}

TEST(LrsRun, WithoutARecordTheQueueIsInTheStateFolder) {
  test::TempDir dir;
  std::ofstream(dir.path() / "keys.txt") << kKeys;
  const Outcome o = RunQwizard(dir.path(), std::string(kRun) + kNoStore);
  EXPECT_EQ(o.status, 0) << o.err;
  const fs::path queue = dir.path() / ".local/state/qwizard/lrs-queue";
  EXPECT_GT(Lines(test::ReadWholeFile(queue)), 5);
  EXPECT_NE(o.err.find(queue.string()), std::string::npos) << o.err;
  struct stat st {};
  ASSERT_EQ(stat(queue.parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);
  // And XDG_STATE_HOME, when it is set.
  test::TempDir other;
  std::ofstream(other.path() / "keys.txt") << kKeys;
  const Outcome xdg = RunQwizard(other.path(), std::string(kRun) + kNoStore,
                                 "XDG_STATE_HOME='" + (other.path() / "state").string() + "'");
  EXPECT_EQ(xdg.status, 0) << xdg.err;
  EXPECT_TRUE(fs::exists(other.path() / "state/qwizard/lrs-queue"));
}

TEST(LrsRun, WithoutLrsNothingIsQueued) {
  test::TempDir dir;
  std::ofstream(dir.path() / "keys.txt") << kKeys;
  const Outcome o = RunQwizard(dir.path(), std::string(kRun) + "--record=ann.jsonl");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
  EXPECT_FALSE(fs::exists(dir.path() / ".local/state"));
  for (const auto& entry : fs::directory_iterator(dir.path()))
    EXPECT_EQ(entry.path().string().find(".lrs-"), std::string::npos) << entry.path();
}

// Each is refused with status 2 before anything is drawn or queued, and no
// message shows the credentials.
TEST(LrsRun, WhatCannotBeUsedEndsTheRunBeforeItStarts) {
  struct Case {
    const char* args;
    const char* env;
    const char* says;
  };
  const Case cases[] = {
      {"--lrs=https://ann:s3cret@lrs.example/xapi", "", "no credentials in the address"},
      {"--lrs-auth=auth-open.txt", "", "--lrs-auth=auth-open.txt: only with --lrs=URL"},
      {"--lrs-homepage=https://school.example", "", "only with --lrs=URL"},
      {"--lrs-auth=auth-open.txt --lrs=http://127.0.0.1:9/", "", "others may read or write it (its mode is 0644"},
      {"--lrs-auth=missing.txt --lrs=http://127.0.0.1:9/", "", "--lrs-auth=missing.txt: No such file"},
      {"--lrs=http://127.0.0.1:9/", "QWIZARD_LRS_AUTH=s3cret", "QWIZARD_LRS_AUTH is not user:password"},
      {"--lrs=http://127.0.0.1:9/ --record=folder", "", "folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    test::TempDir dir;
    std::ofstream(dir.path() / "keys.txt") << kKeys;
    std::ofstream(dir.path() / "auth-open.txt") << "ann:s3cret\n";
    ::chmod((dir.path() / "auth-open.txt").c_str(), 0644);
    fs::create_directory(dir.path() / "folder");
    const Outcome o = RunQwizard(dir.path(), std::string(kRun) + c.args, c.env);
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("s3cret"), std::string::npos) << o.err;
    EXPECT_FALSE(fs::exists(dir.path() / "shots")) << "drawn before the refusal";
    EXPECT_FALSE(fs::exists(dir.path() / ".local/state/qwizard/lrs-queue"));
  }
}

// The program copied out of its build folder finds no module beside it, as
// with the window's.
TEST(LrsRun, ACopiedProgramLoadsNoModulePlantedBesideIt) {
  for (const char* installed : {"/usr/local/lib/qwizard/qwizard-lrs.so", "/usr/lib/qwizard/qwizard-lrs.so"}) {
    if (fs::exists(installed)) GTEST_SKIP() << "a module is installed here: " << installed;
  }
  test::TempDir dir;
  fs::copy_file(QWIZARD_BINARY, dir.path() / "qwizard");
  fs::copy_file(fs::path(QWIZARD_BINARY).parent_path() / "qwizard-lrs.so", dir.path() / "qwizard-lrs.so");
  std::ofstream(dir.path() / "keys.txt") << kKeys;
  const std::string command = "cd '" + dir.path().string() + "' && HOME='" + dir.path().string() + "' ./qwizard " +
                              kRun + kNoStore + " </dev/null >/dev/null 2>err.txt";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 2);
  EXPECT_EQ(test::ReadWholeFile(dir.path() / "err.txt"),
            "qwizard: cannot reach a Learning Record Store: the module qwizard-lrs.so: not found\n");
}

}  // namespace
}  // namespace qw
