// qwizard: an arithmetic drill on an emulated PC screen. main puts the parts
// together: the command line, the presenter, the clock and the Program, then
// runs the chain and gives its exit status.
//
// Exit statuses: 0 at every orderly end; 1 an error inside the error trap;
// 2 a bad command line or no display to be had; 3 a key script that ran out;
// 130 the break key.
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "chain/Chain.h"
#include "control/Program.h"
#include "main/Options.h"
#include "platform/Clock.h"
#include "presenters/headless/HeadlessPresenter.h"
#include "presenters/headless/KeyScript.h"
#include "presenters/terminal/TerminalPresenter.h"
#include "presenters/window/WindowPresenter.h"

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "qwizard: %s\n", message.c_str());
  return qw::StatusNumber(qw::ExitStatus::kUsage);
}

bool ReadFile(const std::string& path, std::string& text) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  text = buffer.str();
  return !in.bad();
}

// Makes sure `dir` is a folder that snapshots can be written to.
bool PrepareSnapshotDir(const std::string& dir, std::string& error) {
  std::error_code ec;
  if (!std::filesystem::exists(dir, ec)) std::filesystem::create_directory(dir, ec);
  if (ec || !std::filesystem::is_directory(dir, ec) || access(dir.c_str(), W_OK | X_OK) != 0) {
    error = "cannot write snapshots to " + dir;
    return false;
  }
  return true;
}

int Run(const qw::Options& options) {
  using qw::DisplayChoice;
  DisplayChoice display = options.display;
  if (display == DisplayChoice::kAuto && (options.keys_file || options.snapshots_dir))
    display = DisplayChoice::kHeadless;
  if (display != DisplayChoice::kHeadless && (options.keys_file || options.snapshots_dir))
    return Fail("--keys and --snapshots are for --display=headless");

  std::unique_ptr<qw::Presenter> presenter;
  std::string error;
  if (display == DisplayChoice::kHeadless) {
    qw::HeadlessPresenter::Options headless;
    if (options.keys_file) {
      std::string script;
      if (!ReadFile(*options.keys_file, script)) return Fail("cannot read key script " + *options.keys_file);
      if (!qw::ParseKeyScript(script, headless.keys, error)) return Fail(*options.keys_file + ": " + error);
    }
    if (options.snapshots_dir) {
      if (!PrepareSnapshotDir(*options.snapshots_dir, error)) return Fail(error);
      headless.snapshots = *options.snapshots_dir;
    }
    presenter = std::make_unique<qw::HeadlessPresenter>(std::move(headless));
  } else if (display == DisplayChoice::kTerminal) {
    presenter = qw::MakeTerminalPresenter(options.presenter, error);
  } else if (display == DisplayChoice::kWindow) {
    presenter = qw::MakeWindowPresenter(options.presenter, error);
  } else if (qw::TerminalAvailable()) {
    presenter = qw::MakeTerminalPresenter(options.presenter, error);
  } else if (qw::WindowDisplayAvailable()) {
    presenter = qw::MakeWindowPresenter(options.presenter, error);
  } else {
    error =
        "standard input and output are not a terminal and there is no graphical display "
        "(try --display=headless --keys=FILE)";
  }
  if (!presenter) return Fail(error);

  std::unique_ptr<qw::Clock> clock;
  if (options.seed_time)
    clock = std::make_unique<qw::FixedClock>(*options.seed_time);
  else
    clock = std::make_unique<qw::SystemClock>();

  qw::ProgramOptions program_options;
  program_options.pause_count *= options.pause_scale;
  qw::RunResult result;
  {
    qw::Program program(*presenter, *clock, program_options);
    result = qw::RunProgram(program);
  }
  presenter.reset();  // gives the terminal or window back before anything more is said
  if (!result.message.empty()) std::fprintf(stderr, "%s\n", result.message.c_str());
  return qw::StatusNumber(result.status);
}

}  // namespace

int main(int argc, char** argv) {
  qw::Options options;
  std::string error;
  if (!qw::ParseOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
    std::fprintf(stderr, "qwizard: %s\n%s", error.c_str(), qw::UsageText().c_str());
    return qw::StatusNumber(qw::ExitStatus::kUsage);
  }
  if (options.help) {
    std::fputs(qw::UsageText().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("qwizard %s\n", qw::kVersion);
    return 0;
  }
  try {
    return Run(options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qwizard: internal error: %s\n", e.what());
    return 1;
  }
}
