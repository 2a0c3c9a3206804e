// What main does with a Learning Record Store: a run that sends its record
// to one (--lrs), `qwizard lrs-send`, which sends what runs left in the
// queue, and the store read back for `qwizard report --lrs`.
//
// A run's statements go first to the queue on disk, beside its --record
// file (FILE.lrs-queue) or, without one, in the state folder
// ($XDG_STATE_HOME/qwizard/lrs-queue, ~/.local/state/qwizard/lrs-queue),
// and are sent from there by a thread of their own; the drill only ever
// appends to a file. At its end the run waits at most a moment for the
// queue to be sent; what is left is sent by the next run or by `qwizard
// lrs-send`.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lrs/LrsReader.h"
#include "lrs/LrsSettings.h"

namespace qw {

class BackgroundSender;

// How long a run waits at its end for the queue to be sent.
inline constexpr std::chrono::milliseconds kRunEndWait{2000};

class LrsSession {
 public:
  // The queue opened, the credentials read and the HTTP module loaded, the
  // sender started; or nothing, with a one-line `error`, when one of them
  // cannot be had (the run does not start).
  static std::unique_ptr<LrsSession> Open(const LrsOptions& options, const std::optional<std::string>& record_file,
                                          std::string& error);
  ~LrsSession();
  LrsSession(const LrsSession&) = delete;
  LrsSession& operator=(const LrsSession&) = delete;

  // The run has started: its "initialized" statement.
  void RunStarted(const std::string& learner, const std::string& run, const std::string& time);

  // One record line, as the record writer made it: queued as its statement.
  void Line(const std::string& line);

  // Waits at most `most` for the queue to be sent and stops the sender.
  // Gives what is to be told on stderr, a line each: what the store
  // refused, what is left to send and why.
  std::vector<std::string> Finish(std::chrono::milliseconds most = kRunEndWait);

 private:
  LrsSession(StatementSettings settings, std::string endpoint, std::unique_ptr<BackgroundSender> sender);

  StatementSettings settings_;
  std::string endpoint_;
  std::unique_ptr<BackgroundSender> sender_;
  int line_number_ = 0;
  std::uint64_t unqueued_ = 0;
  std::string unqueued_reason_;
  bool finished_ = false;
};

// `qwizard lrs-send`: sends the queue (beside --record's FILE, or in the
// state folder) until it is empty. Statuses: 0 when nothing is left; 1 when
// statements are left (the store cannot be reached or refuses the
// credentials), told on `err`; 2 for a bad command line, a queue or
// credentials that cannot be used.
int RunLrsSendCommand(const std::vector<std::string>& args, std::FILE* out = stdout, std::FILE* err = stderr);

// The record lines held in a store, for `qwizard report --lrs`.
bool ReadStoreRecord(const LrsOptions& options, const LrsQuery& query, const StoreLines& out, std::string& error);

}  // namespace qw
