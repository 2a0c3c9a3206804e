/*
 * Builds the surroundings of a test: a private directory, parsed keys, and a Program on a headless
 * presenter that does not sleep. The presenter's observer fills seen while the program runs, so
 * tests read it afterwards.
 */
#include "support/Harness.h"

#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "presenters/headless/Snapshot.h"

namespace qw::test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "qwizard-test-XXXXXX").string();
  // mkdtemp writes the final name over the X's in place, so it needs a writable buffer.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Give back permissions that a test took away, so everything can go.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // Rights are added before increment tries to enter the directory.
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  }
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

std::vector<ScriptKey> Keys(std::string_view script) {
  std::vector<ScriptKey> keys;
  std::string error;
  // A bad script fails the test but does not stop it.
  EXPECT_TRUE(ParseKeyScript(script, keys, error)) << error;
  return keys;
}

std::string RowText(const Screen& screen, int row) {
  const std::string all = ScreenText(screen);
  std::size_t start = 0;
  // Skips row - 1 newlines: row 3 starts after the second.
  for (int r = 1; r < row; ++r) start = all.find('\n', start) + 1;
  return all.substr(start, all.find('\n', start) - start);
}

std::string TrimmedRow(const Screen& screen, int row) {
  std::string text = RowText(screen, row);
  // On a blank row npos + 1 wraps to 0, so everything is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

Harness::Harness(std::string_view script, double seed_seconds) : clock(seed_seconds) {
  HeadlessPresenter::Options options;
  options.keys = Keys(script);
  options.sleep = false;
  // The lambda keeps this, so a Harness must stay where it was built.
  options.observer = [this](const Screen& screen) { seen.push_back(ScreenText(screen)); };
  presenter = std::make_unique<HeadlessPresenter>(std::move(options));
  ProgramOptions program_options;
  program_options.directory = dir.path();
  program = std::make_unique<Program>(*presenter, clock, program_options);
}

RunResult Harness::Run(Next first) { return RunChain(*program, first); }

}  // namespace qw::test
