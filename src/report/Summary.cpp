/*
 * Gathers record lines into tallies per learner and for the whole class, in memory bounded per
 * learner, and answers the report's questions from them. Add joins the tries of a problem, then
 * passes each try to AddTry twice, for the learner and for the class, and its facts to AddFacts
 * for the learner alone. EndFile closes a file's unfinished problems, and Finish sums the facts
 * into the class and hands everything over. Times go into fixed buckets instead of lists, misses
 * into a counter of limited size, and the earliest dates are dropped when there are too many.
 */
#include "report/Summary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qw {

// --- TimeHistogram ---

int TimeHistogram::BucketOf(double ms) {
  // The negated test sends NaN to bucket 0 along with negative times.
  if (!(ms >= 0)) return 0;
  // Below 100 ms each bucket is one millisecond wide.
  if (ms < 100) return static_cast<int>(ms);
  // Decades 100, 1000, 10000 and 100000 ms: 90 buckets each, the width a
  // tenth of the decade's start.
  double start = 100;
  int first = 100;
  for (int decade = 0; decade < 4; ++decade, start *= 10, first += 90)
    if (ms < start * 10) return first + static_cast<int>((ms - start) / (start / 10));
  return kBuckets - 1;
}

// The inverse of BucketOf, giving the bucket's lower edge. Bucket 224 lies in decade 1, 34 steps
// of 100 above 1000, so it gives 4400. The two must change together.
double TimeHistogram::LowestMs(int bucket) {
  if (bucket < 100) return bucket;
  if (bucket >= kBuckets - 1) return 1e6;
  const int decade = (bucket - 100) / 90;
  const double start = 100 * std::pow(10.0, decade);
  return start + (bucket - 100 - decade * 90) * (start / 10);
}

void TimeHistogram::Add(double ms) {
  // The buckets are made at the first time added, so a histogram that is never used holds none.
  if (counts_.empty()) counts_.assign(kBuckets, 0);
  std::uint32_t& cell = counts_[static_cast<std::size_t>(BucketOf(ms))];
  // A full cell stays at its maximum, as wrapping to 0 would make its times vanish from the
  // median.
  if (cell != UINT32_MAX) ++cell;
  ++count_;
}

std::optional<double> TimeHistogram::MedianMs() const {
  if (count_ == 0) return std::nullopt;
  const std::uint64_t middle = (count_ + 1) / 2;  // the lower median's rank, from 1
  std::uint64_t seen = 0;
  // With five times the rank is 3, with four it is 2. The walk stops at the bucket where that rank
  // falls.
  for (int i = 0; i < kBuckets; ++i) {
    seen += counts_[static_cast<std::size_t>(i)];
    if (seen >= middle) return LowestMs(i);
  }
  // Reached only when full cells have stopped counting and the sum falls short of the rank.
  return LowestMs(kBuckets - 1);
}

// Rounds down to the precision of the histogram: 4437 becomes 4400 and 87.6 becomes 87.
double RoundedMs(double ms) { return TimeHistogram::LowestMs(TimeHistogram::BucketOf(ms)); }

// --- DayTimes ---

void DayTimes::Add(double ms) {
  // The first time sets both bounds, whatever they held. MedianMs needs them exact, because its
  // buckets are coarse.
  if (count_ == 0 || ms < least_ms_) least_ms_ = ms;
  if (count_ == 0 || ms > most_ms_) most_ms_ = ms;
  int bucket = 0;
  // Ten buckets to each factor of ten: 2000 ms is 20 times 100, whose logarithm is 1.30, so it
  // goes into bucket 13. Times up to 100 ms stay in bucket 0, which also keeps the logarithm from
  // going negative.
  if (ms > 100) bucket = std::min(kBuckets - 1, static_cast<int>(10 * std::log10(ms / 100)));
  std::uint32_t& cell = counts_[static_cast<std::size_t>(bucket)];
  if (cell != UINT32_MAX) ++cell;
  ++count_;
}

