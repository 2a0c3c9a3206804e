// qwizard: an arithmetic drill on an emulated PC screen. main puts the parts
// together: the command line, the presenter, the clock and the Program, then
// runs the chain and gives its exit status.
//
// Exit statuses: 0 at every orderly end; 1 an error inside the error trap;
// 2 a bad command line, no display to be had, a snapshot that cannot be
// written; 3 a key script that ran out; 130 the break key; 128 + N the
// signal N (SIGHUP's 129 also when a window loses its display).
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <memory>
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

int Run(const qw::Options& options) {
  using qw::DisplayChoice;
  DisplayChoice display = options.display;
  if (display == DisplayChoice::kAuto && (options.keys_file || options.snapshots_dir))
    display = DisplayChoice::kHeadless;
  if (display != DisplayChoice::kHeadless && (options.keys_file || options.snapshots_dir))
    return Fail("--keys and --snapshots are for --display=headless");

  std::unique_ptr<qw::Presenter> presenter;
  const qw::HeadlessPresenter* headless_presenter = nullptr;
  std::string error;
  if (display == DisplayChoice::kHeadless) {
    qw::HeadlessPresenter::Options headless;
    if (options.keys_file) {
      // Checked whole first, so that a fault in it ends the run before
      // anything is shown or written; then read again key by key.
      headless.script = qw::KeyScriptReader::Open(*options.keys_file, error);
      if (!headless.script) return Fail(error);
      if (!headless.script->CheckAll(error)) return Fail(*options.keys_file + ": " + error);
    }
    if (options.snapshots_dir) {
      headless.snapshots = qw::SnapshotFolder::Open(*options.snapshots_dir, error);
      if (!headless.snapshots) return Fail(error);
    }
    auto made = std::make_unique<qw::HeadlessPresenter>(std::move(headless));
    headless_presenter = made.get();
    presenter = std::move(made);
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
  // A snapshot that could not be written, the final one too, fails the run.
  if (headless_presenter != nullptr && !headless_presenter->failure().empty()) {
    result.status = qw::ExitStatus::kUsage;
    result.message = headless_presenter->failure();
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
