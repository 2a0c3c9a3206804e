// qwizard: an arithmetic drill on an emulated PC screen. main puts the parts
// together: the command line, the presenter, the clock and the Program, then
// runs the chain and gives its exit status.
//
// Exit statuses: 0 at every orderly end; 1 an error inside the error trap;
// 2 a bad command line, no display to be had, a snapshot that cannot be
// written; 3 a key script that ran out; 130 the break key; 128 + N the
// signal N (SIGHUP's 129 also when a window loses its display). A Learning
// Record Store (--lrs) never changes a run's status: what it cannot take is
// told, and kept to send later.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "chain/Chain.h"
#include "config/ConfigFile.h"
#include "control/Program.h"
#include "lrs/LrsSession.h"
#include "main/Options.h"
#include "platform/Clock.h"
#include "platform/FileServices.h"
#include "presenters/headless/HeadlessPresenter.h"
#include "presenters/headless/KeyScript.h"
#include "presenters/terminal/TerminalPresenter.h"
#include "presenters/window/WindowPresenter.h"
#include "record/RecordClock.h"
#include "record/RecordFile.h"
#include "record/RecordLines.h"
#include "record/RecordWriter.h"
#include "report/MissedProblems.h"
#include "report/ReportCommand.h"

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "qwizard: %s\n", message.c_str());
  return qw::StatusNumber(qw::ExitStatus::kUsage);
}

// Writes `text` on standard output and makes sure it got there: a full disk
// or a closed pipe is a failure, not an orderly end.
int WriteOut(const std::string& text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  if (std::fflush(stdout) != 0 || !written || std::ferror(stdout)) return Fail("cannot write to standard output");
  return qw::StatusNumber(qw::ExitStatus::kOk);
}

// The name the record gives the learner when --learner is not given.
std::string LoginName() {
  if (const char* name = getlogin()) return name;
  if (const passwd* pw = getpwuid(geteuid())) return pw->pw_name;
  return "unknown";
}

// Whether the record file `path` is the configuration file, which appended
// lines would spoil: named as it is in any letter case (in any folder: each
// folder's is the configuration of the runs there), itself or through the
// links it leads through, or the very file this folder's configuration is.
bool IsConfigurationFile(const std::string& path) {
  const auto named = [](const std::filesystem::path& p) {
    const std::string name = p.filename().string();
    const std::string_view config = qw::kConfigNameForWriting;
    if (name.size() != config.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
      const char c = name[i] >= 'A' && name[i] <= 'Z' ? static_cast<char>(name[i] - 'A' + 'a') : name[i];
      if (c != config[i]) return false;
    }
    return true;
  };
  std::filesystem::path at = path;
  std::error_code error;
  for (int links = 0; links < 40; ++links) {
    if (named(at)) return true;
    if (!std::filesystem::is_symlink(at, error)) break;
    const std::filesystem::path to = std::filesystem::read_symlink(at, error);
    if (error) break;
    at = to.is_absolute() ? to : at.parent_path() / to;
  }
  std::optional<std::string> config;
  try {
    config = qw::FileServices(".").FindName(qw::kConfigNameForReading);
  } catch (const qw::ServiceError&) {
    return false;  // a folder that cannot be looked in: no configuration file to spoil there
  }
  struct stat record {};
  struct stat configuration {};
  return config && ::stat(path.c_str(), &record) == 0 && ::stat(config->c_str(), &configuration) == 0 &&
         record.st_dev == configuration.st_dev && record.st_ino == configuration.st_ino;
}

// The record's lines go to the record file, when there is one, and to the
// Learning Record Store's queue, when there is one.
class RecordAndStore final : public qw::RecordLines {
 public:
  RecordAndStore(std::unique_ptr<qw::RecordLines> file, qw::LrsSession* store)
      : file_(std::move(file)), store_(store) {}

  bool Append(const std::string& line) override {
    const bool kept = file_ == nullptr || file_->Append(line);
    if (store_ != nullptr) store_->Line(line);
    return kept;
  }
  std::optional<std::string> Failure() const override { return file_ ? file_->Failure() : std::nullopt; }
  const std::string& path() const override { return file_ ? file_->path() : queue_; }

 private:
  std::unique_ptr<qw::RecordLines> file_;
  qw::LrsSession* store_;
  std::string queue_ = "for the Learning Record Store";
};

// The problems of --retry-missed, read once before anything is drawn.
bool LoadRetryList(const qw::Options& options, qw::RetryList& list, std::string& error) {
  if (!options.retry_missed) return true;
  std::vector<qw::MissedProblem> missed;
  const auto warn = [](const std::string& warning) { std::fprintf(stderr, "qwizard: %s\n", warning.c_str()); };
  if (qw::ReadMissedProblems(*options.retry_missed, options.learner.value_or(LoginName()), missed, error, warn) ==
      qw::MissedRead::kFailed) {
    error = "--retry-missed=" + error;
    return false;
  }
  for (const qw::MissedProblem& m : missed) list.Add(static_cast<int>(m.operation) + 1, {m.a, m.b});
  return true;
}

