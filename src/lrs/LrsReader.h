// The learning record read back from a Learning Record Store: the record
// lines that qwizard's statements hold (Statements.h), page by page (the
// store's `more` links), handed on run by run with each run's lines in the
// order the run wrote them, whatever order the store keeps them in. `qwizard
// report --lrs` reads through it and makes of the lines what it makes of a
// record file's.
//
// Memory stays bounded: a page at a time, and the lines of the runs whose
// last line has not come yet (a run's last line closes it); past a limit,
// the run holding the most is handed on as far as it has come.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "lrs/LrsTransport.h"
#include "lrs/Statements.h"

namespace qw {

struct LrsQuery {
  // Only this learner's statements (the account under the home page).
  std::optional<std::string> learner;
  // "YYYY-MM-DD": the lines of that day and after are wanted. The store is
  // asked for what it has stored since the day before (it files statements
  // by when it got them, which is never earlier than the line, give or take
  // a clock).
  std::optional<std::string> since_date;
};

struct ReaderLimits {
  std::size_t page_statements = 500;
  std::size_t buffered_lines = 20000;
};

// What the reader hands on.
struct StoreLines {
  std::function<void(const std::string& line)> line;
  std::function<void()> run_end;  // after the last line of each run
};

// Reads the lines of the statements related to the settings' activities.
// False, with a one-line `error`, when the store cannot be read; the lines
// before the fault have been handed on.
bool ReadStoreLines(LrsTransport& transport, const StatementSettings& settings, const LrsQuery& query,
                    const StoreLines& out, std::string& error, ReaderLimits limits = {});

// `more`, a page's link to the next, with the values of the query's own
// parameters (`ours`, "name=value&..." as sent) put back as they were sent,
// and any other character that may not stand in an address escaped: a store
// may give them unescaped, or mangled.
std::string MendedMoreLink(const std::string& more, const std::string& ours);

}  // namespace qw
