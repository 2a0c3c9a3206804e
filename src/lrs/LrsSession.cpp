/*
 * Ties record lines, the queue and the store together for the program's commands. During a run,
 * LrsSession turns each line into a statement and hands it to a BackgroundSender; what goes wrong
 * there is counted, and told only by Finish. RunLrsSendCommand empties the same queue files in the
 * foreground with an LrsSender of its own, and ReadStoreRecord reads the store without touching a
 * queue. The three share OpenTransport, and the two that send share the choice of queue files, so
 * lrs-send finds what a run left when it is given the same record file, or none as the run was.
 */
#include "lrs/LrsSession.h"

#include <thread>
#include <utility>

#include "lrs/LrsModule.h"
#include "lrs/LrsQueue.h"
#include "lrs/LrsSender.h"
#include "platform/ExitStatus.h"

namespace qw {
namespace {

std::string Plural(std::uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The options must hold an endpoint, as it is read here without a check. Null, with `error` set,
// when the credentials cannot be read or the transport cannot be opened.
std::unique_ptr<LrsTransport> OpenTransport(const LrsOptions& options, std::string& error) {
  LrsCredentials credentials;
  if (!ReadCredentials(options, credentials, error)) return nullptr;
  LrsTransportSettings settings;
  settings.endpoint = *options.endpoint;
  settings.user = std::move(credentials.user);
  settings.password = std::move(credentials.password);
  return OpenLrsTransport(settings, error);
}

bool OpenQueueFiles(const std::optional<std::string>& record_file, QueueFiles& files, std::string& error) {
  if (record_file) {
    files = QueueBeside(*record_file);
    return true;
  }
  return QueueInStateFolder(files, error);
}

std::string RefusalLine(const Refusals& refusals, const QueueFiles& files) {
  std::string line = "the Learning Record Store refused " + Plural(refusals.count, "statement", "statements") + " (";
  // Status 0 marks a statement set aside without being sent, for its length; it has no number to
  // show, so only the reason stands in the brackets.
  line += refusals.first_status > 0 ? std::to_string(refusals.first_status) + ": " : "";
  return line + refusals.first_reason + "); set aside in " + files.rejects;
}

}  // namespace

// The sender's thread starts only when the files, the transport and the queue are all there; a
// failure before that returns null with nothing running.
std::unique_ptr<LrsSession> LrsSession::Open(const LrsOptions& options, const std::optional<std::string>& record_file,
                                             std::string& error) {
  QueueFiles files;
  if (!OpenQueueFiles(record_file, files, error)) return nullptr;
  auto transport = OpenTransport(options, error);
  if (!transport) return nullptr;
  auto queue = LrsQueue::Open(files, error);
  if (!queue) return nullptr;
  auto sender = std::make_unique<BackgroundSender>(std::move(queue), std::move(transport));
  return std::unique_ptr<LrsSession>(new LrsSession(options.statements, *options.endpoint, std::move(sender)));
}

LrsSession::LrsSession(StatementSettings settings, std::string endpoint, std::unique_ptr<BackgroundSender> sender)
    : settings_(std::move(settings)), endpoint_(std::move(endpoint)), sender_(std::move(sender)) {}

// Gives the sender no time and drops the messages. After an earlier Finish this does nothing, so a
// caller who wants the messages calls Finish first.
LrsSession::~LrsSession() { Finish(std::chrono::milliseconds(0)); }

void LrsSession::RunStarted(const std::string& learner, const std::string& run, const std::string& time) {
  try {
    if (!sender_->Append(RunStartStatement(learner, run, time, settings_))) {
      ++unqueued_;
      if (unqueued_reason_.empty()) unqueued_reason_ = "the queue cannot be written";
    }
  } catch (const std::exception& e) {
    ++unqueued_;
    if (unqueued_reason_.empty()) unqueued_reason_ = e.what();
  }
}

void LrsSession::Line(const std::string& line) {
  // Counted before anything can fail, so a line that is not queued still uses up its number and
  // those after it keep their place in the record.
  ++line_number_;
  std::string statement;
  std::string why;
  try {
    if (!StatementOfLine(line, line_number_, settings_, statement, why)) {
      ++unqueued_;
      if (unqueued_reason_.empty()) unqueued_reason_ = why;
    } else if (!sender_->Append(statement)) {
      ++unqueued_;
      if (unqueued_reason_.empty()) unqueued_reason_ = "the queue cannot be written";
    }
  } catch (const std::exception& e) {
    ++unqueued_;
    if (unqueued_reason_.empty()) unqueued_reason_ = e.what();
  }
}

// Gives the lines to show the user, none when all went well. A second call returns nothing,
// whatever the first one found.
std::vector<std::string> LrsSession::Finish(std::chrono::milliseconds most) {
  std::vector<std::string> told;
  if (finished_) return told;
  finished_ = true;
  const BackgroundSender::Left left = sender_->Finish(most);
  const QueueFiles& files = sender_->files();
  if (unqueued_ > 0) {
    told.push_back(Plural(unqueued_, "line", "lines") + " of this run's record could not be queued for the " +
                   "Learning Record Store in " + files.queue + " (" + unqueued_reason_ + ")");
  }
  if (left.refusals.count > 0) told.push_back(RefusalLine(left.refusals, files));
  // The queue outlives a run, so this count can take in statements that earlier runs left there.
  if (left.unsent > 0) {
    told.push_back(Plural(left.unsent, "statement waits", "statements wait") + " in " + files.queue + " (" +
                   left.failure + "); the next run with --lrs, or qwizard lrs-send, sends them");
  }
  return told;
}

// Gives 0 when nothing is left unsent, even if some statements were refused and set aside; 1 when
// another sender keeps the queue or statements remain; the usage status for bad options, and also
// when the credentials, the transport or the queue cannot be opened.
int RunLrsSendCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  const int usage = StatusNumber(ExitStatus::kUsage);
  const auto fail = [&](const std::string& message) {
    std::fprintf(err, "qwizard: %s\n", message.c_str());
    return usage;
  };
  LrsOptions options;
  std::optional<std::string> record_file;
  std::string error;
  for (const std::string& arg : args) {
    if (arg == "--help") {
      std::fprintf(out, "usage: %s\n", LrsSendUsage().c_str());
      return 0;
    }
    LrsOptionFault fault;
    switch (ParseLrsOption(arg, options, fault)) {
      // This goes on to the next argument, while the break of kNotOurs leaves only the switch, so
      // that the argument is tried as --record below.
      case LrsOptionMatch::kTaken: continue;
      case LrsOptionMatch::kBad: return fail(fault.Message() + "\nusage: " + LrsSendUsage());
      case LrsOptionMatch::kNotOurs: break;
    }
    // "--record=" is 9 characters long, so one with no name after it falls through to the
    // unknown-option message.
    if (arg.rfind("--record=", 0) == 0 && arg.size() > 9) {
      record_file = arg.substr(9);
    } else {
      return fail("unknown lrs-send option " + arg + "\nusage: " + LrsSendUsage());
    }
  }
  if (!options.endpoint) return fail("lrs-send: no --lrs=URL given\nusage: " + LrsSendUsage());
  QueueFiles files;
  if (!OpenQueueFiles(record_file, files, error)) return fail(error);
  auto transport = OpenTransport(options, error);
  if (!transport) return fail(error);
  auto queue = LrsQueue::Open(files, error);
  if (!queue) return fail(error);