std::optional<double> DayTimes::MedianMs() const {
  if (count_ == 0) return std::nullopt;
  const std::uint64_t middle = (count_ + 1) / 2;
  std::uint64_t before = 0;
  for (int i = 0; i < kBuckets; ++i) {
    const std::uint32_t here = counts_[static_cast<std::size_t>(i)];
    // Before this bucket the sum was still below the rank, so the bucket holds at least one time
    // and the division by its count is sound.
    if (before + here >= middle) {
      // Spread the bucket's times evenly over it (on the log scale its
      // buckets have), so that medians move smoothly from day to day.
      const double within = (static_cast<double>(middle - before) - 0.5) / here;
      // The clamp keeps the estimate within the times seen. A single time of 2000 ms gives bucket
      // 13 and within 0.5, about 2239 ms, which the clamp brings back to 2000.
      return std::clamp(100 * std::pow(10.0, (i + within) / 10), least_ms_, most_ms_);
    }
    before += here;
  }
  return most_ms_;
}

// --- MissCounter ---

void MissCounter::Add(const ProblemKey& key) {
  // With no room at all there is nothing to cancel against, so misses are ignored.
  if (capacity_ == 0) return;
  auto found = counts_.find(key);
  if (found != counts_.end()) {
    ++found->second;
    return;
  }
  if (counts_.size() < capacity_) {
    counts_.emplace(key, 1);
    return;
  }
  // Full: the new one and one count of every held problem cancel out. Each
  // such round takes `capacity` counts away, so rounds are rare and the
  // work per miss stays constant on average.
  exact_ = false;
  // With room for two, A at 3 and B at 1, a miss of C leaves A at 2, drops B and does not enter C.
  // From then on the counts are lower bounds, yet a problem with more than 1 / (capacity + 1) of
  // all misses is still held.
  for (auto it = counts_.begin(); it != counts_.end();) {
    if (--it->second == 0)
      it = counts_.erase(it);
    else
      ++it;
  }
}

std::vector<std::pair<ProblemKey, std::uint64_t>> MissCounter::Top(std::size_t most) const {
  std::vector<std::pair<ProblemKey, std::uint64_t>> all(counts_.begin(), counts_.end());
  auto before = [](const std::pair<ProblemKey, std::uint64_t>& x, const std::pair<ProblemKey, std::uint64_t>& y) {
    // Ties are settled by operation and then by the numbers, so the list does not depend on the
    // order in which the map holds its entries.
    if (x.second != y.second) return x.second > y.second;
    if (x.first.operation != y.first.operation) return x.first.operation < y.first.operation;
    if (x.first.a != y.first.a) return x.first.a < y.first.a;
    return x.first.b < y.first.b;
  };
  std::sort(all.begin(), all.end(), before);
  if (all.size() > most) all.resize(most);
  return all;
}

// --- LearnerSummary ---

LearnerSummary::LearnerSummary(std::string learner_name, std::size_t miss_capacity)
    : name(std::move(learner_name)),
      operations{OperationSummary(miss_capacity), OperationSummary(miss_capacity), OperationSummary(miss_capacity),
                 OperationSummary(miss_capacity)} {}

Outcomes LearnerSummary::total() const {
  Outcomes sum;
  for (const OperationSummary& op : operations) {
    sum.first += op.outcomes.first;
    sum.second += op.outcomes.second;
    sum.third += op.outcomes.third;
    sum.wrong += op.outcomes.wrong;
  }
  return sum;
}

// The leading entries of each operation suffice, since a problem among the overall leaders is also
// among those of its own operation. The stable sort keeps equal counts in the order of the
// operations and, within one, in the order Top gave.
std::vector<std::pair<ProblemKey, std::uint64_t>> MostMissed(const LearnerSummary& learner, std::size_t most) {
  std::vector<std::pair<ProblemKey, std::uint64_t>> all;
  for (const OperationSummary& op : learner.operations) {
    auto top = op.missed.Top(most);
    all.insert(all.end(), top.begin(), top.end());
  }
  std::stable_sort(all.begin(), all.end(), [](const auto& x, const auto& y) { return x.second > y.second; });
  if (all.size() > most) all.resize(most);
  return all;
}

