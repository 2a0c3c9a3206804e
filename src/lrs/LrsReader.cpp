/*
 * Fetches statements page by page, takes from each the record line it holds and regroups the lines
 * by run. ReadStoreLines builds the query, follows the store's links through MendedMoreLink until
 * a page gives none, and feeds the lines to a RunBuffers. That buffer sorts a run's lines by
 * number and passes them to the caller's callbacks when the run is complete, when too many lines
 * are held, or after the last page. The callbacks run in the middle of the paging, so an error on
 * a later page does not take back what they were given.
 */
#include "lrs/LrsReader.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <nlohmann/json.hpp>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "lrs/LrsSender.h"
#include "lrs/StatementJson.h"

namespace qw {
namespace {

using Json = nlohmann::ordered_json;

bool Unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// The argument must be unsigned, as it indexes the table: 0xC3 gives "%C3", from its high four
// bits (12) and its low four (3).
std::string Hex(unsigned char c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  return {'%', kHex[c >> 4], kHex[c & 15]};
}

// A query parameter's value, escaped.
std::string Escaped(const std::string& value) {
  std::string out;
  for (const char c : value) {
    const auto u = static_cast<unsigned char>(c);
    out += Unreserved(u) ? std::string(1, c) : Hex(u);
  }
  return out;
}

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Escapes what may not stand in a query as it is, keeping what is escaped
// already.
std::string Mended(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto u = static_cast<unsigned char>(text[i]);
    // A '%' stays only with two hex digits after it: "%2F" is kept, while "50%" becomes "50%25".
    // Mending a text twice therefore changes nothing more.
    if (u == '%' && i + 2 < text.size() && IsHex(text[i + 1]) && IsHex(text[i + 2])) {
      out += text[i];
    } else if (Unreserved(u) || std::string_view("!$'()*+,;=:@/?").find(static_cast<char>(u)) != std::string::npos) {
      out += text[i];
    } else {
      out += Hex(u);
    }
  }
  return out;
}

// Splits at each '&' and at an item's first '=', unescaping nothing: "a=1&&b=x=y&c" gives a with
// "1", b with "x=y" and c with an empty value.
std::vector<std::pair<std::string, std::string>> Parameters(const std::string& query) {
  std::vector<std::pair<std::string, std::string>> parameters;
  std::size_t start = 0;
  while (start <= query.size()) {
    const std::size_t end = std::min(query.find('&', start), query.size());
    const std::string item = query.substr(start, end - start);
    if (!item.empty()) {
      const auto eq = item.find('=');
      parameters.emplace_back(item.substr(0, eq), eq == std::string::npos ? "" : item.substr(eq + 1));
    }
    start = end + 1;
  }
  return parameters;
}

// "YYYY-MM-DD" one day earlier, or nothing when it is not a date.
std::optional<std::string> DayBefore(const std::string& date) {
  int year = 0;
  int month = 0;
  int day = 0;
  char tail = 0;
  // The %c is there to fail: a count of 4 means something follows the day. The length check turns
  // away short forms such as "2024-3-1".
  if (date.size() != 10 || std::sscanf(date.c_str(), "%4d-%2d-%2d%c", &year, &month, &day, &tail) != 3)
    return std::nullopt;
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  // Day 0 is meant: timegm carries it into the month before, so 2024-03-01 becomes 2024-02-29.
  // Going both ways in UTC keeps local clock changes out of it.
  tm.tm_mday = day - 1;
  const std::time_t t = timegm(&tm);
  std::tm out{};
  if (t == static_cast<std::time_t>(-1) || gmtime_r(&t, &out) == nullptr) return std::nullopt;
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &out);
  return std::string(text);
}

// The lines of the runs not yet closed, in the order the runs were first
// seen. A run is closed when its last line (the run's end, which says how
// many lines the run wrote) and every line before it have come.
class RunBuffers {
 public:
  RunBuffers(const StoreLines& out, std::size_t most) : out_(out), most_(most) {}

  void Add(HeldLine held) {
    auto found = runs_.find(held.run);
    if (found == runs_.end()) {
      Run run;
      run.order = next_order_++;
      found = runs_.emplace(held.run, std::move(run)).first;
    }
    Run& run = found->second;
    // A line the store holds twice is taken once.
    if (held.number < 1 || !run.seen.insert(held.number).second) return;
    if (held.run_end) run.last = held.number;
    run.lines.emplace_back(held.number, std::move(held.text));
    ++buffered_;
    // The numbers in `seen` are distinct, so their count is enough, and the end may come before
    // other lines: with 1, 2 and 5 (the end) seen, the run closes once 3 and 4 have come.
    if (run.last > 0 && run.seen.size() == static_cast<std::size_t>(run.last)) {
      Close(found);
    } else if (buffered_ > most_) {
      // The run holding the most goes on as far as it has come.
      auto largest = std::max_element(runs_.begin(), runs_.end(), [](const auto& a, const auto& b) {
        return a.second.lines.size() < b.second.lines.size();
      });
      // Only the texts leave. The run keeps its entry and its `seen`, so later lines still count
      // towards closing it and repeats are still dropped.
      HandOn(largest->second);
    }
  }

