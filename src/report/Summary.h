// The summary of a class's records: per learner and for the whole class,
// per operation, the problems and their outcomes by try, the median time per
// problem, the problems most often missed and the column patterns, the
// facts with their first tries (Facts.h), and the median time per problem on
// every date recorded; per learner also the facts fluent on each date.
//
// Everything is kept in bounded structures, whatever the number of lines:
// counts, a histogram per operation for the medians and a small one per
// date, a counter of missed problems with a fixed capacity, one example per
// pattern, a fixed table of facts, and at most kMostDates dates (the latest).
// What a learner's summary holds does not depend on the order in which the
// files are read (the counter of missed problems is exact until its
// capacity is reached; see MissCounter; the dates until there are more).
//
// ReportCommand fills a SummaryBuilder from ReadRecords and hands the Summary
// to the renderers (ReportFormats.h).
#pragma once

#include <array>
#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "report/Facts.h"
#include "report/Patterns.h"
#include "report/RecordReader.h"

namespace qw {

inline constexpr int kOperationCount = 4;

inline constexpr std::array<RecordOperation, kOperationCount> kOperations = {
    RecordOperation::kAddition, RecordOperation::kSubtraction, RecordOperation::kMultiplication,
    RecordOperation::kDivision};

// Problems by the try that ended them.
struct Outcomes {
  std::uint64_t first = 0;
  std::uint64_t second = 0;
  std::uint64_t third = 0;
  std::uint64_t wrong = 0;  // still wrong after the third try
  std::uint64_t done() const { return first + second + third + wrong; }
};

// Times of problems in milliseconds, for their median to two significant
// digits: below 100 ms by the millisecond, then by tens, hundreds and
// thousands of milliseconds up to 1,000,000 ms (about 17 minutes); longer
// times share one last bucket. 461 counts, whatever the number of times.
class TimeHistogram {
 public:
  static constexpr int kBuckets = 461;
  void Add(double ms);
  std::uint64_t count() const { return count_; }
  // The median (the middle time, or the lower of the two middle ones) as
  // the lowest time of its bucket: exact to two significant digits. None
  // when no time was added.
  std::optional<double> MedianMs() const;

  // The bucket of a time and the lowest time of a bucket.
  static int BucketOf(double ms);
  static double LowestMs(int bucket);

 private:
  std::vector<std::uint32_t> counts_;  // made at the first time added
  std::uint64_t count_ = 0;
};

// A time as the tables show it: to two significant digits, rounded down
// (TimeHistogram's buckets), so that a plot's point, its label and the
// table agree.
double RoundedMs(double ms);

// Times of one day's problems, for a plot: 40 buckets, ten to a factor of
// ten, from 100 ms to 1,000 s (shorter and longer ones in the first and
// last), so the median is within 26 % of the true one, and much closer when
// the day's times spread over several buckets; never outside the day's
// shortest and longest time (a day of one time has that time).
class DayTimes {
 public:
  static constexpr int kBuckets = 40;
  void Add(double ms);
  std::uint64_t count() const { return count_; }
  // The median, placed within its bucket by its rank there.
  std::optional<double> MedianMs() const;

 private:
  std::array<std::uint32_t, kBuckets> counts_{};
  std::uint64_t count_ = 0;
  double least_ms_ = 0;
  double most_ms_ = 0;
};

// One fact's first tries on one date, for its fluency that day, in two
// bytes: the fact (9 bits) and how many more of its first tries were right
// in time than not (7 bits, -64 to 63, held at either end). The fact is
// fluent that day when that is 0 or more: right in time at least half the
// times.
class DayFact {
 public:
  explicit DayFact(int fact) : bits_(static_cast<std::uint16_t>(fact << 7 | kZero)) {}
  int fact() const { return bits_ >> 7; }
  bool fluent() const { return (bits_ & 0x7F) >= kZero; }
  void Add(bool right_in_time) {
    const int lead = (bits_ & 0x7F) + (right_in_time ? 1 : -1);
    if (lead < 0 || lead > 0x7F) return;
    bits_ = static_cast<std::uint16_t>((bits_ & ~0x7Fu) | static_cast<unsigned>(lead));
  }

 private:
  static constexpr int kZero = 64;
  std::uint16_t bits_;
};
static_assert(kFactCount <= 512, "a fact's number takes 9 bits");

// The dates a summary keeps (per learner, and for the class): about four
// school years. Past them the earliest go, and lines of a date before the
// latest gone are not counted by date.
inline constexpr std::size_t kMostDates = 1000;

// A problem of one operation: a and b (whole numbers below 2^28).
struct ProblemKey {
  RecordOperation operation = RecordOperation::kAddition;
  std::uint32_t a = 0;
  std::uint32_t b = 0;
  bool operator==(const ProblemKey& other) const {
    return operation == other.operation && a == other.a && b == other.b;
  }
};

// Counts of missed problems, holding at most `capacity` problems: exact
// while no more distinct problems were missed than that; past it, the
// problems missed least often make room (the Misra-Gries summary), so every
// problem missed more than a 1/capacity share of all misses is kept, its
// count short by at most that share.
class MissCounter {
 public:
  explicit MissCounter(std::size_t capacity) : capacity_(capacity) {}
  void Add(const ProblemKey& key);
  bool exact() const { return exact_; }
  // The `most` problems with the highest counts, the highest first (ties:
  // the smaller a, then the smaller b).
  std::vector<std::pair<ProblemKey, std::uint64_t>> Top(std::size_t most) const;

