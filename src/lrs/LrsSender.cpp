/*
 * Moves queued statements to the store and decides, from each answer, whether the queue's mark may
 * advance. LrsSender takes a batch from the queue, posts it and halves it when a statement is at
 * fault; it has no locking of its own. BackgroundSender runs one on a thread, with Backoff spacing
 * the tries after a failure. Its mutex guards the flags, the retry time and the failure text that
 * Append, Loop and Finish share, and is let go while a batch is sent, so Append does not wait for
 * the network.
 */
#include "lrs/LrsSender.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <random>
#include <utility>

namespace qw {
namespace {

// Whether an answer says the request is at fault (the credentials, the
// address, the store's load) rather than one of its statements.
bool RequestAtFault(long status) {
  switch (status) {
    case 401:
    case 403:
    case 404:
    case 405:
    case 407:
    case 408:
    case 429: return true;
    // Status 0 (no answer) and 3xx fall under 400 and count as the request's fault; other 4xx,
    // such as 400 or 413, blame a statement.
    default: return status < 400 || status >= 500;
  }
}

std::string Printable(const std::string& text, std::size_t most) {
  std::string out;
  for (const char c : text) {
    if (out.size() >= most) {
      out += "...";
      break;
    }
    const auto u = static_cast<unsigned char>(c);
    out += u < 0x20 || u == 0x7f ? ' ' : c;
  }
  return out;
}

std::string Describe(const HttpReply& reply) {
  if (reply.status == 0) return "cannot be reached (" + reply.error + ")";
  std::string text = "answers " + std::to_string(reply.status);
  if (reply.status == 401 || reply.status == 403) text += ": it refuses the credentials";
  const std::string reason = ReplyReason(reply);
  if (!reason.empty()) text += " (" + reason + ")";
  return text;
}

}  // namespace

std::string ReplyReason(const HttpReply& reply) {
  constexpr std::size_t kMost = 200;
  const auto json = nlohmann::json::parse(reply.body, nullptr, false);
  if (json.is_object() && json.contains("message") && json["message"].is_string())
    return Printable(json["message"].get<std::string>(), kMost);
  return Printable(reply.body, kMost);
}

Backoff::Backoff(std::chrono::milliseconds first, std::chrono::milliseconds most, std::function<double()> fraction)
    : first_(first), most_(most), fraction_(std::move(fraction)) {
  if (!fraction_) {
    fraction_ = [engine = std::minstd_rand(std::random_device{}())]() mutable {
      return std::uniform_real_distribution<double>(0, 1)(engine);
    };
  }
}

// With the defaults, the fourth failure in a row gives 1 s doubled three times, 8 s, drawn between
// 4 and 8 s. The seventh would give 64 s and is cut to 60. Doubling stops at `most_`, so many
// failures cannot overflow it.
std::chrono::milliseconds Backoff::Next() {
  auto wait = first_;
  for (int i = 0; i < failures_ && wait < most_; ++i) wait *= 2;
  wait = std::min(wait, most_);
  if (failures_ < 62) ++failures_;
  const double share = 0.5 + 0.5 * std::clamp(fraction_(), 0.0, 1.0);
  return std::chrono::milliseconds(static_cast<std::int64_t>(static_cast<double>(wait.count()) * share));
}

LrsSender::LrsSender(LrsQueue& queue, LrsTransport& transport, BatchLimits limits)
    : queue_(queue), transport_(transport), limits_(limits) {}

void LrsSender::Refuse(const QueuedStatement& statement, long status, const std::string& reason) {
  queue_.SetAside(statement.text, status, reason);
  // Only the first refusal's status and reason are kept; later ones are just counted.
  if (refusals_.count++ == 0) {
    refusals_.first_status = status;
    refusals_.first_reason = reason;
  }
}

// The range must not be empty. Say the third of four is bad: [0,4) is refused, [0,2) goes through
// and moves the mark, [2,4) is refused, [2,3) is set aside alone and [3,4) is sent.
bool LrsSender::SendRange(const std::vector<QueuedStatement>& batch, std::size_t first, std::size_t last) {
  std::string body = "[";
  for (std::size_t i = first; i < last; ++i) {
    if (i > first) body += ',';
    body += batch[i].text;
  }
  body += ']';
  const HttpReply reply = transport_.PostStatements(body);
  const std::size_t count = last - first;
  if (reply.status >= 200 && reply.status < 300) {
    sent_ += count;
  } else if (RequestAtFault(reply.status)) {
    failure_ = Describe(reply);
    return false;
  } else if (count > 1) {
    const std::size_t middle = first + count / 2;
    // The first half must be settled before the second is tried, as the mark can only say that
    // everything before it is done. A failure in the second half leaves the first half's progress
    // in place.
    return SendRange(batch, first, middle) && SendRange(batch, middle, last);
  } else if (reply.status == 409) {
    ++sent_;  // the store has it, under this id
  } else {
    Refuse(batch[first], reply.status, ReplyReason(reply));
  }
  queue_.SentTo(batch[last - 1].end);
  return true;
}

SendResult LrsSender::SendBatch() {
  const std::vector<QueuedStatement> batch = queue_.Pending(limits_.statements, limits_.bytes);
  if (batch.empty()) return SendResult::kNothingToSend;
  if (batch.front().too_long) {
    Refuse(batch.front(), 0, "longer than " + std::to_string(kMaxStatementBytes >> 20) + " MiB: not sent");
    queue_.SentTo(batch.front().end);
    return SendResult::kSent;
  }
  return SendRange(batch, 0, batch.size()) ? SendResult::kSent : SendResult::kFailed;
}

BackgroundSender::BackgroundSender(std::unique_ptr<LrsQueue> queue, std::unique_ptr<LrsTransport> transport,
                                   Backoff backoff, BatchLimits limits)
    : queue_(std::move(queue)),
      transport_(std::move(transport)),
      sender_(*queue_, *transport_, limits),
      backoff_(std::move(backoff)) {
  // Started last, once the members that Loop uses have been built.
  thread_ = std::thread([this] { Loop(); });
}

BackgroundSender::~BackgroundSender() { Finish(std::chrono::milliseconds(0)); }

bool BackgroundSender::Append(const std::string& statement) {
  const bool queued = queue_->Append(statement);
  {
    // The flags are set after the statement is in the queue, so a thread that they wake finds it
    // there.
    const std::lock_guard<std::mutex> lock(mutex_);
    woken_ = true;
    drained_ = false;
  }
  wake_.notify_one();
  return queued;
}

void BackgroundSender::Loop() {
  // Lines queued by other runs are looked for this often.
  constexpr auto kLookAgain = std::chrono::seconds(1);
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    woken_ = false;
    lock.unlock();
    const bool sending = queue_->TryBecomeSender();
    const SendResult result = sending ? sender_.SendBatch() : SendResult::kFailed;
    lock.lock();
    if (stopping_) break;
    if (result == SendResult::kSent) {
      backoff_.Reset();
      continue;
    }
    if (result == SendResult::kNothingToSend) {
      backoff_.Reset();
      failure_.clear();
      // A statement queued while the batch was being looked for sets `woken_`; the queue is then
      // not called drained, and the wait below ends at once.
      if (!woken_) {
        drained_ = true;
        idle_.notify_all();
      }
      wake_.wait_for(lock, kLookAgain, [this] { return stopping_ || woken_; });
      continue;
    }
    if (!sending) {
      failure_ = "another qwizard is sending them";
      wake_.wait_for(lock, kLookAgain, [this] { return stopping_; });
      continue;
    }
    failure_ = "the Learning Record Store " + sender_.failure();
    retry_at_ = std::chrono::steady_clock::now() + backoff_.Next();
    idle_.notify_all();
    // New statements do not cut this wait short, or each line of the drill would bring another try
    // at a failing store.
    wake_.wait_until(lock, retry_at_, [this] { return stopping_; });
    retry_at_ = {};
  }
}

BackgroundSender::Left BackgroundSender::Finish(std::chrono::milliseconds most) {
  Left left;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!thread_.joinable()) return left;
    const auto deadline = std::chrono::steady_clock::now() + most;
    // A retry due after the deadline ends the wait early: with 5 s allowed and the next try 20 s
    // away, waiting would gain nothing.
    idle_.wait_until(lock, deadline, [&] { return drained_ || retry_at_ > deadline; });
    stopping_ = true;
    // Copied before the request is cancelled, so the cancelling is not reported as the reason.
    left.failure = failure_;
  }
  wake_.notify_all();
  transport_->Cancel();
  thread_.join();
  // The thread has ended, so the queue and the sender can be used here without the lock.
  left.unsent = queue_->CountUnsent();
  queue_->StopSending();
  left.refusals = sender_.refusals();
  if (left.unsent > 0 && left.failure.empty()) left.failure = "the time to send them ran out";
  return left;
}

}  // namespace qw