PatternTally PatternOverall(const LearnerSummary& learner, ColumnPattern pattern) {
  PatternTally all;
  for (const OperationSummary& op : learner.operations) {
    const PatternTally& one = op.patterns[static_cast<int>(pattern)];
    all.count += one.count;
    // An example without a time is taken when none is held yet. At equal times the earlier
    // operation's example stays.
    if (!one.example.empty() && (all.example.empty() || one.example_time > all.example_time)) {
      all.example = one.example;
      all.example_time = one.example_time;
    }
  }
  return all;
}

// Null covers a learner without facts, a number out of range and a fact never tried, so callers
// need a single test.
const FactTally* TallyOf(const LearnerSummary& learner, int fact) {
  if (!learner.facts || fact < 0 || fact >= kFactCount) return nullptr;
  const FactTally& tally = (*learner.facts)[static_cast<std::size_t>(fact)];
  return tally.tries == 0 ? nullptr : &tally;
}

FactsMet FactsMetOf(const LearnerSummary& learner, RecordOperation operation) {
  FactsMet counts;
  if (!learner.facts) return counts;
  const FactGridShape shape = GridShape(operation);
  const int first = FactIndex(operation, shape.first, shape.first);
  // Relies on FactIndex numbering the square grid of an operation without gaps, starting from its
  // lowest pair.
  for (int fact = first; fact < first + shape.size * shape.size; ++fact) {
    const FactTally* tally = TallyOf(learner, fact);
    if (!tally) continue;
    ++counts.met;
    if (IsFluent(tally->tries, tally->right_in_time)) ++counts.fluent;
  }
  return counts;
}

std::vector<DayFluency> FluencyByDate(const LearnerSummary& learner) {
  std::vector<DayFluency> days;
  days.reserve(learner.fact_days.size());
  for (const auto& [day, facts] : learner.fact_days) {
    DayFluency one;
    one.day = day;
    // A day's list holds each fact once (DayFactOf sees to that), so its length is the number of
    // facts met.
    one.facts.met = facts.size();
    for (const DayFact& fact : facts) one.facts.fluent += fact.fluent() ? 1 : 0;
    days.push_back(one);
  }
  return days;
}

int Percent(std::uint64_t part, std::uint64_t whole) {
  if (whole == 0) return 0;
  // Rounds to the nearest whole in integers, halves upwards: 1 of 8 is (200 + 8) / 16 = 13, and 1
  // of 3 is 203 / 6 = 33.
  return static_cast<int>((200 * part + whole) / (2 * whole));
}

// --- dates ---

