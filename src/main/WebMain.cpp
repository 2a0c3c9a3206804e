// qwizard in a web page: main of the browser build. The page's script passes
// the address's parameters as the command line (?seed-time=36000 is
// --seed-time=36000); they are checked as the command line is, and a bad one
// is shown on the page and nothing runs. Then the parts are put together as
// for a terminal: the web presenter, the clock, the Program, whose folder
// lives in memory and is kept in the browser's storage, and the chain.
#include <cerrno>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "chain/Chain.h"
#include "config/ConfigFile.h"
#include "control/Program.h"
#include "main/Options.h"
#include "platform/Clock.h"
#include "presenters/web/BrowserStorage.h"
#include "presenters/web/WebPage.h"
#include "presenters/web/WebPresenter.h"

namespace {

// The program's folder, in the in-memory file system.
constexpr const char* kFolder = "/qwizard";

// Options of the command line that have no meaning in a page: the display is
// the page, and there are no files of the host to read keys from, write
// snapshots to, keep a learning record in or read missed problems from.
bool NotForThePage(std::string_view arg) {
  const std::string_view name = arg.substr(0, arg.find('='));
  return name == "--display" || name == "--graphics" || name == "--fullscreen" || name == "--keys" ||
         name == "--snapshots" || name == "--record" || name == "--retry-missed";
}

int Run(const qw::Options& options) {
  qw::WebPresenter presenter(options.presenter);
  std::unique_ptr<qw::Clock> clock;
  if (options.seed_time)
    clock = std::make_unique<qw::FixedClock>(*options.seed_time);
  else
    clock = std::make_unique<qw::SystemClock>();

  std::error_code ec;
  std::filesystem::create_directories(kFolder, ec);
  qw::LoadStoredFiles(kFolder, qw::kConfigNameForReading);

  qw::ProgramOptions program_options;
  program_options.pause_count *= options.pause_scale;
  program_options.directory = kFolder;
  program_options.tables = options.tables;
  qw::RunResult result;
  {
    qw::Program program(presenter, *clock, program_options);
    // A file is complete when its new content takes its name: it is stored
    // in the browser first, and a refusal there fails the rename as a disk
    // would, so the old file stays in both places.
    auto rename = program.files.calls().rename;
    program.files.calls().rename = [rename](const char* from, const char* to) {
      const int refused = qw::StoreFile(from, std::filesystem::path(to).filename().string());
      if (refused != 0) {
        errno = refused;
        return -1;
      }
      return rename(from, to);
    };
    result = qw::RunProgram(program);
  }
  qw::ShowRunEnded(result.message);
  return qw::StatusNumber(result.status);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  qw::Options options;
  std::string error;
  if (!qw::ParseOptions(args, options, error)) {
    qw::ShowPageMessage("qwizard: " + error + "\n" + qw::UsageText());
    return qw::StatusNumber(qw::ExitStatus::kUsage);
  }
  for (const std::string& arg : args) {
    if (NotForThePage(arg)) {
      qw::ShowPageMessage("qwizard: bad option " + arg + ": not for the web page\n" + qw::UsageText());
      return qw::StatusNumber(qw::ExitStatus::kUsage);
    }
  }
  if (options.help) {
    qw::ShowPageMessage(qw::UsageText());
    return 0;
  }
  if (options.version) {
    qw::ShowPageMessage(std::string("qwizard ") + qw::kVersion + "\n");
    return 0;
  }
  try {
    return Run(options);
  } catch (const std::exception& e) {
    qw::ShowPageMessage(std::string("qwizard: internal error: ") + e.what() + "\n");
    return 1;
  }
}
