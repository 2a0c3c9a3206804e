// `qwizard report [--format=text|csv|html] [--output=FILE] FILE...`: reads
// learning records and prints their summary. main hands it the arguments
// after the word "report".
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

// The usage line of the report, also shown by the program's usage and
// --help. Inline, so that a program without the report (the web page) can
// show it.
inline std::string ReportUsage() { return "qwizard report [--format=text|csv|html] [--output=FILE] FILE..."; }

int RunReportCommand(const std::vector<std::string>& args, std::FILE* out = stdout, std::FILE* err = stderr);

}  // namespace qw
