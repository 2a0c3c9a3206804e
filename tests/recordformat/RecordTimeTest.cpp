// The times a reader takes: RFC 3339 dates and times, turned to UTC, and
// nothing else.
#include "recordformat/RecordTime.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "recordformat/RecordLine.h"

namespace qw {
namespace {

TEST(ToUtcTime, TakesRfc3339TimesInUtcAndRefusesTheRest) {
  struct Case {
    const char* time;
    std::optional<const char*> utc;  // none: refused
  };
  const Case cases[] = {
      // The writer's own, kept as they are.
      {"2026-12-21T09:30:00.123Z", "2026-12-21T09:30:00.123Z"},
      {"2026-12-21T09:30:00Z", "2026-12-21T09:30:00Z"},
      {"2028-02-29T23:59:60.5Z", "2028-02-29T23:59:60.5Z"},  // a leap day and a leap second
      // Other spellings and offsets, turned to UTC.
      {"2026-12-21t09:30:00z", "2026-12-21T09:30:00Z"},
      {"2026-12-21T09:30:00.1+00:00", "2026-12-21T09:30:00.1Z"},
      {"2026-12-21T09:30:00-00:00", "2026-12-21T09:30:00Z"},
      {"2026-12-21T09:30:00.123+01:00", "2026-12-21T08:30:00.123Z"},
      {"2026-12-31T23:30:00-05:45", "2027-01-01T05:15:00Z"},
      {"2028-03-01T00:10:07+00:20", "2028-02-29T23:50:07Z"},
      {"0000-01-01T00:00:00-23:59", "0000-01-01T23:59:00Z"},
      // Not RFC 3339 times.
      {"9999-99-99", std::nullopt},
      {"<b>bold</b>", std::nullopt},
      {"", std::nullopt},
      {"2026-12-21", std::nullopt},
      {"2026-12-21T09:30Z", std::nullopt},
      {"2026-12-21T09:30:00", std::nullopt},
      {"2026-12-21 09:30:00Z", std::nullopt},
      {"2026-12-21T09:30:00.Z", std::nullopt},
      {"2026-12-21T09:30:00ZZ", std::nullopt},
      {"2026-12-21T09:30:00+0100", std::nullopt},
      {"2026-12-21T09:30:00+01:00x", std::nullopt},
      {"2026-13-01T09:30:00Z", std::nullopt},
      {"2026-00-01T09:30:00Z", std::nullopt},
      {"2027-02-29T09:30:00Z", std::nullopt},
      {"2026-04-31T09:30:00Z", std::nullopt},
      {"2026-12-00T09:30:00Z", std::nullopt},
      {"2026-12-21T24:00:00Z", std::nullopt},
      {"2026-12-21T09:60:00Z", std::nullopt},
      {"2026-12-21T09:30:61Z", std::nullopt},
      {"2026-12-21T09:30:00+24:00", std::nullopt},
      {"2026-12-21T09:30:00+01:60", std::nullopt},
      {"+2026-12-21T09:30:00Z", std::nullopt},
      {"2026-1-21T09:30:00.000Z", std::nullopt},
      {"９９９９-12-21T09:30:00Z", std::nullopt},
      {"9999-12-31T23:59:59-01:00", std::nullopt},  // past the last year there is
      {"0000-01-01T00:00:00+00:01", std::nullopt},  // before the first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    std::string time = c.time;
    EXPECT_EQ(ToUtcTime(time), c.utc.has_value());
    if (c.utc) {
      EXPECT_EQ(time, *c.utc);
    }
  }
}

// A line whose time is not one is skipped with its reason; a line that
// gives no time is read without one.
TEST(ToUtcTime, ALineWithAnotherTimeIsNotARecordLine) {
  const std::string head = R"({"type":"run","learner":"ann")";
  RecordLine line;
  std::string why;
  EXPECT_FALSE(ParseRecordLine(head + R"(,"time":"9999-99-99"})", line, why));
  EXPECT_EQ(why, "a time that is not an RFC 3339 date and time");
  EXPECT_FALSE(ParseRecordLine(head + R"(,"time":""})", line, why));
  ASSERT_TRUE(ParseRecordLine(head + R"(,"time":"2026-12-21T10:30:00.5+01:00"})", line, why)) << why;
  EXPECT_EQ(line.time, "2026-12-21T09:30:00.5Z");
  EXPECT_EQ(line.Date(), "2026-12-21");
  ASSERT_TRUE(ParseRecordLine(head + "}", line, why)) << why;
  EXPECT_TRUE(line.time.empty());
}

}  // namespace
}  // namespace qw
