// Sending the queue, with a transport of the test's own in place of HTTP:
// what each answer of the store does to the queue (sent, set aside, tried
// again), the halving that finds the one statement a store refuses, the
// backoff, and the sender on its thread at the run's end.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "lrs/Answers.h"
#include "lrs/LrsQueue.h"
#include "lrs/LrsSender.h"
#include "support/Files.h"
#include "support/Harness.h"

namespace qw {
namespace {

using test::Answer;

using namespace std::chrono_literals;

// Answers each POST with `answer` (given the statements' numbers), and keeps
// the numbers each request carried.
class FakeStore final : public LrsTransport {
 public:
  std::function<HttpReply(const std::vector<int>&)> answer = [](const std::vector<int>&) { return Answer(200); };
  std::vector<std::vector<int>> requests;

  HttpReply PostStatements(const std::string& body) override {
    std::vector<int> numbers;
    for (const auto& s : nlohmann::json::parse(body)) numbers.push_back(s["n"].get<int>());
    requests.push_back(numbers);
    return answer(numbers);
  }
  HttpReply GetStatements(const std::string&) override { return {}; }
  void Cancel() override {}
};

std::string Statement(int n) { return "{\"n\":" + std::to_string(n) + "}"; }

struct Queued {
  explicit Queued(int count) {
    std::string error;
    queue = LrsQueue::Open(files, error);
    EXPECT_TRUE(queue) << error;
    for (int n = 1; n <= count; ++n) queue->Append(Statement(n));
    EXPECT_TRUE(queue->TryBecomeSender());
  }
  test::TempDir dir;
  QueueFiles files = QueueBeside((dir.path() / "ann.jsonl").string());
  std::unique_ptr<LrsQueue> queue;
};

bool Carries(const std::vector<int>& numbers, int n) {
  return std::find(numbers.begin(), numbers.end(), n) != numbers.end();
}

TEST(LrsSender, WhatEachAnswerDoesToTheQueue) {
  struct Case {
    const char* name;
    std::function<HttpReply(const std::vector<int>&)> answer;
    SendResult result;
    std::uint64_t unsent;
    std::uint64_t refused;
    std::vector<std::vector<int>> requests;
    const char* failure;  // a part of it, when the batch failed
  };
  const auto refusing = [](int bad, long status) {
    return [bad, status](const std::vector<int>& n) { return Answer(Carries(n, bad) ? status : 200); };
  };
  const std::vector<int> all = {1, 2, 3, 4, 5};
  const Case cases[] = {
      {"taken", refusing(0, 400), SendResult::kSent, 0, 0, {all}, nullptr},
      {"204", [](const std::vector<int>&) { return Answer(204); }, SendResult::kSent, 0, 0, {all}, nullptr},
      // The request, not a statement: nothing moves, nothing is set aside.
      {"no answer",
       [](const std::vector<int>&) {
         return HttpReply{0, "", "Connection refused"};
       },
       SendResult::kFailed,
       5,
       0,
       {all},
       "cannot be reached (Connection refused)"},
      {"500", refusing(1, 500), SendResult::kFailed, 5, 0, {all}, "answers 500"},
      {"503", refusing(1, 503), SendResult::kFailed, 5, 0, {all}, "answers 503"},
      {"401", refusing(1, 401), SendResult::kFailed, 5, 0, {all}, "refuses the credentials"},
      {"403", refusing(1, 403), SendResult::kFailed, 5, 0, {all}, "refuses the credentials"},
      {"404: a wrong address", refusing(1, 404), SendResult::kFailed, 5, 0, {all}, "answers 404"},
      {"429", refusing(1, 429), SendResult::kFailed, 5, 0, {all}, "answers 429"},
      {"a redirection", refusing(1, 302), SendResult::kFailed, 5, 0, {all}, "answers 302"},
      // A statement at fault: halved down to it, it alone set aside.
      {"400 for the third", refusing(3, 400), SendResult::kSent, 0, 1, {all, {1, 2}, {3, 4, 5}, {3}, {4, 5}}, nullptr},
      {"422 for the fifth",
       refusing(5, 422),
       SendResult::kSent,
       0,
       1,
       {all, {1, 2}, {3, 4, 5}, {3}, {4, 5}, {4}, {5}},
       nullptr},
      // 409 alone: the store holds that id already.
      {"409 for the second", refusing(2, 409), SendResult::kSent, 0, 0, {all, {1, 2}, {1}, {2}, {3, 4, 5}}, nullptr},
      // A batch too large is halved until it fits.
      {"413 for more than two",
       [](const std::vector<int>& n) { return Answer(n.size() > 2 ? 413 : 200); },
       SendResult::kSent,
       0,
       0,
       {all, {1, 2}, {3, 4, 5}, {3}, {4, 5}},
       nullptr},
      // The first half went: the mark moves past it, the rest is tried again.
      {"500 after a halving",
       [](const std::vector<int>& n) {
         return Answer(Carries(n, 1) ? 400 : Carries(n, 4) ? 500 : 200);
       },
       SendResult::kFailed,
       3,
       1,
       {all, {1, 2}, {1}, {2}, {3, 4, 5}},
       "answers 500"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Queued queued(5);
    FakeStore store;
    store.answer = c.answer;
    LrsSender sender(*queued.queue, store);
    EXPECT_EQ(sender.SendBatch(), c.result);
    EXPECT_EQ(queued.queue->CountUnsent(), c.unsent);
    EXPECT_EQ(sender.refusals().count, c.refused);
    EXPECT_EQ(store.requests, c.requests);
    if (c.failure) {
      EXPECT_NE(sender.failure().find(c.failure), std::string::npos) << sender.failure();
    }
    // The refused are set aside, once each; the next batch goes on from the mark.
    std::string rejects = test::TryReadWholeFile(queued.files.rejects).value_or("");
    EXPECT_EQ(std::count(rejects.begin(), rejects.end(), '\n'), static_cast<long>(c.refused));
    store.answer = [](const std::vector<int>&) { return Answer(200); };
    store.requests.clear();
    if (c.unsent > 0) {
      EXPECT_EQ(sender.SendBatch(), SendResult::kSent);
    }
    EXPECT_EQ(queued.queue->CountUnsent(), 0u);
    EXPECT_EQ(sender.SendBatch(), SendResult::kNothingToSend);
  }
}

TEST(LrsSender, TheRefusedAreSetAsideWithTheStoresWords) {
  Queued queued(2);
  FakeStore store;
  store.answer = [](const std::vector<int>& n) {
    return Carries(n, 2) ? Answer(400, R"({"errorId":"e","message":"Expected a verb\nin the statement"})")
                         : Answer(200);
  };
  LrsSender sender(*queued.queue, store);
  EXPECT_EQ(sender.SendBatch(), SendResult::kSent);
  EXPECT_EQ(sender.refusals().first_status, 400);
  EXPECT_EQ(sender.refusals().first_reason, "Expected a verb in the statement");
  const auto reject = nlohmann::json::parse(test::ReadWholeFile(queued.files.rejects));
  EXPECT_EQ(reject["status"], 400);
  EXPECT_EQ(reject["statement"], Statement(2));
}

TEST(LrsSender, BatchesKeepToTheirLimits) {
  Queued queued(600);
  FakeStore store;
  LrsSender sender(*queued.queue, store, {250, 1 << 20});
  while (sender.SendBatch() == SendResult::kSent) {}
  ASSERT_EQ(store.requests.size(), 3u);
  EXPECT_EQ(store.requests[0].size(), 250u);
  EXPECT_EQ(store.requests[1].size(), 250u);
  EXPECT_EQ(store.requests[2].size(), 100u);
  EXPECT_EQ(sender.sent(), 600u);

  Queued by_bytes(10);
  FakeStore small;
  LrsSender bytes_sender(*by_bytes.queue, small, {250, 30});  // four statements of 7 bytes
  EXPECT_EQ(bytes_sender.SendBatch(), SendResult::kSent);
  EXPECT_EQ(small.requests[0], (std::vector<int>{1, 2, 3, 4}));
}

TEST(LrsSender, ReplyReasonIsShortAndPrintable) {
  struct Case {
    const char* body;
    std::string reason;
  };
  const Case cases[] = {
      {R"({"message":"No Statement found"})", "No Statement found"},
      {"Service\tUnavailable\r\n", "Service Unavailable  "},
      {R"({"error":"x"})", R"({"error":"x"})"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ReplyReason(Answer(400, c.body)), c.reason) << c.body;
  const std::string reason = ReplyReason(Answer(500, std::string(1000, 'a')));
  EXPECT_EQ(reason, std::string(200, 'a') + "...");
}

TEST(Backoff, DoublesFromASecondToAMinuteEachWaitBetweenHalfAndAll) {
  Backoff longest(1s, 60s, [] { return 1.0; });
  std::vector<long> waits;
  for (int i = 0; i < 9; ++i) waits.push_back(static_cast<long>(longest.Next().count()));
  EXPECT_EQ(waits, (std::vector<long>{1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000, 60000}));
  longest.Reset();
  EXPECT_EQ(longest.Next(), 1000ms);
  Backoff shortest(1s, 60s, [] { return 0.0; });
  EXPECT_EQ(shortest.Next(), 500ms);
  EXPECT_EQ(shortest.Next(), 1000ms);
  Backoff wild(1s, 60s, [] { return 7.0; });  // a fraction out of range is taken as 1
  EXPECT_EQ(wild.Next(), 1000ms);
}

// A store that holds every request until it is cancelled.
class HangingStore final : public LrsTransport {
 public:
  HttpReply PostStatements(const std::string&) override {
    std::unique_lock<std::mutex> lock(mutex_);
    reached_ = true;
    reached_cv_.notify_all();
    cancel_.wait(lock, [this] { return cancelled_; });
    return {0, "", "cancelled"};
  }
  HttpReply GetStatements(const std::string&) override { return {}; }
  void Cancel() override {
    const std::lock_guard<std::mutex> lock(mutex_);
    cancelled_ = true;
    cancel_.notify_all();
  }
  void WaitForARequest() {
    std::unique_lock<std::mutex> lock(mutex_);
    reached_cv_.wait(lock, [this] { return reached_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cancel_;
  std::condition_variable reached_cv_;
  bool cancelled_ = false;
  bool reached_ = false;
};

std::unique_ptr<LrsQueue> OpenQueue(const QueueFiles& files) {
  std::string error;
  auto queue = LrsQueue::Open(files, error);
  EXPECT_TRUE(queue) << error;
  return queue;
}

TEST(BackgroundSender, SendsWhatIsQueuedAndEndsWithNothingLeft) {
  test::TempDir dir;
  const QueueFiles files = QueueBeside((dir.path() / "ann.jsonl").string());
  auto store = std::make_unique<FakeStore>();
  FakeStore* seen = store.get();
  BackgroundSender sender(OpenQueue(files), std::move(store));
  for (int n = 1; n <= 30; ++n) ASSERT_TRUE(sender.Append(Statement(n)));
  const BackgroundSender::Left left = sender.Finish(60s);
  EXPECT_EQ(left.unsent, 0u);
  EXPECT_EQ(left.failure, "");
  std::vector<int> sent;
  for (const auto& request : seen->requests) sent.insert(sent.end(), request.begin(), request.end());
  std::vector<int> expected(30);
  std::iota(expected.begin(), expected.end(), 1);
  EXPECT_EQ(sent, expected);
}

// The store does not answer: the run's end does not wait for it, and what
// is queued stays for the next sender.
TEST(BackgroundSender, AtTheEndARequestUnderWayIsCancelledAndTheQueueKept) {
  test::TempDir dir;
  const QueueFiles files = QueueBeside((dir.path() / "ann.jsonl").string());
  auto store = std::make_unique<HangingStore>();
  HangingStore* hanging = store.get();
  BackgroundSender sender(OpenQueue(files), std::move(store));
  for (int n = 1; n <= 3; ++n) ASSERT_TRUE(sender.Append(Statement(n)));
  hanging->WaitForARequest();
  const BackgroundSender::Left left = sender.Finish(10ms);
  EXPECT_EQ(left.unsent, 3u);
  EXPECT_FALSE(left.failure.empty());
  auto next = OpenQueue(files);
  ASSERT_TRUE(next->TryBecomeSender()) << "the finished sender let the queue go";
  EXPECT_EQ(next->CountUnsent(), 3u);
}

TEST(BackgroundSender, WhatItCannotSendItSaysWhyAtTheEnd) {
  struct Case {
    const char* name;
    bool other_sender;
    long status;
    const char* failure;
  };
  const Case cases[] = {
      {"another sender", true, 200, "another qwizard is sending them"},
      {"a failing store", false, 500, "the Learning Record Store answers 500"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const QueueFiles files = QueueBeside((dir.path() / "ann.jsonl").string());
    auto other = OpenQueue(files);
    if (c.other_sender) {
      ASSERT_TRUE(other->TryBecomeSender());
    }
    auto store = std::make_unique<FakeStore>();
    const long status = c.status;
    store->answer = [status](const std::vector<int>&) { return Answer(status); };
    // Waits of 1 ms: the sender tries again and again within the test's time.
    BackgroundSender sender(OpenQueue(files), std::move(store), Backoff(1ms, 1ms));
    ASSERT_TRUE(sender.Append(Statement(1)));
    std::this_thread::sleep_for(50ms);
    const BackgroundSender::Left left = sender.Finish(0ms);
    EXPECT_EQ(left.unsent, 1u);
    EXPECT_NE(left.failure.find(c.failure), std::string::npos) << left.failure;
  }
}

}  // namespace
}  // namespace qw