int Run(const qw::Options& options) {
  using qw::DisplayChoice;
  // The record is opened before anything is drawn, so a file that cannot
  // take it ends the run before it starts.
  qw::SystemRecordClock record_clock;
  std::unique_ptr<qw::RecordWriter> record;
  std::unique_ptr<qw::LrsSession> store;
  if (options.record_file && IsConfigurationFile(*options.record_file))
    return Fail("cannot keep the learning record in " + *options.record_file + ": it is the configuration file");
  if (options.record_file || options.lrs.endpoint) {
    std::string error;
    std::unique_ptr<qw::RecordFile> file;
    if (options.record_file) {
      file = qw::RecordFile::Open(*options.record_file, error);
      if (!file) return Fail(error);
    }
    if (options.lrs.endpoint) {
      store = qw::LrsSession::Open(options.lrs, options.record_file, error);
      if (!store) return Fail(error);
    }
    const std::string learner = options.learner.value_or(LoginName());
    record = std::make_unique<qw::RecordWriter>(std::make_unique<RecordAndStore>(std::move(file), store.get()), learner,
                                                qw::NewRunId(), record_clock);
    if (store) store->RunStarted(learner, record->run_id(), qw::IsoTimeUtc(record_clock.WallNow()));
  }

  DisplayChoice display = options.display;
  if (display == DisplayChoice::kAuto && (options.keys_file || options.snapshots_dir))
    display = DisplayChoice::kHeadless;
  if (display != DisplayChoice::kHeadless && (options.keys_file || options.snapshots_dir))
    return Fail("--keys and --snapshots are for --display=headless");

  std::string error;
  qw::RetryList retry_missed;
  if (!LoadRetryList(options, retry_missed, error)) return Fail(error);

  std::unique_ptr<qw::Presenter> presenter;
  const qw::HeadlessPresenter* headless_presenter = nullptr;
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
  program_options.record = record.get();
  program_options.tables = options.tables;
  qw::RunResult result;
  {
    qw::Program program(*presenter, *clock, program_options);
    program.retry_missed = std::move(retry_missed);
    result = qw::RunProgram(program);
  }
  // A snapshot that could not be written, the final one too, fails the run.
  if (headless_presenter != nullptr && !headless_presenter->failure().empty()) {
    result.status = qw::ExitStatus::kUsage;
    result.message = headless_presenter->failure();
  }
  presenter.reset();  // gives the terminal or window back before anything more is said
  if (!result.message.empty()) std::fprintf(stderr, "%s\n", result.message.c_str());
  // A record that could not be written all through is told once; the run's
  // status stays what the run made it.
  if (record) {
    if (auto failure = record->Failure()) std::fprintf(stderr, "qwizard: %s\n", failure->c_str());
  }
  // The store's queue gets a moment to be sent; what is left waits for the
  // next run, or for lrs-send.
  if (store) {
    for (const std::string& told : store->Finish()) std::fprintf(stderr, "qwizard: %s\n", told.c_str());
  }
  return qw::StatusNumber(result.status);
}

// `qwizard report`: the options of a Learning Record Store are main's, who
// plugs the store in as the report's source of lines.
int Report(const std::vector<std::string>& args) {
  qw::LrsOptions lrs;
  std::vector<std::string> rest;
  bool options_end = false;
  std::vector<std::string> ours;
  for (const std::string& arg : args) {
    qw::LrsOptionFault fault;
    const qw::LrsOptionMatch match = options_end ? qw::LrsOptionMatch::kNotOurs : qw::ParseLrsOption(arg, lrs, fault);
    if (match == qw::LrsOptionMatch::kBad) {
      std::fprintf(stderr, "qwizard: %s\nusage: %s\n", fault.Message().c_str(), qw::ReportUsage().c_str());
      return qw::StatusNumber(qw::ExitStatus::kUsage);
    }
    (match == qw::LrsOptionMatch::kNotOurs ? rest : ours).push_back(arg);
    if (arg == "--") options_end = true;
  }
  if (const auto fault = qw::SettingWithoutStore(ours, lrs)) return Fail(fault->Message());
  if (!lrs.endpoint) return qw::RunReportCommand(rest);
  const qw::RecordSource store = [&lrs](const qw::RecordFilter& filter, const auto& line, const auto& run_end,
                                        std::string& error) {
    qw::LrsQuery query;
    query.learner = filter.learner;
    query.since_date = filter.since;
    return qw::ReadStoreRecord(lrs, query, {line, run_end}, error);
  };
  return qw::RunReportCommand(rest, stdout, stderr, store);
}

}  // namespace

int main(int argc, char** argv) {
  // "report" first selects the report; the drill's options do not apply there.
  // "report" and "lrs-send" first select those; the drill's options do not
  // apply there.
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "report" || command == "lrs-send") {
    try {
      const std::vector<std::string> args(argv + 2, argv + argc);
      return command == "report" ? Report(args) : qw::RunLrsSendCommand(args);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "qwizard: internal error: %s\n", e.what());
      return 1;
    }
  }
  qw::Options options;
  std::string error;
  if (!qw::ParseOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
    std::fprintf(stderr, "qwizard: %s\n%s", error.c_str(), qw::UsageText().c_str());
    return qw::StatusNumber(qw::ExitStatus::kUsage);
  }
  if (options.help) return WriteOut(qw::HelpText());
  if (options.version) return WriteOut(std::string("qwizard ") + qw::kVersion + "\n");
  try {
    return Run(options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qwizard: internal error: %s\n", e.what());
    return 1;
  }
}
