// `qwizard report [--format=F] [--fluent-seconds=S] [--output=FILE] FILE...`:
// reads learning records and prints their summary. main hands it the
// arguments after the word "report".
//
// Statuses: 0 when the report was written (lines that could not be read are
// warned about on stderr and skipped); 2, after one line on stderr, for a
// bad option, a record file that cannot be read, or an output that cannot
// be written.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace qw {

// The usage line of the report and what it does, also shown by the
// program's --help (inline, so that the browser build's help needs nothing
// of the report). Lines of at most 80 columns, the usage's after 7.
inline std::string ReportUsage() { return "qwizard report [--format=F] [--fluent-seconds=S] [--output=FILE] FILE..."; }
inline std::string ReportHelp() {
  return "      Reads learning records and prints a summary per learner and for the\n"
         "      class: problems done by operation and try, the median time, the\n"
         "      problems most often missed, the column patterns the digits show and\n"
         "      the facts worked at the first try, with those that are fluent.\n"
         "      --format=F: text (the default); csv, a row per learner and\n"
         "      operation; csv-facts, a row per learner and fact; csv-dates, a row\n"
         "      per learner and date; html, one page with plots.\n"
         "      --fluent-seconds=S: a fact is fluent when right at the first try\n"
         "      within S seconds at least half the times (0.1 to 99; 6 if not given).\n"
         "      --output=FILE: the report written whole to FILE.\n";
}

int RunReportCommand(const std::vector<std::string>& args, std::FILE* out = stdout, std::FILE* err = stderr);

}  // namespace qw
