// Sending the queue to the Learning Record Store: in batches, with the rules
// for what the store answers, and in the background so that the drill never
// waits on the network.
//
// What the store answers a batch:
//   2xx                   sent; the queue's mark moves on.
//   400, 409, 413, 422,   a statement of the batch is at fault: the batch is
//   and any other 4xx     halved and each half sent again, down to the one
//   but those below       statement; that one, refused alone, is set aside
//                         among the rejects (409 alone: the store holds a
//                         statement of that id already, and keeps it).
//   401, 403, 404, 405,   the request is at fault, not a statement (the
//   407, 408, 429, 3xx,   credentials, the address, the store's load), or
//   5xx, no answer        the store or the network is down: nothing moves,
//                         and the batch is tried again after a wait that
//                         doubles each time, from 1 s up to a minute.
// The run's LrsSession and `qwizard lrs-send` send through these.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "lrs/LrsQueue.h"
#include "lrs/LrsTransport.h"

namespace qw {

// How much one request carries. The store of the tests slows down with the
// square of a batch's size past about 1,000 statements.
struct BatchLimits {
  std::size_t statements = 250;
  std::size_t bytes = 1 << 20;
};

// The wait before trying the store again: from `first`, doubled after each
// failure up to `most`, each wait drawn between half and all of it (so that
// a lab's machines do not all come back at the same moment).
class Backoff {
 public:
  explicit Backoff(std::chrono::milliseconds first = std::chrono::seconds(1),
                   std::chrono::milliseconds most = std::chrono::seconds(60),
                   std::function<double()> fraction = nullptr);
  // The wait after one more failure.
  std::chrono::milliseconds Next();
  void Reset() { failures_ = 0; }

 private:
  std::chrono::milliseconds first_;
  std::chrono::milliseconds most_;
  std::function<double()> fraction_;  // from 0 to 1
  int failures_ = 0;
};

enum class SendResult {
  kNothingToSend,
  kSent,    // a batch went (or was set aside)
  kFailed,  // the store could not take it: try again later (failure())
};

// What the store refused, for the one line that tells it.
struct Refusals {
  std::uint64_t count = 0;
  long first_status = 0;
  std::string first_reason;
};

class LrsSender {
 public:
  LrsSender(LrsQueue& queue, LrsTransport& transport, BatchLimits limits = {});

  // Sends one batch from where the queue's sending stands. The queue must
  // have this sender as its one (LrsQueue::TryBecomeSender).
  SendResult SendBatch();

  // Why the last batch failed: "cannot be reached (...)", "answers 503 ...".
  const std::string& failure() const { return failure_; }
  const Refusals& refusals() const { return refusals_; }
  std::uint64_t sent() const { return sent_; }

 private:
  // Sends queued statements [first, last); false when the request failed.
  bool SendRange(const std::vector<QueuedStatement>& batch, std::size_t first, std::size_t last);
  void Refuse(const QueuedStatement& statement, long status, const std::string& reason);

  LrsQueue& queue_;
  LrsTransport& transport_;
  BatchLimits limits_;
  std::string failure_;
  Refusals refusals_;
  std::uint64_t sent_ = 0;
};

// The words of a store's answer, for a message: its "message" field when it
// is JSON that has one, else its start; printable, at most 200 characters.
std::string ReplyReason(const HttpReply& reply);

// A sender on a thread of its own, for the run: it becomes the queue's
// sender as soon as no other one is, sends whatever is queued, waits for
// more (Wake) and, after a failure, for the backoff.
class BackgroundSender {
 public:
  BackgroundSender(std::unique_ptr<LrsQueue> queue, std::unique_ptr<LrsTransport> transport,
                   Backoff backoff = Backoff(), BatchLimits limits = {});
  ~BackgroundSender();
  BackgroundSender(const BackgroundSender&) = delete;
  BackgroundSender& operator=(const BackgroundSender&) = delete;

  // Queues a statement (the drill's thread) and wakes the sender.
  bool Append(const std::string& statement);

  // What the run's end found.
  struct Left {
    std::uint64_t unsent = 0;  // statements still in the queue
    std::string failure;       // why, when some are
    Refusals refusals;
  };

  // Waits until everything queued is sent, or `most` has passed, then ends
  // the request under way and the thread. Once.
  Left Finish(std::chrono::milliseconds most);

  const QueueFiles& files() const { return queue_->files(); }

 private:
  void Loop();

  std::unique_ptr<LrsQueue> queue_;
  std::unique_ptr<LrsTransport> transport_;
  LrsSender sender_;
  Backoff backoff_;

  std::mutex mutex_;
  std::condition_variable wake_;  // the thread waits on it
  std::condition_variable idle_;  // Finish waits on it
  bool stopping_ = false;
  bool woken_ = false;    // a statement was queued since the thread last looked
  bool drained_ = false;  // the thread found nothing to send, and nothing queued since
  // When the thread, after a failure, tries again (Finish does not wait for
  // a try it would not see).
  std::chrono::steady_clock::time_point retry_at_{};
  std::string failure_;
  std::thread thread_;
};

}  // namespace qw