// Days from civil dates and back (the proleptic Gregorian calendar), after
// H. Hinnant's algorithms.
std::optional<std::int32_t> DaysOfDate(std::string_view date) {
  if (date.size() != 10) return std::nullopt;
  auto number = [&](std::size_t at, std::size_t digits) {
    int n = 0;
    for (std::size_t i = at; i < at + digits; ++i) n = n * 10 + (date[i] - '0');
    return n;
  };
  int y = number(0, 4);
  const int m = number(5, 2);
  const int d = number(8, 2);
  if (m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
  // The year is taken to begin in March, so January and February belong to the year before and a
  // leap day comes last, where it shifts no other month.
  y -= m <= 2;
  const int era = y / 400;
  const int yoe = y - era * 400;
  // For 2024-03-01 era is 5, yoe 24 and doy 0, so doe is 24 * 365 + 6 = 8766 and the result 730485
  // + 8766 - 719468 = 19783, counted from 1970-01-01.
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

std::string DateOfDays(std::int32_t days) {
  const int z = days + 719468;
  // Division truncates towards zero, so negative values are shifted first to round down.
  const int era = (z >= 0 ? z : z - 146096) / 146097;
  const int doe = z - era * 146097;
  // The terms take out the leap days before dividing by 365. For day 19783 doe is 8766, and (8766
  // - 6) / 365 gives year 24 of the era again.
  const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int y = yoe + era * 400;
  const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int mp = (5 * doy + 2) / 153;
  const int d = doy - (153 * mp + 2) / 5 + 1;
  // Turns the month counted from March back into the calendar's: 0 to 9 become March to December,
  // 10 and 11 January and February, which the next line moves into the following year.
  const int m = mp + (mp < 10 ? 3 : -9);
  y += m <= 2;
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, m, d);
  return text;
}

// --- SummaryBuilder ---

SummaryBuilder::SummaryBuilder(double fluent_seconds)
    : class_(std::make_unique<LearnerSummary>("whole class", kClassMissCapacity)), fluent_ms_(fluent_seconds * 1000) {}

LearnerSummary& SummaryBuilder::LearnerFor(const std::string& name) {
  // Lines of one learner mostly come together.
  if (last_ && last_->name == name) return *last_;
  auto found = learners_.find(name);
  if (found == learners_.end())
    found = learners_.emplace(name, std::make_unique<LearnerSummary>(name, kLearnerMissCapacity)).first;
  // The map owns each learner through a pointer, so this shortcut stays valid while further
  // learners are added.
  last_ = found->second.get();
  return *last_;
}

namespace {

void NoteTime(LearnerSummary& s, const std::string& time) {
  if (time.empty()) return;
  // Times are compared as text, which gives the order in time as long as they share one form with
  // the year first.
  if (s.first_time.empty() || time < s.first_time) s.first_time = time;
  if (s.last_time.empty() || time > s.last_time) s.last_time = time;
}

bool KeyOf(const RecordLine& line, ProblemKey& key) {
  constexpr double kLimit = 1 << 28;
  // Refuses negative numbers, NaN and anything too large before the casts, since converting a
  // double outside the integer's range is undefined. Such a problem is left out of the most
  // missed.
  if (!(line.a >= 0 && line.a < kLimit && line.b >= 0 && line.b < kLimit)) return false;
  key = {line.operation, static_cast<std::uint32_t>(line.a), static_cast<std::uint32_t>(line.b)};
  return true;
}

// Keeps the latest example: the order of the files does not matter.
void Tally(PatternTally& tally, const std::string& time, const std::string& example) {
  ++tally.count;
  if (tally.example.empty() || time > tally.example_time) {
    tally.example = example;
    tally.example_time = time;
  }
}

// Past `most` entries in `dated` (a map by date, or by date and operation)
// the earliest date goes, and lines of it or before are no longer counted
// by date.
template <typename Map, typename DayOf>
void LetEarliestGo(LearnerSummary& s, Map& dated, std::size_t most, DayOf day_of) {
  while (dated.size() > most) {
    // Copied, because the entry it comes from is erased below.
    const std::int32_t earliest = day_of(dated.begin()->first);
    // Without this a late line of a dropped date would start it afresh with only part of its
    // tries. The limit is shared by the learner's facts and times by date. The date dropped may be
    // the one just inserted, so callers must look theirs up again.
    s.dates_from = std::max(s.dates_from, earliest + 1);
    while (!dated.empty() && day_of(dated.begin()->first) == earliest) dated.erase(dated.begin());
  }
}

// A day's fact, found or made in its place (the facts of a day are kept in
// order).
DayFact& DayFactOf(std::vector<DayFact>& facts, int fact) {
  // The insertion keeps the list sorted for the next search. It may also move the entries, so the
  // reference returned holds only until another fact is inserted.
  auto at = std::lower_bound(facts.begin(), facts.end(), fact,
                             [](const DayFact& held, int wanted) { return held.fact() < wanted; });
  if (at == facts.end() || at->fact() != fact) at = facts.insert(at, DayFact(fact));
  return *at;
}

}  // namespace

void SummaryBuilder::AddFacts(LearnerSummary& s, const TryFacts& facts, std::optional<std::int32_t> day) {
  if (facts.count == 0) return;
  if (!s.facts) s.facts = std::make_unique<std::array<FactTally, kFactCount>>();
  std::vector<DayFact>* day_facts = nullptr;
  const bool by_date = day && *day >= s.dates_from;
  // Successive tries of one learner on one day reuse the list found last, without a search in the
  // map.
  if (by_date && day_at_.learner == &s && day_at_.day == *day) {
    day_facts = day_at_.facts;
  } else if (by_date) {
    auto at = s.fact_days.try_emplace(*day).first;
    if (s.fact_days.size() > kMostDates) {
      LetEarliestGo(s, s.fact_days, kMostDates, [](std::int32_t d) { return d; });
      // The new date may itself have been the earliest and be gone. The facts then still count in
      // the totals, but not by date.
      at = s.fact_days.find(*day);
    }
    if (at != s.fact_days.end()) day_facts = &at->second;
    // Held for the next try (the date let go above may have been the one
    // held before).
    day_at_ = {&s, *day, day_facts};
  }
  for (int i = 0; i < facts.count; ++i) {
    const FactScore& score = facts.scores[i];
    FactTally& tally = (*s.facts)[static_cast<std::size_t>(score.fact)];
    const bool fluent_try = score.right && facts.in_time;
    // A full tally stops as a whole, so that right answers are not counted on against a number of
    // tries that stands still.
    if (tally.tries == UINT32_MAX) continue;
    ++tally.tries;
    tally.right += score.right ? 1 : 0;
    tally.right_in_time += fluent_try ? 1 : 0;
    // A negative bucket means the try has no time. It still counts as a try, but adds nothing to
    // the times.
    if (facts.time_bucket >= 0) {
      if (!tally.times) tally.times = std::make_unique<FactTimes>();
      tally.times->AddTo(facts.time_bucket);
    }
    if (!day_facts) continue;
    DayFactOf(*day_facts, score.fact).Add(fluent_try);
  }
}

void SummaryBuilder::AddTry(LearnerSummary& s, const RecordLine& line, std::optional<double> problem_ms,
                            std::optional<std::int32_t> day) {
  OperationSummary& op = s.of(line.operation);
  ++op.tries;
  ProblemKey key;
  // Only a miss at the first try counts, so a problem missed three times over weighs as one miss.
  if (line.try_number == 1 && !line.correct && KeyOf(line, key)) op.missed.Add(key);
  const unsigned found = FindPatterns(line);
  if (found != 0) {
    for (ColumnPattern pattern : kColumnPatterns) {
      if (!Shows(found, pattern)) continue;
      const std::string example = PatternExample(pattern, line);
      // Class examples come from many learners, so the name is put in front. In a learner's own
      // summary it would be redundant.
      const bool of_class = &s == class_.get();
      Tally(op.patterns[static_cast<int>(pattern)], line.time, of_class ? line.learner + ": " + example : example);
    }
  }
  // A problem ends with a right answer or the third try. One given up earlier adds to the tries
  // but to no outcome.
  const bool ends_problem = line.correct || line.try_number == 3;
  if (!ends_problem) return;
  if (line.correct) {
    if (line.try_number == 1) ++op.outcomes.first;
    if (line.try_number == 2) ++op.outcomes.second;
    if (line.try_number == 3) ++op.outcomes.third;
  } else {
    ++op.outcomes.wrong;
  }
  // The outcome is already counted here: a problem without times lacks only its place in the
  // medians.
  if (!problem_ms) return;
  op.times.Add(*problem_ms);
  if (!day || *day < s.dates_from) return;
  // A date holds at most one entry per operation.
  constexpr std::size_t kMostEntries = kMostDates * kOperationCount;
  auto at = s.days.try_emplace({*day, line.operation}).first;
  if (s.days.size() > kMostEntries) {
    LetEarliestGo(s, s.days, kMostEntries,
                  [](const std::pair<std::int32_t, RecordOperation>& held) { return held.first; });
    at = s.days.find({*day, line.operation});
  }
  if (at != s.days.end()) at->second.Add(*problem_ms);
}

void SummaryBuilder::Add(const RecordLine& line) {
  // Counted ahead of all the tests below, so lines that add nothing else are in the total too.
  ++lines_;
  if (line.type == RecordType::kOther) return;
  if (line.learner.empty()) return;  // a set or run line with no name
  LearnerSummary& learner = LearnerFor(line.learner);
  NoteTime(learner, line.time);
  NoteTime(*class_, line.time);
  if (line.type == RecordType::kRun) {
    ++learner.runs;
    ++class_->runs;
    return;
  }
  if (line.type != RecordType::kTry) return;

  // A problem's time is the time of all its tries: each try's "ms" runs
  // from the problem being shown for that try to its answer. The tries of a
  // problem follow one another in the lines of its run.
  std::optional<double> problem_ms;
  const bool ends_problem = line.correct || line.try_number == 3;
  // The line break between the parts keeps learner "ab" in run "c" apart from learner "a" in run
  // "bc".
  const std::string pending_key = line.learner + '\n' + line.run;
  auto found = pending_.find(pending_key);
  Pending now;
  // The earlier times carry over only if this is the very next try of the same problem in the same
  // set. Otherwise the sum starts anew with this try. Tries of 4000 and 3000 ms make a problem of
  // 7000 ms.
  if (found != pending_.end() && found->second.set == line.set && found->second.problem == line.problem &&
      found->second.try_number + 1 == line.try_number)
    now = found->second;
  now.set = line.set;
  now.problem = line.problem;
  now.try_number = line.try_number;
  if (line.ms >= 0) {
    now.ms += line.ms;
    now.has_ms = true;
  }
  if (ends_problem) {
    // One timed try is enough to give the problem a time. With none it stays without one, rather
    // than counting as 0 ms.
    if (now.has_ms) problem_ms = now.ms;
    if (found != pending_.end()) pending_.erase(found);
  } else if (found != pending_.end()) {
    found->second = now;
  } else {
    pending_.emplace(pending_key, now);
  }
  const auto day = DaysOfDate(line.Date());
  // The problem's time and the day are worked out once and passed to both calls, so the learner
  // and the class count the same.
  AddTry(learner, line, problem_ms, day);
  AddTry(*class_, line, problem_ms, day);
  TryFacts facts;
  facts.count = FactsOfTry(line, facts.scores);
  if (facts.count == 0) return;
  if (line.ms >= 0) facts.time_bucket = FactTimes::BucketOf(line.ms);
  facts.in_time = WithinThreshold(line.ms, fluent_ms_);
  AddFacts(learner, facts, day);  // the class's are its learners', summed at the end
}

void SummaryBuilder::EndFile() {
  ++files_;
  pending_.clear();  // the runs of a file are all in that file
}

namespace {

// The class's facts: every learner's first tries, added up.
void AddFactsOf(LearnerSummary& whole_class, const LearnerSummary& learner) {
  if (!learner.facts) return;
  if (!whole_class.facts) whole_class.facts = std::make_unique<std::array<FactTally, kFactCount>>();
  for (std::size_t i = 0; i < kFactCount; ++i) {
    const FactTally& one = (*learner.facts)[i];
    if (one.tries == 0) continue;
    FactTally& all = (*whole_class.facts)[i];
    // Added in 64 bits and capped, so that many learners together cannot wrap a sum round to a
    // small number.
    auto sum = [](std::uint32_t x, std::uint32_t y) {
      return static_cast<std::uint32_t>(std::min<std::uint64_t>(UINT32_MAX, std::uint64_t{x} + y));
    };
    all.tries = sum(all.tries, one.tries);
    all.right = sum(all.right, one.right);
    all.right_in_time = sum(all.right_in_time, one.right_in_time);
    if (!one.times) continue;
    if (!all.times) all.times = std::make_unique<FactTimes>();
    all.times->Merge(*one.times);
  }
}

}  // namespace

Summary SummaryBuilder::Finish() {
  Summary summary;
  for (auto& [name, learner] : learners_) {
    // Must come before the move below, which leaves the learner's pointer null. Only the totals
    // are summed: the class gets no facts by date.
    AddFactsOf(*class_, *learner);
    summary.learners.push_back(std::move(learner));
  }
  // The class moves out with the learners, and Add writes through class_, so this has to be the
  // last call on a builder.
  summary.whole_class = std::move(class_);
  summary.files = files_;
  summary.lines = lines_;
  learners_.clear();
  last_ = nullptr;
  return summary;
}

}  // namespace qw
