// The report as one self-contained HTML page: for the whole class and then
// each learner, the table of operations, accuracy by try as a stacked bar
// per operation, the median time per problem over the dates recorded, the
// problems most often missed and the column patterns. Plots are inline SVG;
// the page has no script and refers to nothing outside itself.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "report/ReportFormats.h"

namespace qw {

namespace {

// Text from the records goes into the page only through here.
std::string Escape(const std::string& text) {
  // One pass over the bytes, so the & of an entity just added is not escaped again, and UTF-8 text
  // goes through unchanged. Both kinds of quote are replaced as well, so the result also holds
  // inside an attribute value.
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// Plain decimal notation, never an exponent, as coordinates and percentages need: 12.34 gives
// "12.3", or "12" with no decimals. Text longer than the buffer is cut at 47 characters.
std::string Fixed(double x, int decimals = 1) {
  char text[48];
  std::snprintf(text, sizeof text, "%.*f", decimals, x);
  return text;
}

std::string Count(std::uint64_t n) { return std::to_string(n); }

// In the order of `parts` in Bars, which reads these names and kTryColours with the same index.
constexpr const char* kTryNames[4] = {"1st try", "2nd try", "3rd try", "wrong"};

// Accuracy by try: one bar per operation with problems, its four parts the
// shares of the problems right on the first, second and third try and still
// wrong.
void Bars(std::string& out, const LearnerSummary& s) {
  // Operations without a finished problem get no row, which also keeps done() above 0 where it
  // divides below.
  std::vector<RecordOperation> shown;
  for (RecordOperation op : kOperations)
    if (s.of(op).outcomes.done() > 0) shown.push_back(op);
  if (shown.empty()) return;
  constexpr double kLabel = 120, kBar = 420, kRow = 30, kTop = 34;
  // The legend has the top 34 units, each operation a row of 30, and 8 stay free below: two
  // operations give 34 + 60 + 8 = 102.
  const double height = kTop + kRow * static_cast<double>(shown.size()) + 8;
  out += "<svg class=\"bars\" width=\"600\" height=\"" + Fixed(height, 0) + "\" viewBox=\"0 0 600 " + Fixed(height, 0) +
         "\" role=\"img\" aria-label=\"accuracy by try\">\n";
  // The legend.
  for (int i = 0; i < 4; ++i) {
    // The four entries start at 120, 225, 330 and 435, inside the width of 600.
    const double x = kLabel + i * 105.0;
    out += "<rect x=\"" + Fixed(x, 0) + "\" y=\"6\" width=\"14\" height=\"14\" fill=\"" + kTryColours[i] +
           "\" stroke=\"#000\" stroke-width=\"0.5\"/><text x=\"" + Fixed(x + 19, 0) + "\" y=\"18\">" + kTryNames[i] +
           "</text>\n";
  }
  for (std::size_t row = 0; row < shown.size(); ++row) {
    const Outcomes& o = s.of(shown[row]).outcomes;
    const double y = kTop + kRow * static_cast<double>(row);
    out += "<text x=\"0\" y=\"" + Fixed(y + 16, 0) + "\">" + OperationName(shown[row]) + "</text>\n";
    const std::uint64_t parts[4] = {o.first, o.second, o.third, o.wrong};
    // The parts are laid end to end: x moves on by the width of each part drawn, and a part of 0
    // is passed over without a gap.
    double x = kLabel;
    for (int i = 0; i < 4; ++i) {
      if (parts[i] == 0) continue;
      // A full bar is 420 wide: 3 problems of 4 take 315, the fourth 105.
      const double w = kBar * static_cast<double>(parts[i]) / static_cast<double>(o.done());
      out += "<rect x=\"" + Fixed(x) + "\" y=\"" + Fixed(y, 0) + "\" width=\"" + Fixed(w) + "\" height=\"22\" fill=\"" +
             kTryColours[i] + "\"><title>" + kTryNames[i] + ": " + Count(parts[i]) + " of " + Count(o.done()) +
             "</title></rect>\n";
      x += w;
    }
    // The share right at the first try, rounded to a whole percentage: 2 of 3 give 67%.
    out += "<text x=\"" + Fixed(kLabel + kBar + 8, 0) + "\" y=\"" + Fixed(y + 16, 0) + "\">" +
           Fixed(100.0 * static_cast<double>(o.first) / static_cast<double>(o.done()), 0) + "% first</text>\n";
  }
  out += "</svg>\n";
}

// A round step for an axis of `top` seconds: 1, 2 or 5 times a power of ten.
double AxisStep(double top) {
  // Aims at about four steps. The power of ten at or below top / 4 is multiplied by the first
  // factor that reaches top / 4: 7 s give 1.75, so a step of 2; 30 s give 7.5, so a step of 10.
  // `top` must be above 0, since log10 has no finite value at 0.
  const double rough = top / 4;
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (m * power >= rough) return m * power;
  // The largest factor again, in case rounding leaves `rough` just above ten times the power.
  return 10 * power;
}

// The median time per problem on each date, a line per operation.
void TimePlot(std::string& out, const LearnerSummary& s) {
  // The first entry is read right below, so an empty `days` has to leave here.
  if (s.days.empty()) return;
  std::int32_t first = s.days.begin()->first.first;
  std::int32_t last = first;
  double top_s = 0;
  // One pass finds the span of dates and the largest median in seconds. A date without a median
  // still widens the span.
  for (const auto& [key, times] : s.days) {
    first = std::min(first, key.first);
    last = std::max(last, key.first);
    if (const auto m = times.MedianMs()) top_s = std::max(top_s, *m / 1000);
  }
  // With no median above 0 the axis runs to 1 s: AxisStep and the division in y_of both need a
  // height above 0.
  if (top_s <= 0) top_s = 1;
  const double step = AxisStep(top_s);
  // Rounded up to whole steps, so that the highest dot is not above the top grid line: 7 s with a
  // step of 2 give 8.
  const double axis_top = std::ceil(top_s / step) * step;
  constexpr double kLeft = 56, kRight = 580, kTop = 30, kBottom = 210, kWidth = 600, kHeight = 250;
  // Dates are placed by the days between them, not evenly: with dates on days 0, 1 and 10, day 1
  // lies at 56 + 524 / 10 = 108.4. A single date goes to the middle, 318, as the formula would
  // divide by zero.
  auto x_of = [&](std::int32_t day) {
    if (first == last) return (kLeft + kRight) / 2;
    return kLeft + (kRight - kLeft) * (day - first) / static_cast<double>(last - first);
  };
  // SVG counts y downwards, so 0 s lies at 210 and axis_top at 30.
  auto y_of = [&](double seconds) { return kBottom - (kBottom - kTop) * seconds / axis_top; };

  out += "<svg class=\"times\" width=\"600\" height=\"250\" viewBox=\"0 0 " + Fixed(kWidth, 0) + " " +
         Fixed(kHeight, 0) + "\" role=\"img\" aria-label=\"median time per problem by date\">\n";
  // Axes, grid and labels.
  for (double v = 0; v <= axis_top + step / 2; v += step) {
    // v is summed up step by step; the half step of slack in the loop keeps the top line when
    // rounding takes the sum a little past axis_top.
    const double y = y_of(v);
    out += "<line x1=\"" + Fixed(kLeft, 0) + "\" y1=\"" + Fixed(y) + "\" x2=\"" + Fixed(kRight, 0) + "\" y2=\"" +
           Fixed(y) + "\" stroke=\"#CCC\"/><text x=\"" + Fixed(kLeft - 6, 0) + "\" y=\"" + Fixed(y + 4) +
           "\" text-anchor=\"end\">" + NumberText(v) + " s</text>\n";
  }
  out += "<line x1=\"" + Fixed(kLeft, 0) + "\" y1=\"" + Fixed(kBottom, 0) + "\" x2=\"" + Fixed(kRight, 0) + "\" y2=\"" +
         Fixed(kBottom, 0) + "\" stroke=\"#000\"/>\n";
  // The first date begins at its point and the last one ends at its point, so both labels stay
  // within the plot. A single date is centred and written once.
  out += "<text x=\"" + Fixed(x_of(first)) + "\" y=\"" + Fixed(kBottom + 18, 0) + "\" text-anchor=\"" +
         (first == last ? "middle" : "start") + "\">" + DateOfDays(first) + "</text>\n";
  if (last != first)
    out += "<text x=\"" + Fixed(x_of(last)) + "\" y=\"" + Fixed(kBottom + 18, 0) + "\" text-anchor=\"end\">" +
           DateOfDays(last) + "</text>\n";
  // One line per operation, a dot on each date.
  int legend = 0;
  for (RecordOperation op : kOperations) {
    // The dots are gathered apart from the line and written after it, because SVG draws later
    // elements on top.
    std::string points;
    std::string dots;
    for (const auto& [key, times] : s.days) {
      if (key.second != op) continue;
      const auto m = times.MedianMs();
      if (!m) continue;
      const std::string x = Fixed(x_of(key.first)), y = Fixed(y_of(*m / 1000));
      if (!points.empty()) points += ' ';
      points.append(x).append(",").append(y);
      dots.append("<circle cx=\"").append(x).append("\" cy=\"").append(y).append("\" r=\"3.5\" fill=\"");
      dots.append(kOperationColours[static_cast<int>(op)]).append("\"><title>").append(OperationName(op));
      dots.append(", ").append(DateOfDays(key.first)).append(": ").append(SecondsText(*m));
      dots.append("</title></circle>\n");
    }
    // An operation without a median on any date gets neither a line nor a place in the legend.
    if (points.empty()) continue;
    const char* colour = kOperationColours[static_cast<int>(op)];
    // A line through a single point shows nothing; there the dot alone marks the date.
    out.append("<polyline points=\"").append(points).append("\" fill=\"none\" stroke=\"").append(colour);
    out.append("\" stroke-width=\"2.5\"/>\n").append(dots);
    // `legend` counts only the operations drawn, so the entries follow each other without gaps:
    // 56, 186, 316 and so on.
    const double lx = kLeft + legend * 130.0;
    out += "<line x1=\"" + Fixed(lx, 0) + "\" y1=\"12\" x2=\"" + Fixed(lx + 18, 0) + "\" y2=\"12\" stroke=\"" + colour +
           "\" stroke-width=\"3\"/><text x=\"" + Fixed(lx + 23, 0) + "\" y=\"16\">" + OperationName(op) + "</text>\n";
    ++legend;
  }
  out += "</svg>\n";
}

// Rows are chosen by `tries`, while Bars goes by done(), so an operation with tries but no
// finished problem has a row here and no bar.
void Table(std::string& out, const LearnerSummary& s) {
  out +=
      "<table><tr><th>operation</th><th>problems</th><th>1st try</th><th>2nd try</th><th>3rd try</th>"
      "<th>wrong</th><th>median time</th></tr>\n";
  // Stays false when no operation gave a row; one line across all seven columns then stands in for
  // the rows.
  bool any = false;
  for (RecordOperation op : kOperations) {
    const OperationSummary& o = s.of(op);
    if (o.tries == 0) continue;
    any = true;
    const auto median = o.times.MedianMs();
    out += std::string("<tr><td>") + OperationName(op) + "</td><td>" + Count(o.outcomes.done()) + "</td><td>" +
           Count(o.outcomes.first) + "</td><td>" + Count(o.outcomes.second) + "</td><td>" + Count(o.outcomes.third) +
           "</td><td>" + Count(o.outcomes.wrong) + "</td><td>" + (median ? SecondsText(*median) : "-") + "</td></tr>\n";
  }
  if (!any) out += "<tr><td colspan=\"7\">no problems recorded</td></tr>\n";
  out += "</table>\n";
}

// Appends up to two blocks, each left out when it has nothing to show.
void MissedAndPatterns(std::string& out, const LearnerSummary& s, std::size_t most) {
  const auto missed = MostMissed(s, most);
  if (!missed.empty()) {
    out += "<p><b>Most often missed</b> (wrong at the first try): ";
    // Empty before the first problem and a comma from then on, so none trails at the end.
    std::string sep;
    for (const auto& [key, count] : missed) {
      out += sep + "<span class=\"problem\">" + Escape(ProblemText(key.operation, key.a, key.b)) + "</span> (" +
             Count(count) + "&times;)";
      sep = ", ";
    }
    out += "</p>\n";
  }
  // Gathered first, so that the table and its header are written only when some pattern was
  // counted.
  std::string rows;
  for (ColumnPattern pattern : kColumnPatterns) {
    const PatternTally tally = PatternOverall(s, pattern);
    if (tally.count == 0) continue;
    rows += std::string("<tr><td>") + PatternName(pattern) + "</td><td>" + Count(tally.count) + "</td><td>" +
            Escape(tally.example) + "</td></tr>\n";
  }
  if (!rows.empty())
    out += "<table class=\"patterns\"><tr><th>column pattern</th><th>times</th><th>for example</th></tr>\n" + rows +
           "</table>\n";
}

// The tests before the headings go with the early returns in Bars and TimePlot: when one of those
// changes, the test here has to follow, or a heading stands over nothing.
void Part(std::string& out, const LearnerSummary& s, const std::string& heading, std::size_t most) {
  out += "<section>\n<h2>" + Escape(heading) + "</h2>\n";
  Table(out, s);
  if (s.total().done() > 0) out += "<h3>Accuracy by try</h3>\n";
  Bars(out, s);
  if (!s.days.empty()) out += "<h3>Median time per problem, by date</h3>\n";
  TimePlot(out, s);
  MissedAndPatterns(out, s, most);
  out += "</section>\n";
}

}  // namespace

// Builds the page in memory, the class first and then the learners in the order of the summary.
// summary.whole_class is used without a test, so it must be set.
std::string RenderHtml(const Summary& summary) {
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<title>Learning record report</title>\n<style>\n"
      "body { font-family: sans-serif; margin: 24px; color: #000; background: #FFF; }\n"
      "section { margin-bottom: 32px; border-top: 2px solid #0000AA; }\n"
      "h2 { color: #0000AA; }\n"
      "table { border-collapse: collapse; margin: 8px 0; }\n"
      "th, td { border: 1px solid #AAA; padding: 2px 8px; text-align: right; }\n"
      "th:first-child, td:first-child, .patterns td, .patterns th { text-align: left; }\n"
      "h3 { font-size: 100%; margin: 16px 0 0 0; }\n"
      "svg { display: block; margin: 8px 0; font-size: 13px; }\n"
      ".problem { font-family: monospace; white-space: nowrap; }\n"
      "</style>\n</head>\n<body>\n<h1>Learning record report</h1>\n";
  out += "<p>" + Count(summary.learners.size()) + (summary.learners.size() == 1 ? " learner, " : " learners, ") +
         Count(summary.files) + (summary.files == 1 ? " file" : " files");
  const LearnerSummary& whole = *summary.whole_class;
  // The first ten characters are the date part of a time that begins YYYY-MM-DD. When first_time
  // is shorter, the dates are left out.
  if (whole.first_time.size() >= 10)
    out += ", " + Escape(whole.first_time.substr(0, 10)) + " to " + Escape(whole.last_time.substr(0, 10)) +
           " (dates in UTC)";
  out += ".</p>\n";
  // The last argument goes to MostMissed: 10 for the class, 5 for each learner.
  Part(out, whole, "Whole class", 10);
  for (const auto& learner : summary.learners) Part(out, *learner, learner->name, 5);
  out += "</body>\n</html>\n";
  return out;
}

}  // namespace qw
