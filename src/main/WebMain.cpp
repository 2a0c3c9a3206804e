// qwizard in a web page: main of the browser build. The page's script passes
// the address's parameters as the command line (?seed-time=36000 is
// --seed-time=36000); they are checked as the command line is, and a bad one
// is explained on the page in the address's own form, with the options the
// page takes, and nothing runs. Then the parts are put together as
// for a terminal: the web presenter, the clock, the Program, whose folder
// lives in memory and is kept in the browser's storage, and the chain.
//
// The learning record is always kept, in the browser's storage: a class link
// with ?learner=NAME records without more, and ?retry-missed=1 asks again
// what that record shows missed. Nothing of it leaves the browser unless the
// learner downloads it, or the site names a Learning Record Store (lrs.json
// beside the page: lrs.js).
#include <cerrno>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chain/Chain.h"
#include "config/ConfigFile.h"
#include "control/Program.h"
#include "main/Options.h"
#include "platform/Clock.h"
#include "presenters/web/BrowserRecord.h"
#include "presenters/web/BrowserStorage.h"
#include "presenters/web/WebPage.h"
#include "presenters/web/WebPresenter.h"
#include "record/RecordClock.h"
#include "record/RecordLines.h"
#include "record/RecordWriter.h"
#include "report/MissedProblems.h"

namespace {

// The program's folder, in the in-memory file system.
constexpr const char* kFolder = "/qwizard";

// The learner of a record when the address names none.
constexpr const char* kDefaultLearner = "learner";

// The one value of ?retry-missed: the page has one record, its own.
constexpr const char* kRetryMissedValue = "1";

// The record's lines go to the browser's storage. A line it cannot keep is
// told by the page at once, and stays in the page for the download; nothing
// is left to tell at the end.
class PageRecordLines final : public qw::RecordLines {
 public:
  bool Append(const std::string& line) override { return qw::AppendBrowserRecord(line); }
  std::optional<std::string> Failure() const override { return std::nullopt; }
  const std::string& path() const override { return where_; }

 private:
  std::string where_ = "the browser's storage";
};

// The missed problems of the learner's record, to be asked first.
void LoadRetryList(const std::string& learner, qw::RetryList& list) {
  const std::string copy = std::string(kFolder) + "/missed.jsonl";
  qw::CopyBrowserRecord(copy);
  std::vector<qw::MissedProblem> missed;
  std::string error;
  qw::ReadOptions read;
  read.threads = 1;  // the page has one thread
  // The page's own record: a line that does not parse is passed over, as a
  // reader of the file would.
  const auto warn = [](const std::string&) {};
  if (qw::ReadMissedProblems(copy, learner, missed, error, warn, read) == qw::MissedRead::kRead) {
    for (const qw::MissedProblem& m : missed) list.Add(static_cast<int>(m.operation) + 1, {m.a, m.b});
  }
  std::error_code ec;
  std::filesystem::remove(copy, ec);
}

// Options of the command line that have no meaning in a page: the display is
// the page, and there are no files of the host to read keys from, write
// snapshots to or keep a learning record in (the page keeps its own). A
// Learning Record Store is named by the page's site (lrs.json beside it),
// never by its address, which a learner can change.
bool NotForThePage(std::string_view arg) {
  const std::string_view name = arg.substr(0, arg.find('='));
  return name == "--display" || name == "--graphics" || name == "--blocks" || name == "--fullscreen" ||
         name == "--keys" || name == "--snapshots" || name == "--record" || name.rfind("--lrs", 0) == 0;
}

// An option as the address gives it: --tables=7 is ?tables=7.
std::string InTheAddress(const std::string& arg) { return "?" + (arg.rfind("--", 0) == 0 ? arg.substr(2) : arg); }

// The options of the page, in the address's form, for ?help and after a bad
// option: one option a line, which the page wraps to its width.
std::string PageUsage() {
  return "The page takes its options in its address, after a ? and joined by &, such as "
         "?learner=Ann&tables=6-9:\n"
         "?learner=Ann: the learner named in the record this browser keeps.\n"
         "?tables=7: multiplication and division from these times tables only: ?tables=7, ?tables=6-9, "
         "?tables=2,5,10 (1 to 99).\n"
         "?seed-time=36000: the same problems every time, drawn from these seconds since midnight "
         "(0 to 86399.99).\n"
         "?retry-missed=1: asks first the problems that this browser's record shows missed.\n"
         "?aspect=4:3: the look of a 4:3 display; ?aspect=square: square pixels.\n"
         "?pause-scale=0.5: every pause of the drill this many times as long (0 to 1000; 0: no pauses).\n"
         "?help: this text. ?version: the version.\n";
}

// Why `arg` is refused by the page before the command line's checks, or "".
std::string PageRefusal(const std::string& arg) {
  if (NotForThePage(arg)) return InTheAddress(arg) + " is an option of the command line, not of the web page";
  const std::string_view name = std::string_view(arg).substr(0, arg.find('='));
  if (name == "--retry-missed" && arg != std::string("--retry-missed=") + kRetryMissedValue) {
    return "bad option " + InTheAddress(arg) + " in the address: expected ?retry-missed=" + kRetryMissedValue +
           " (the problems this browser's record shows missed)";
  }
  return "";
}

// The page's words for a fault that the command line's checks found.
std::string PageFault(const qw::OptionFault& fault) {
  if (fault.why.empty()) return "the page has no option " + InTheAddress(fault.arg);
  return "bad option " + InTheAddress(fault.arg) + " in the address: " + fault.why;
}

void ShowBadOption(const std::string& why) { qw::ShowPageMessage("qwizard: " + why + "\n\n" + PageUsage()); }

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

  const std::string learner = options.learner.value_or(kDefaultLearner);
  const std::string run = qw::NewRunId();
  qw::OpenBrowserRecord(learner, run);
  qw::SystemRecordClock record_clock;
  qw::RecordWriter record(std::make_unique<PageRecordLines>(), learner, run, record_clock);
  qw::RetryList retry_missed;
  if (options.retry_missed) LoadRetryList(learner, retry_missed);

  qw::ProgramOptions program_options;
  program_options.pause_count *= options.pause_scale;
  program_options.directory = kFolder;
  program_options.record = &record;
  program_options.tables = options.tables;
  qw::RunResult result;
  {
    qw::Program program(presenter, *clock, program_options);
    program.retry_missed = std::move(retry_missed);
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
  for (const std::string& arg : args) {
    if (const std::string refusal = PageRefusal(arg); !refusal.empty()) {
      ShowBadOption(refusal);
      return qw::StatusNumber(qw::ExitStatus::kUsage);
    }
  }
  qw::Options options;
  qw::OptionFault fault;
  if (!qw::ParseOptions(args, options, fault)) {
    ShowBadOption(PageFault(fault));
    return qw::StatusNumber(qw::ExitStatus::kUsage);
  }
  if (options.help) {
    qw::ShowPageMessage(PageUsage());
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
