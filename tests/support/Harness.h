// Test support: a Program on a headless presenter with a key script, a fixed
// clock and a temporary directory of its own.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "chain/Chain.h"
#include "control/Program.h"
#include "platform/Clock.h"
#include "platform/ScreenText.h"
#include "presenters/headless/HeadlessPresenter.h"
#include "presenters/headless/KeyScript.h"

namespace qw::test {

// A fresh directory, removed with everything in it at the end of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The keys of a script (see KeyScript.h); fails the test on a bad script.
std::vector<ScriptKey> Keys(std::string_view script);

// The text of one row (UTF-8, 80 characters), as in a snapshot.
std::string RowText(const Screen& screen, int row);

// The same without its trailing blanks.
std::string TrimmedRow(const Screen& screen, int row);

struct Harness {
  explicit Harness(std::string_view script = "", double seed_seconds = 0);

  // Runs the chain from `first` to the end.
  RunResult Run(Next first = {StepId::kRunProgram});

  // Every screen seen at a snapshot point (before each key, at each pause,
  // at the end), as snapshot text.
  std::vector<std::string> seen;

  TempDir dir;
  FixedClock clock;
  std::unique_ptr<HeadlessPresenter> presenter;
  std::unique_ptr<Program> program;
};

}  // namespace qw::test
