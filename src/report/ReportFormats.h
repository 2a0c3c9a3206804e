// The report's forms, made from a Summary: text for the screen, CSV for a
// spreadsheet (one row per learner and operation; the facts, one row per
// learner and fact; the dates, one row per learner and date), and one HTML
// page with its plots drawn as inline SVG (no script, nothing fetched).
// Called by ReportCommand.
#pragma once

#include <string>

#include "report/Summary.h"

namespace qw {

std::string RenderText(const Summary& summary);
std::string RenderCsv(const Summary& summary);
std::string RenderCsvFacts(const Summary& summary);
std::string RenderCsvDates(const Summary& summary);
std::string RenderHtml(const Summary& summary);

// A time in seconds as the report shows it: "4.4 s", "14 s", "0.45 s".
std::string SecondsText(double ms);

// The colours of the plots: the tries (right on the first, second and third,
// still wrong) and the operations' lines, from the program's palette.
inline constexpr const char* kTryColours[4] = {"#00AA00", "#FFFF55", "#AA5500", "#AA0000"};
inline constexpr const char* kOperationColours[4] = {"#0000AA", "#AA00AA", "#00AAAA", "#555555"};

}  // namespace qw
