// The learning record as xAPI statements (xAPI 1.0.3): each line the record
// writes becomes one statement, whole, so that a Learning Record Store holds
// what the record file holds. A run's LrsSession maps each line as it is
// written and queues it; the reader (LrsReader) turns statements back into
// the lines.
// doc/RECORD.md gives the mapping field by field; the page's script
// (src/presenters/web/lrs.js) makes the same statements.
#pragma once

#include <string>
#include <string_view>

namespace qw {

// What a school may set: the home page of its learners' accounts, and the
// base of the activities' IRIs.
inline constexpr const char* kDefaultHomePage = "https://qwizard.example";
inline constexpr const char* kDefaultActivities = "https://qwizard.example/xapi";

// The extensions' IRIs, the same whatever the settings, so that a reader
// finds the record in any school's statements.
inline constexpr const char* kRecordExtension = "https://qwizard.example/xapi/extensions/record";
inline constexpr const char* kRowsExtension = "https://qwizard.example/xapi/extensions/rows";
inline constexpr const char* kLineExtension = "https://qwizard.example/xapi/extensions/line";

struct StatementSettings {
  std::string home_page = kDefaultHomePage;
  std::string activities = kDefaultActivities;  // without a trailing '/'
};

// A name-based UUID (version 5, SHA-1) of `name` in qwizard's own namespace,
// in its 36-character form: the same name always gives the same UUID.
std::string NameUuid(std::string_view name);

// The registration of a run: the UUID of its id (a run id is 32 hexadecimal
// digits, not a UUID).
inline std::string RegistrationOf(std::string_view run) { return NameUuid(run); }

// The statement of the record line `line` (its JSON text, as the record
// writer made it), the `number`-th line of its run (from 1). False, with the
// reason in `why`, when the line is not a record line.
bool StatementOfLine(std::string_view line, int number, const StatementSettings& settings, std::string& statement,
                     std::string& why);

// The statement that a run has started ("initialized"), which no record
// line stands for: `learner` and `run` as the record names them, `time` in
// the record's form.
std::string RunStartStatement(const std::string& learner, const std::string& run, const std::string& time,
                              const StatementSettings& settings);

}  // namespace qw
