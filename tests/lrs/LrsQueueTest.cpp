// The queue of statements on disk: what is appended comes back in order and
// in batches, the mark of what is sent survives the queue being emptied or
// replaced, one sender at a time, and appenders and senders killed at any
// moment lose no statement.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "lrs/LrsQueue.h"
#include "support/Files.h"
#include "support/Harness.h"

namespace qw {
namespace {

namespace fs = std::filesystem;

QueueFiles FilesIn(const test::TempDir& dir) { return QueueBeside((dir.path() / "ann.jsonl").string()); }

std::unique_ptr<LrsQueue> OpenQueue(const QueueFiles& files) {
  std::string error;
  auto queue = LrsQueue::Open(files, error);
  EXPECT_TRUE(queue) << error;
  return queue;
}

std::vector<std::string> Texts(const std::vector<QueuedStatement>& batch) {
  std::vector<std::string> texts;
  for (const QueuedStatement& s : batch) texts.push_back(s.text);
  return texts;
}

TEST(LrsQueue, ItsFilesLieBesideTheRecordOrInTheStateFolder) {
  EXPECT_EQ(QueueBeside("class/ann.jsonl").queue, "class/ann.jsonl.lrs-queue");
  EXPECT_EQ(QueueBeside("class/ann.jsonl").sent, "class/ann.jsonl.lrs-sent");
  EXPECT_EQ(QueueBeside("class/ann.jsonl").rejects, "class/ann.jsonl.lrs-rejects");
  struct Case {
    const char* state;  // XDG_STATE_HOME, nullptr: unset
    const char* home;
    const char* queue;  // nullptr: none to be had
  };
  const Case cases[] = {
      {"/x/state", "/home/ann", "/x/state/qwizard/lrs-queue"},
      {nullptr, "/home/ann", "/home/ann/.local/state/qwizard/lrs-queue"},
      // A relative XDG_STATE_HOME is to be ignored, as the specification says.
      {"state", "/home/ann", "/home/ann/.local/state/qwizard/lrs-queue"},
  };
  const std::string old_state = std::getenv("XDG_STATE_HOME") ? std::getenv("XDG_STATE_HOME") : "";
  const std::string old_home = std::getenv("HOME") ? std::getenv("HOME") : "";
  for (const Case& c : cases) {
    if (c.state)
      setenv("XDG_STATE_HOME", c.state, 1);
    else
      unsetenv("XDG_STATE_HOME");
    setenv("HOME", c.home, 1);
    QueueFiles files;
    std::string error;
    ASSERT_TRUE(QueueInStateFolder(files, error)) << error;
    EXPECT_EQ(files.queue, c.queue);
  }
  if (old_state.empty())
    unsetenv("XDG_STATE_HOME");
  else
    setenv("XDG_STATE_HOME", old_state.c_str(), 1);
  setenv("HOME", old_home.c_str(), 1);
}

TEST(LrsQueue, TheStateFolderIsMadeForThisUserOnly) {
  test::TempDir dir;
  const fs::path folder = dir.path() / "state" / "qwizard";
  const QueueFiles files{(folder / "lrs-queue").string(), (folder / "lrs-sent").string(),
                         (folder / "lrs-rejects").string()};
  ASSERT_TRUE(OpenQueue(files));
  struct stat st {};
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);
  ASSERT_EQ(stat(files.queue.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);
}

TEST(LrsQueue, RefusesWhatIsNotARegularFile) {
  test::TempDir dir;
  fs::create_directory(dir.path() / "folder.lrs-queue");
  std::string error;
  EXPECT_FALSE(LrsQueue::Open(QueueBeside((dir.path() / "folder").string()), error));
  EXPECT_NE(error.find("it is a directory"), std::string::npos) << error;
}

TEST(LrsQueue, StatementsComeBackInOrderInBatchesAndTheSentOnesNoMore) {
  test::TempDir dir;
  auto queue = OpenQueue(FilesIn(dir));
  for (const char* s : {"{\"n\":1}", "{\"n\":2}", "{\"n\":3}", "{\"n\":4}", "{\"n\":5}"}) ASSERT_TRUE(queue->Append(s));
  EXPECT_TRUE(queue->Pending(10, 1000).empty()) << "only the sender reads";
  ASSERT_TRUE(queue->TryBecomeSender());
  EXPECT_EQ(queue->CountUnsent(), 5u);

  // At most 2 statements; at most 15 bytes (two of 7), unless the first
  // alone is longer.
  auto batch = queue->Pending(2, 1000);
  EXPECT_EQ(Texts(batch), (std::vector<std::string>{"{\"n\":1}", "{\"n\":2}"}));
  EXPECT_EQ(batch[1].end, 16u);
  EXPECT_EQ(Texts(queue->Pending(10, 15)), (std::vector<std::string>{"{\"n\":1}", "{\"n\":2}"}));
  EXPECT_EQ(Texts(queue->Pending(10, 3)), (std::vector<std::string>{"{\"n\":1}"}));

  queue->SentTo(batch[1].end);
  EXPECT_EQ(queue->CountUnsent(), 3u);
  batch = queue->Pending(10, 1000);
  EXPECT_EQ(Texts(batch), (std::vector<std::string>{"{\"n\":3}", "{\"n\":4}", "{\"n\":5}"}));

  // All sent: the queue is emptied, and what comes next is sent from its start.
  queue->SentTo(batch.back().end);
  EXPECT_EQ(fs::file_size(FilesIn(dir).queue), 0u);
  EXPECT_TRUE(queue->Pending(10, 1000).empty());
  ASSERT_TRUE(queue->Append("{\"n\":6}"));
  EXPECT_EQ(Texts(queue->Pending(10, 1000)), (std::vector<std::string>{"{\"n\":6}"}));
}

TEST(LrsQueue, TornAndBlankLinesAndOnesTooLong) {
  test::TempDir dir;
  const QueueFiles files = FilesIn(dir);
  // An earlier run killed in the middle of a line, blank lines, a line too
  // long to send.
  const std::string too_long(kMaxStatementBytes + 10, 'x');
  { std::ofstream(files.queue) << "\n\n{\"n\":1}\n{\"n\":2,\"to"; }
  auto queue = OpenQueue(files);
  ASSERT_TRUE(queue->TryBecomeSender());
  // The torn line is not handed on until it ends: it might be being written.
  EXPECT_EQ(Texts(queue->Pending(10, 1000)), (std::vector<std::string>{"{\"n\":1}"}));
  ASSERT_TRUE(queue->Append("{\"n\":3}"));
  ASSERT_TRUE(queue->Append(too_long));
  ASSERT_TRUE(queue->Append("{\"n\":4}"));
  // The torn line stays a line of its own, and the next is whole.
  auto batch = queue->Pending(10, 1000);
  EXPECT_EQ(Texts(batch), (std::vector<std::string>{"{\"n\":1}", "{\"n\":2,\"to", "{\"n\":3}"}));
  queue->SentTo(batch.back().end);
  batch = queue->Pending(10, 1000);
  ASSERT_EQ(batch.size(), 1u);
  EXPECT_TRUE(batch[0].too_long);
  EXPECT_TRUE(batch[0].text.empty());
  queue->SentTo(batch[0].end);
  EXPECT_EQ(Texts(queue->Pending(10, 1000)), (std::vector<std::string>{"{\"n\":4}"}));
}

// The mark says how far this queue file was sent; for another file in its
// place, or one cut short, the sending starts again from the start (the
// store takes again what it has as the same statements).
TEST(LrsQueue, AMarkThatDoesNotFitTheQueueStartsItAgain) {
  struct Case {
    const char* name;
    void (*change)(const QueueFiles& files);
  };
  const Case cases[] = {
      {"replaced",
       [](const QueueFiles& files) {
         fs::rename(files.queue, files.queue + ".old");
         std::ofstream(files.queue) << "{\"n\":1}\n{\"n\":2}\n{\"n\":3}\n";
       }},
      {"cut short", [](const QueueFiles& files) { fs::resize_file(files.queue, 8); }},
      {"mark within a line",
       [](const QueueFiles& files) {
         std::fstream mark(files.sent, std::ios::in | std::ios::out);
         mark << "00000000000000000010";
       }},
      {"mark unreadable", [](const QueueFiles& files) { std::ofstream(files.sent) << "garbage"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const QueueFiles files = FilesIn(dir);
    {
      auto queue = OpenQueue(files);
      for (const char* s : {"{\"n\":1}", "{\"n\":2}", "{\"n\":3}"}) ASSERT_TRUE(queue->Append(s));
      ASSERT_TRUE(queue->TryBecomeSender());
      queue->SentTo(queue->Pending(2, 1000).back().end);
    }
    c.change(files);
    auto queue = OpenQueue(files);
    ASSERT_TRUE(queue->TryBecomeSender());
    EXPECT_EQ(Texts(queue->Pending(1, 1000)), (std::vector<std::string>{"{\"n\":1}"}));
  }
}

TEST(LrsQueue, OneSenderAtATimeAndTheNextGoesOnFromItsMark) {
  test::TempDir dir;
  auto first = OpenQueue(FilesIn(dir));
  auto second = OpenQueue(FilesIn(dir));
  for (const char* s : {"{\"n\":1}", "{\"n\":2}"}) ASSERT_TRUE(second->Append(s));
  ASSERT_TRUE(first->TryBecomeSender());
  EXPECT_FALSE(second->TryBecomeSender());
  EXPECT_TRUE(second->Pending(10, 1000).empty());
  first->SentTo(first->Pending(1, 1000).back().end);
  first.reset();
  ASSERT_TRUE(second->TryBecomeSender());
  EXPECT_EQ(Texts(second->Pending(10, 1000)), (std::vector<std::string>{"{\"n\":2}"}));
}

TEST(LrsQueue, RefusedStatementsAreSetAsideOneALine) {
  test::TempDir dir;
  const QueueFiles files = FilesIn(dir);
  auto queue = OpenQueue(files);
  ASSERT_TRUE(queue->SetAside("{\"id\":\"x\"}", 400, "Statement is invalid"));
  ASSERT_TRUE(queue->SetAside("not json, torn", 400, "Unexpected token"));
  EXPECT_EQ(test::ReadWholeFile(files.rejects),
            "{\"status\":400,\"reason\":\"Statement is invalid\",\"statement\":\"{\\\"id\\\":\\\"x\\\"}\"}\n"
            "{\"status\":400,\"reason\":\"Unexpected token\",\"statement\":\"not json, torn\"}\n");
}

// Appenders and senders, each in a process of its own, killed at random
// moments over and over: every statement that an appender was told was
// queued is sent, whole, at least once. (A sender killed between sending
// and moving the mark sends some again: the store keeps one of each id.)
TEST(LrsQueue, KilledAppendersAndSendersLoseNothing) {
  test::TempDir dir;
  const QueueFiles files = FilesIn(dir);
  const fs::path appended = dir.path() / "appended.txt";
  const fs::path sent = dir.path() / "sent.txt";
  std::mt19937 random(20261221);
  const auto child = [](const std::function<void()>& body) {
    const pid_t pid = fork();
    if (pid == 0) {
      body();
      _exit(0);
    }
    return pid;
  };
  const auto send_all = [&](LrsQueue& queue) {
    std::ofstream log(sent, std::ios::app);
    for (auto batch = queue.Pending(7, 1 << 20); !batch.empty(); batch = queue.Pending(7, 1 << 20)) {
      for (const QueuedStatement& s : batch) log << s.text << '\n';
      log.flush();
      queue.SentTo(batch.back().end);
    }
  };
  for (int round = 0; round < 40; ++round) {
    const pid_t appender = child([&] {
      std::string error;
      auto queue = LrsQueue::Open(files, error);
      std::ofstream log(appended, std::ios::app);
      for (int n = 0;; ++n) {
        const std::string statement = "{\"round\":" + std::to_string(round) + ",\"n\":" + std::to_string(n) +
                                      ",\"pad\":\"" + std::string(static_cast<std::size_t>(n % 300), 'p') + "\"}";
        if (queue->Append(statement)) log << statement << '\n' << std::flush;
        std::this_thread::sleep_for(std::chrono::microseconds(50));
      }
    });
    const pid_t sender = child([&] {
      std::string error;
      auto queue = LrsQueue::Open(files, error);
      while (!queue->TryBecomeSender()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      for (;;) {
        send_all(*queue);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(500, 15000)(random)));
    kill(appender, SIGKILL);
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 5000)(random)));
    kill(sender, SIGKILL);
    waitpid(appender, nullptr, 0);
    waitpid(sender, nullptr, 0);
  }
  auto queue = OpenQueue(files);
  ASSERT_TRUE(queue->TryBecomeSender());
  send_all(*queue);

  std::set<std::string> sent_lines;
  std::istringstream sent_text(test::ReadWholeFile(sent));
  for (std::string line; std::getline(sent_text, line);) sent_lines.insert(line);
  std::istringstream appended_text(test::ReadWholeFile(appended));
  int checked = 0;
  for (std::string line; std::getline(appended_text, line); ++checked) {
    // The appender's own log may end in a line it was killed writing.
    if (line.empty() || line.back() != '}') continue;
    ASSERT_TRUE(sent_lines.count(line)) << "never sent: " << line;
  }
  EXPECT_GT(checked, 100);
}

}  // namespace
}  // namespace qw