  // For the runs still open after the last page: their end never came, or some line is missing,
  // perhaps because the query's `since` left it out. The iterators are gathered first because the
  // map has no order of its own; erasing one leaves the others valid.
  void CloseAll() {
    std::vector<Runs::iterator> open;
    for (auto it = runs_.begin(); it != runs_.end(); ++it) open.push_back(it);
    std::sort(open.begin(), open.end(), [](const auto& a, const auto& b) { return a->second.order < b->second.order; });
    for (auto it : open) Close(it);
  }

 private:
  struct Run {
    std::size_t order = 0;
    std::vector<std::pair<long, std::string>> lines;  // by number, once sorted
    std::unordered_set<long> seen;                    // the numbers held or handed on
    long last = 0;                                    // the run's end's number, once it has come
  };
  using Runs = std::unordered_map<std::string, Run>;

  void HandOn(Run& run) {
    std::sort(run.lines.begin(), run.lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& line : run.lines) out_.line(line.second);
    buffered_ -= run.lines.size();
    run.lines.clear();
  }

  void Close(Runs::iterator it) {
    HandOn(it->second);
    if (out_.run_end) out_.run_end();
    runs_.erase(it);
  }

  // A reference, so the caller's callbacks must outlive this object.
  const StoreLines& out_;
  std::size_t most_;
  Runs runs_;
  std::size_t buffered_ = 0;
  std::size_t next_order_ = 0;
};

}  // namespace

std::string MendedMoreLink(const std::string& more, const std::string& ours) {
  const auto mark = more.find('?');
  if (mark == std::string::npos) return Mended(more);
  std::map<std::string, std::string> sent;
  for (auto& [name, value] : Parameters(ours)) sent[name] = value;
  std::string link = Mended(more.substr(0, mark)) + "?";
  bool first = true;
  for (const auto& [name, value] : Parameters(more.substr(mark + 1))) {
    const auto own = sent.find(name);
    // Our own value goes in as it stands, since it was escaped when first sent and escaping it
    // again would change it. Parameters that only the store knows, such as a cursor, keep their
    // value, mended.
    link += (first ? "" : "&") + Mended(name) + "=" + (own != sent.end() ? own->second : Mended(value));
    first = false;
  }
  return link;
}

bool ReadStoreLines(LrsTransport& transport, const StatementSettings& settings, const LrsQuery& query,
                    const StoreLines& out, std::string& error, ReaderLimits limits) {
  std::string parameters = "activity=" + Escaped(settings.activities) + "&related_activities=true";
  if (query.learner) {
    Json agent;
    agent["objectType"] = "Agent";
    agent["account"]["homePage"] = settings.home_page;
    agent["account"]["name"] = *query.learner;
    // Bytes that are not UTF-8 are replaced; by default dump would throw on them.
    parameters += "&agent=" + Escaped(agent.dump(-1, ' ', false, Json::error_handler_t::replace));
  }
  if (query.since_date) {
    // A text that is not a date adds no `since`, so the whole record is read.
    if (const auto day_before = DayBefore(*query.since_date)) parameters += "&since=" + *day_before + "T00:00:00Z";
  }
  parameters += "&ascending=true&limit=" + std::to_string(limits.page_statements);

  RunBuffers runs(out, limits.buffered_lines);
  std::string next = "?" + parameters;
  std::string previous;
  while (!next.empty()) {
    const HttpReply reply = transport.GetStatements(next);
    if (reply.status == 0) {
      error = "cannot read the Learning Record Store: it cannot be reached (" + reply.error + ")";
      return false;
    }
    if (reply.status != 200) {
      error = "cannot read the Learning Record Store: it answers " + std::to_string(reply.status);
      const std::string reason = ReplyReason(reply);
      if (!reason.empty()) error += " (" + reason + ")";
      return false;
    }
    // With exceptions off, a body that is not JSON gives a discarded value, which fails the
    // is_object test below.
    const Json page = Json::parse(reply.body, nullptr, false);
    if (!page.is_object() || !page.contains("statements") || !page["statements"].is_array()) {
      error = "cannot read the Learning Record Store: its answer is not a page of statements";
      return false;
    }
    for (const Json& statement : page["statements"]) {
      HeldLine held;
      if (LineOfStatement(statement, held)) runs.Add(std::move(held));
    }
    std::string more = page.contains("more") && page["more"].is_string() ? page["more"].get<std::string>() : "";
    if (more.empty()) break;
    // A link to the store's own server, as a path.
    const auto scheme = more.find("://");
    if (scheme != std::string::npos && scheme < more.find('/')) {
      const auto path = more.find('/', scheme + 3);
      more = path == std::string::npos ? "/" : more.substr(path);
    }
    if (more[0] != '/') {
      error = "cannot read the Learning Record Store: its link to the next page is not a path (" + more + ")";
      return false;
    }
    next = MendedMoreLink(more, parameters);
    // Without this, a store whose link leads back to the same page would keep the loop going for
    // ever.
    if (next == previous) {
      error = "cannot read the Learning Record Store: it gives the same page again";
      return false;
    }
    previous = next;
  }
  runs.CloseAll();
  return true;
}

}  // namespace qw
