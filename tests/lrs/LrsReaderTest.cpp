// The record read back from a store, with pages of the test's own: each
// run's lines handed on in the order the run wrote them, whatever the order
// of the pages; the query asked and the `more` links followed (mended where
// a store gives them mangled); and the store's faults.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "lrs/Answers.h"
#include "lrs/LrsReader.h"
#include "lrs/Statements.h"

namespace qw {
namespace {

using test::Answer;

using Json = nlohmann::ordered_json;

// Serves pages by the query asked; an unknown query is a 404.
class FakePages final : public LrsTransport {
 public:
  std::map<std::string, HttpReply> pages;
  std::vector<std::string> asked;

  HttpReply PostStatements(const std::string&) override { return {}; }
  HttpReply GetStatements(const std::string& query) override {
    asked.push_back(query);
    const auto found = pages.find(query);
    return found != pages.end() ? found->second : Answer(404, R"({"message":"no such page"})");
  }
  void Cancel() override {}
};

std::string Line(const std::string& run, const std::string& type, int n) {
  return R"({"type":")" + type + R"(","learner":"ann","time":"2026-12-21T09:30:0)" + std::to_string(n % 10) +
         R"(.000Z","run":")" + run + R"(","n":)" + std::to_string(n) + "}";
}

// The statement of a line, as a store gives it back.
Json Stored(const std::string& line, int number) {
  // Lines of a test's own kind map as runs' ends do when "run", else as a
  // set's line; only the record and the number matter here.
  Json record = Json::parse(line);
  Json statement;
  statement["id"] = NameUuid(line);
  statement["context"]["extensions"][kRecordExtension] = record;
  statement["context"]["extensions"][kLineExtension] = number;
  statement["stored"] = "2026-12-22T00:00:00.000Z";
  return statement;
}

HttpReply Page(const std::vector<Json>& statements, const std::string& more = "") {
  Json page;
  page["statements"] = statements;
  page["more"] = more;
  return Answer(200, page.dump());
}

constexpr const char* kFirst =
    "?activity=https%3A%2F%2Fqwizard.example%2Fxapi&related_activities=true&ascending=true&limit=500";

struct Read {
  std::vector<std::string> handed;  // lines, and "end" after each run
  bool ok = false;
  std::string error;
};

Read ReadAll(FakePages& pages, const LrsQuery& query = {}, ReaderLimits limits = {}) {
  Read read;
  StoreLines out;
  out.line = [&](const std::string& line) { read.handed.push_back(line); };
  out.run_end = [&] { read.handed.push_back("end"); };
  read.ok = ReadStoreLines(pages, StatementSettings{}, query, out, read.error, limits);
  return read;
}

TEST(LrsReader, EachRunsLinesInTheOrderTheRunWroteThem) {
  const std::string a1 = Line("a", "try", 1), a2 = Line("a", "try", 2), a3 = Line("a", "run", 3);
  const std::string b1 = Line("b", "try", 4), b2 = Line("b", "set", 5);
  const std::string c1 = Line("c", "try", 6), c2 = Line("c", "run", 7);
  Json others;
  others["id"] = "another tool's";
  others["context"]["extensions"]["http://example.com/x"] = 1;
  FakePages pages;
  // The store's order is not the runs' own (c's end comes before its first
  // line); b never ends (a killed run); a line is held twice.
  pages.pages[kFirst] = Page({Stored(a2, 2), Stored(b1, 1), others, Stored(c2, 2)},
                             "/xAPI/statements?activity=https://qwizard.example/xapi&related_activities=true&"
                             "ascending=true&limit=500&cursor=abc");
  pages.pages["/xAPI/statements" + std::string(kFirst) + "&cursor=abc"] =
      Page({Stored(a1, 1), Stored(c1, 1), Stored(a2, 2), Stored(b2, 2), Stored(a3, 3)});
  const Read read = ReadAll(pages);
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_EQ(read.handed, (std::vector<std::string>{c1, c2, "end", a1, a2, a3, "end", b1, b2, "end"}));
}

TEST(LrsReader, ALearnerAndADateNarrowWhatTheStoreIsAskedFor) {
  FakePages pages;
  LrsQuery query;
  query.learner = "Zoë & Ann";
  query.since_date = "2027-01-01";
  ReadAll(pages, query);
  ASSERT_EQ(pages.asked.size(), 1u);
  EXPECT_EQ(pages.asked[0],
            "?activity=https%3A%2F%2Fqwizard.example%2Fxapi&related_activities=true"
            "&agent=%7B%22objectType%22%3A%22Agent%22%2C%22account%22%3A%7B%22homePage%22%3A%22https%3A%2F%2F"
            "qwizard.example%22%2C%22name%22%3A%22Zo%C3%AB%20%26%20Ann%22%7D%7D"
            "&since=2026-12-31T00:00:00Z&ascending=true&limit=500");
}

