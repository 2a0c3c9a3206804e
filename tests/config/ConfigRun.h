// A run of the program from start-up on a headless presenter that keeps, at
// every snapshot point, a copy of the screen model and of everything in the
// program's directory, so a test can see the prompt, the set-up and the file
// as they were at each wait.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "chain/Chain.h"
#include "control/Program.h"
#include "platform/Clock.h"
#include "platform/Screen.h"
#include "presenters/headless/HeadlessPresenter.h"
#include "support/Harness.h"

namespace qw::test {

// The directory's entries: a regular file by its bytes, a link as
// "-> target", anything else as "<other>".
using DirectoryState = std::map<std::string, std::string>;

DirectoryState ReadDirectory(const std::filesystem::path& dir);

// Writes `bytes` as the file `name` in `dir`.
void WriteFile(const std::filesystem::path& dir, const std::string& name, std::string_view bytes);

struct ConfigRun {
  explicit ConfigRun(std::string_view script = "");

  RunResult Run();

  // Whether the screen shows the adapter prompt.
  static bool ShowsPrompt(const Screen& screen);
  // The index of the first screen seen that shows the prompt, or -1.
  int FirstPrompt() const;

  TempDir dir;
  FixedClock clock{0};
  std::unique_ptr<HeadlessPresenter> presenter;
  std::unique_ptr<Program> program;
  std::vector<Screen> screens;
  std::vector<DirectoryState> files;
};

}  // namespace qw::test