  // Another run, or another lrs-send, may be sending the queue: it is its
  // to send while it does.
  constexpr int kLookForTheQueue = 300;  // times 100 ms
  // Looks once, then again after each of up to 300 waits of 100 ms, so it gives up after about 30
  // s. SendBatch needs this object to be the queue's sender.
  for (int i = 0; !queue->TryBecomeSender(); ++i) {
    if (i == kLookForTheQueue) {
      std::fprintf(err, "qwizard: another qwizard is sending %s; nothing sent\n", files.queue.c_str());
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // A failing store is tried a few times, with the waits of a run's sender.
  constexpr int kTries = 3;
  LrsSender sender(*queue, *transport);
  Backoff backoff;
  int failures = 0;
  for (;;) {
    const SendResult result = sender.SendBatch();
    if (result == SendResult::kNothingToSend) break;
    if (result == SendResult::kSent) {
      failures = 0;
      backoff.Reset();
      continue;
    }
    // Counts failures in a row, as a batch that goes through sets it back to 0. With three tries
    // there are two waits, of 0.5 to 1 s and then 1 to 2 s; the third failure ends the loop
    // without waiting.
    if (++failures == kTries) break;
    std::this_thread::sleep_for(backoff.Next());
  }
  // Counted afresh from the queue, as the loop ends both when it is empty and when the store keeps
  // failing.
  const std::uint64_t unsent = queue->CountUnsent();
  if (sender.refusals().count > 0) std::fprintf(err, "qwizard: %s\n", RefusalLine(sender.refusals(), files).c_str());
  std::fprintf(out, "%s sent to %s; %s left in %s\n", Plural(sender.sent(), "statement", "statements").c_str(),
               options.endpoint->c_str(), std::to_string(unsent).c_str(), files.queue.c_str());
  if (unsent == 0) return 0;
  std::fprintf(err, "qwizard: %s in %s: the Learning Record Store %s\n",
               Plural(unsent, "statement waits", "statements wait").c_str(), files.queue.c_str(),
               sender.failure().c_str());
  return 1;
}

// The transport lives for this one call, and the reader's default limits on page size and held
// lines apply.
bool ReadStoreRecord(const LrsOptions& options, const LrsQuery& query, const StoreLines& out, std::string& error) {
  auto transport = OpenTransport(options, error);
  if (!transport) return false;
  return ReadStoreLines(*transport, options.statements, query, out, error);
}

}  // namespace qw