 private:
  struct Hash {
    std::size_t operator()(const ProblemKey& k) const {
      return (static_cast<std::size_t>(k.operation) * 0x9E3779B97F4A7C15ull) ^ (std::size_t{k.a} << 28) ^ k.b;
    }
  };
  std::size_t capacity_;
  bool exact_ = true;
  std::unordered_map<ProblemKey, std::uint64_t, Hash> counts_;
};

// A column pattern: how often it was seen, and one example (the latest by
// the time of its line; for the class, with the learner's name).
struct PatternTally {
  std::uint64_t count = 0;
  std::string example;
  std::string example_time;
};

struct OperationSummary {
  explicit OperationSummary(std::size_t miss_capacity) : missed(miss_capacity) {}
  std::uint64_t tries = 0;
  Outcomes outcomes;
  TimeHistogram times;
  MissCounter missed;  // problems whose first try was wrong
  std::array<PatternTally, kColumnPatternCount> patterns;
};

// One learner, or the whole class.
struct LearnerSummary {
  explicit LearnerSummary(std::string learner_name, std::size_t miss_capacity);
  std::string name;
  std::array<OperationSummary, kOperationCount> operations;
  std::uint64_t runs = 0;  // "run" lines: runs that came to an end
  std::string first_time;  // the earliest and latest time on its lines
  std::string last_time;
  // Per date (days since 1970-01-01) and operation.
  std::map<std::pair<std::int32_t, RecordOperation>, DayTimes> days;
  // The facts (by FactIndex), made at the first fact met.
  std::unique_ptr<std::array<FactTally, kFactCount>> facts;
  // Per date, the facts met, by fact (a learner's only).
  std::map<std::int32_t, std::vector<DayFact>> fact_days;
  // Dates before this one were let go (kMostDates).
  std::int32_t dates_from = INT32_MIN;

  const OperationSummary& of(RecordOperation operation) const { return operations[static_cast<int>(operation)]; }
  OperationSummary& of(RecordOperation operation) { return operations[static_cast<int>(operation)]; }
  Outcomes total() const;
};

struct Summary {
  std::vector<std::unique_ptr<LearnerSummary>> learners;  // by name
  std::unique_ptr<LearnerSummary> whole_class;
  std::uint64_t files = 0;
  std::uint64_t lines = 0;  // record lines read
  double fluent_seconds = kDefaultFluentSeconds;
};

// How many missed problems a learner's counter holds, and the class's.
inline constexpr std::size_t kLearnerMissCapacity = 256;
inline constexpr std::size_t kClassMissCapacity = 4096;

class SummaryBuilder {
 public:
  // A fact is fluent when it comes right within `fluent_seconds` (Facts.h).
  explicit SummaryBuilder(double fluent_seconds = kDefaultFluentSeconds);
  void Add(const RecordLine& line);
  // After the last line of a file: a problem it left unfinished is dropped.
  void EndFile();
  Summary Finish();

 private:
  LearnerSummary& LearnerFor(const std::string& name);
  // The facts a first try worked, with its time, for its learner (the
  // class's are summed from its learners' at the end).
  struct TryFacts {
    FactScore scores[kMostFactsPerTry];
    int count = 0;
    int time_bucket = -1;  // FactTimes's, -1 when the line gives no time
    bool in_time = false;  // within the fluency threshold
  };
  void AddTry(LearnerSummary& learner, const RecordLine& line, std::optional<double> problem_ms,
              std::optional<std::int32_t> day);
  void AddFacts(LearnerSummary& learner, const TryFacts& facts, std::optional<std::int32_t> day);

  // The tries of the problem a run is on, for the time of the whole problem.
  struct Pending {
    double set = 0;
    double problem = 0;
    int try_number = 0;
    double ms = 0;
    bool has_ms = false;
  };

  std::map<std::string, std::unique_ptr<LearnerSummary>> learners_;
  LearnerSummary* last_ = nullptr;
  std::unique_ptr<LearnerSummary> class_;
  std::unordered_map<std::string, Pending> pending_;  // by learner and run
  std::uint64_t files_ = 0;
  std::uint64_t lines_ = 0;
  double fluent_ms_;
  // The date a learner's last first try was on, and its facts: the next
  // mostly falls on it too.
  struct DayAt {
    const LearnerSummary* learner = nullptr;
    std::int32_t day = 0;
    std::vector<DayFact>* facts = nullptr;
  } day_at_;
};

// A learner's problems most often missed, over all operations.
std::vector<std::pair<ProblemKey, std::uint64_t>> MostMissed(const LearnerSummary& learner, std::size_t most);

// A pattern over all operations: the counts added, the latest example.
PatternTally PatternOverall(const LearnerSummary& learner, ColumnPattern pattern);

// A fact's counts, when it was met.
const FactTally* TallyOf(const LearnerSummary& learner, int fact);

// An operation's facts met, and how many of them are fluent.
struct FactsMet {
  std::uint64_t met = 0;
  std::uint64_t fluent = 0;
};
FactsMet FactsMetOf(const LearnerSummary& learner, RecordOperation operation);

// The facts met and fluent on each date, oldest first.
struct DayFluency {
  std::int32_t day = 0;
  FactsMet facts;
};
std::vector<DayFluency> FluencyByDate(const LearnerSummary& learner);

// A share as a whole percent, rounded half up: 3 of 8 is 38.
int Percent(std::uint64_t part, std::uint64_t whole);

// Days since 1970-01-01 of "YYYY-MM-DD", and back.
std::optional<std::int32_t> DaysOfDate(std::string_view date);
std::string DateOfDays(std::int32_t days);

}  // namespace qw