// The `more` link put right: the query's own parameters as they were sent
// (a store gave "agent=[object Object]"), what may not stand in an address
// escaped, and the rest as given.
TEST(LrsReader, MoreLinksAreMended) {
  const std::string ours = "activity=https%3A%2F%2Fq.example%2Fxapi&agent=%7B%22a%22%7D&limit=500";
  struct Case {
    const char* more;
    const char* mended;
  };
  const Case cases[] = {
      {"/xAPI/statements?agent=[object Object]&limit=500&cursor=c1",
       "/xAPI/statements?agent=%7B%22a%22%7D&limit=500&cursor=c1"},
      {"/xAPI/statements?activity=https://q.example/xapi&agent={\"a\"}&cursor=c 2",
       "/xAPI/statements?activity=https%3A%2F%2Fq.example%2Fxapi&agent=%7B%22a%22%7D&cursor=c%202"},
      {"/xapi/statements/more/abc%2Fdef?x=%7B", "/xapi/statements/more/abc%2Fdef?x=%7B"},
      {"/xapi/statements/more/a b", "/xapi/statements/more/a%20b"},
      {"/s?q=50%&r=é", "/s?q=50%25&r=%C3%A9"},
  };
  for (const Case& c : cases) EXPECT_EQ(MendedMoreLink(c.more, ours), c.mended) << c.more;
}

TEST(LrsReader, ALinkToTheStoresServerIsFollowedAsAPath) {
  FakePages pages;
  const std::string line = Line("a", "run", 1);
  pages.pages[kFirst] = Page({}, "https://lrs.example:8080/xapi/statements/more/77");
  pages.pages["/xapi/statements/more/77"] = Page({Stored(line, 1)});
  const Read read = ReadAll(pages);
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_EQ(read.handed, (std::vector<std::string>{line, "end"}));
}

// Past the limit of lines held, the run holding the most goes on as far as
// it has come; its end still comes once, after its last line.
TEST(LrsReader, HeldLinesStayWithinTheirLimit) {
  FakePages pages;
  std::vector<std::string> lines;
  std::vector<Json> statements;
  for (int n = 1; n <= 6; ++n) {
    lines.push_back(Line("a", "try", n));
    statements.push_back(Stored(lines.back(), n));
  }
  pages.pages[kFirst] = Page(statements);
  ReaderLimits limits;
  limits.buffered_lines = 3;
  const Read read = ReadAll(pages, {}, limits);
  ASSERT_TRUE(read.ok) << read.error;
  lines.push_back("end");
  EXPECT_EQ(read.handed, lines);
}

TEST(LrsReader, AStoreThatCannotBeReadIsToldWithTheLinesBeforeHandedOn) {
  const std::string line = Line("a", "run", 1);
  struct Case {
    const char* name;
    HttpReply second;
    const char* more;  // the first page's link
    const char* error;
  };
  const Case cases[] = {
      {"no answer", {0, "", "Connection refused"}, "/s?cursor=2", "it cannot be reached (Connection refused)"},
      {"500", Answer(500, R"({"message":"database down"})"), "/s?cursor=2", "it answers 500 (database down)"},
      {"not JSON", Answer(200, "<html>"), "/s?cursor=2", "its answer is not a page of statements"},
      {"no statements", Answer(200, R"({"more":""})"), "/s?cursor=2", "its answer is not a page of statements"},
      {"a link that is not a path", Answer(200), "cursor=2", "its link to the next page is not a path"},
      {"the same page again", Answer(200), "/s?cursor=1", "it gives the same page again"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePages pages;
    pages.pages[kFirst] = Page({Stored(line, 1)}, c.more);
    pages.pages["/s?cursor=2"] = c.second;
    pages.pages["/s?cursor=1"] = Page({}, "/s?cursor=1");
    const Read read = ReadAll(pages);
    EXPECT_FALSE(read.ok);
    EXPECT_NE(read.error.find(c.error), std::string::npos) << read.error;
    EXPECT_EQ(read.handed, (std::vector<std::string>{line, "end"}));
  }
}

}  // namespace
}  // namespace qw
