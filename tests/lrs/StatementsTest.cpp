// The record's lines as xAPI statements: a table of lines and the
// statements they give (tests/lrs/fixtures/statements.json, which the page's
// mapping is held to as well), the line read back from its statement byte
// for byte, and the ids: name-based UUIDs as RFC 4122 makes them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "lrs/StatementJson.h"
#include "lrs/Statements.h"
#include "support/Files.h"

namespace qw {
namespace {

using Json = nlohmann::ordered_json;

Json Fixture() { return Json::parse(test::ReadWholeFile(QWIZARD_SOURCE_DIR "/tests/lrs/fixtures/statements.json")); }

StatementSettings SettingsOf(const Json& row) {
  StatementSettings settings;
  settings.home_page = row["settings"]["homePage"].get<std::string>();
  settings.activities = row["settings"]["activities"].get<std::string>();
  return settings;
}

TEST(Statements, EachLineOfTheTableGivesItsStatement) {
  const Json rows = Fixture();
  ASSERT_TRUE(rows.is_array());
  for (const Json& row : rows) {
    SCOPED_TRACE(row["what"].get<std::string>());
    std::string statement;
    std::string why;
    if (row.contains("start")) {
      const Json& start = row["start"];
      statement = RunStartStatement(start["learner"].get<std::string>(), start["run"].get<std::string>(),
                                    start["time"].get<std::string>(), SettingsOf(row));
    } else if (!StatementOfLine(row["line"].get<std::string>(), row["number"].get<int>(), SettingsOf(row), statement,
                                why)) {
      EXPECT_TRUE(row["statement"].is_null()) << why;
      EXPECT_FALSE(why.empty());
      continue;
    }
    ASSERT_FALSE(row["statement"].is_null()) << "refused a line it should take: " << statement;
    // Field for field (the order of an object's fields aside).
    EXPECT_EQ(nlohmann::json::parse(statement), nlohmann::json::parse(row["statement"].dump())) << statement;
  }
}

// What the store gives back holds the line as it was written, whatever it
// added to the statement; a statement of another tool, or a run's start,
// holds none.
TEST(Statements, TheLineComesBackFromItsStatementAsWritten) {
  for (const Json& row : Fixture()) {
    if (row["statement"].is_null()) continue;
    SCOPED_TRACE(row["what"].get<std::string>());
    Json stored = row["statement"];
    stored["stored"] = "2026-12-22T08:00:00.000Z";
    stored["authority"] = {{"objectType", "Agent"}, {"mbox", "mailto:client@example.org"}};
    HeldLine held;
    if (row.contains("start")) {
      EXPECT_FALSE(LineOfStatement(stored, held));
      continue;
    }
    ASSERT_TRUE(LineOfStatement(stored, held));
    EXPECT_EQ(held.text, row["line"].get<std::string>());
    EXPECT_EQ(held.number, row["number"].get<long>());
    EXPECT_EQ(held.run, Json::parse(row["line"].get<std::string>())["run"].get<std::string>());
    EXPECT_EQ(held.run_end, Json::parse(row["line"].get<std::string>())["type"] == "run");
  }
  HeldLine held;
  const Json others = Json::parse(R"({"actor":{"mbox":"mailto:a@b.c"},"verb":{"id":"http://x/v"},
      "object":{"id":"http://x/o"},"context":{"extensions":{"http://x/e":{"run":"r"}}}})");
  EXPECT_FALSE(LineOfStatement(others, held));
  const Json no_number =
      Json::parse(R"({"context":{"extensions":{"https://qwizard.example/xapi/extensions/record":{"run":"r"}}}})");
  EXPECT_FALSE(LineOfStatement(no_number, held));
}

// The same line of the same run is always the same statement; another run's
// line, or another line, another.
TEST(Statements, IdsAreNameBasedUuids) {
  // RFC 4122, 4.3, checked against another implementation of it.
  EXPECT_EQ(NameUuid("5f0c2b7e9a1d4c3b8e6f0a1b2c3d4e5f"), "3c73917b-7a08-5f43-9b11-6453ed908fc2");
  EXPECT_EQ(RegistrationOf("5f0c2b7e9a1d4c3b8e6f0a1b2c3d4e5f"), NameUuid("5f0c2b7e9a1d4c3b8e6f0a1b2c3d4e5f"));
  const std::string line = R"({"type":"run","learner":"ann","time":"2026-12-21T09:50:00.000Z","run":"r1"})";
  std::string first;
  std::string again;
  std::string why;
  ASSERT_TRUE(StatementOfLine(line, 3, {}, first, why)) << why;
  ASSERT_TRUE(StatementOfLine(line, 3, {}, again, why)) << why;
  EXPECT_EQ(first, again);
  std::string other_run;
  ASSERT_TRUE(StatementOfLine(R"({"type":"run","learner":"ann","time":"2026-12-21T09:50:00.000Z","run":"r2"})", 3, {},
                              other_run, why));
  EXPECT_NE(Json::parse(first)["id"], Json::parse(other_run)["id"]);
  EXPECT_NE(Json::parse(first)["context"]["registration"], Json::parse(other_run)["context"]["registration"]);
}

}  // namespace
}  // namespace qw
