// The HTML report: self-contained, and drawn by a real browser with its
// plots on the page.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "report/ReportFormats.h"
#include "report/Summary.h"
#include "support/Files.h"
#include "support/Harness.h"
#include "support/Png.h"
#include "support/TryLine.h"

namespace qw {
namespace {

// The macro has to be a string literal, since it is joined to the path by the compiler. The
// closing slash lets file names be appended directly.
const std::string kFixtures = QWIZARD_SOURCE_DIR "/tests/report/fixtures/";

// Counts matches that do not overlap, going on behind each one. `part` must not be empty, because
// the search would then never move forward.
std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size()) ++count;
  return count;
}

// Reads both learners' fixtures line by line into one builder, telling it where each file ends,
// and renders the finished summary. The callbacks hold the builder by reference, so the visitor
// must not outlive it.
std::string ClassPage() {
  SummaryBuilder builder;
  RecordVisitor visitor;
  visitor.line = [&](const RecordLine& line, const LinePlace&) { builder.Add(line); };
  visitor.file_end = [&](const std::string&) { builder.EndFile(); };
  std::string error;
  // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a function
  // that returns a string.
  EXPECT_TRUE(ReadRecords({kFixtures + "ann.jsonl", kFixtures + "ben.jsonl"}, visitor, error)) << error;
  return RenderHtml(builder.Finish());
}

TEST(HtmlReport, NeedsNothingFromOutside) {
  const std::string page = ClassPage();
  // Searching backwards from position 0 can only match at the very start, so nothing may come
  // before the doctype.
  EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find("http"), std::string::npos);  // no link, no fetched font or style
  EXPECT_EQ(page.find("src="), std::string::npos);
  EXPECT_EQ(page.find("url("), std::string::npos);
  // One main landmark with one h1; the whole class and each learner in a
  // section, each with its bars and its times, a learner's with the facts
  // fluent by date.
  EXPECT_NE(page.find("<meta name=\"viewport\""), std::string::npos);
  EXPECT_EQ(Occurrences(page, "<main>"), 1u);
  EXPECT_EQ(Occurrences(page, "<h1>"), 1u);
  for (const char* heading : {">Whole class</h2>", ">ann</h2>", ">ben</h2>"})
    EXPECT_NE(page.find(heading), std::string::npos) << heading;
  EXPECT_EQ(Occurrences(page, "<section class=\"part learner\""), 2u);
  // Three are the class, ann and ben. Fluency is drawn for learners only, hence two of those.
  EXPECT_EQ(Occurrences(page, "<svg class=\"bars\""), 3u);
  EXPECT_EQ(Occurrences(page, "<svg class=\"times\""), 3u);
  EXPECT_EQ(Occurrences(page, "<svg class=\"fluency\""), 2u);
}

// Makes a try whose expected answer is a * b whatever `op` says, so it suits multiplication only.
// A wrong answer is one too high.
RecordLine Try(const std::string& learner, RecordOperation op, double a, double b, int try_number, bool right,
               double ms) {
  // A first try takes a new problem number and later tries keep it, so a second try has to be made
  // right after its first. The cases rely on braces evaluating their calls from left to right. The
  // numbers go on from case to case and only need to differ.
  static double problem = 0;
  RecordLine line = test::TryLine(op, a, b, a * b, right ? a * b : a * b + 1);
  line.learner = learner;
  line.time = "2026-12-01T09:00:00.000Z";
  if (try_number == 1) ++problem;
  line.problem = problem;
  line.try_number = try_number;
  line.ms = ms;
  return line;
}

std::string PageOf(const std::vector<RecordLine>& lines) {
  SummaryBuilder builder;
  for (const RecordLine& line : lines) builder.Add(line);
  return RenderHtml(builder.Finish());
}

// Every number that a plot draws, labels, gives as a tooltip or states in
// its name is the number the tables write.
TEST(HtmlReport, EveryNumberOnThePageAsTheTablesRoundIt) {
  using Op = RecordOperation;
  struct Case {
    const char* name;
    std::vector<RecordLine> lines;
    std::vector<std::string> shows;
  };
  // Each text is searched for in the finished page, so it has to match the markup exactly. In the
  // case of 3 of 8, 37.5% has to appear as 38% in the bar label, the name, the tooltip and the
  // fluency plot alike, and the five problems missed at first are right at the second try.
  const Case cases[] = {
      {"a day of times of 0",
       {Try("kim", Op::kMultiplication, 7, 8, 1, true, 0), Try("kim", Op::kMultiplication, 6, 8, 1, true, 0)},
       {"<title>multiplication, 2026-12-01: 0 s</title>", ">0 s</text>", "multiplication: 2026-12-01: 0 s",
        "title=\"7 x 8: 1 of 1 right at the first try, median 0 s, fluent\""}},
      {"times of 0.15 s: the axis in steps of 0.05 s",
       {Try("kim", Op::kMultiplication, 7, 8, 1, true, 150)},
       {">0.05 s</text>", ">0.1 s</text>", ">0.15 s</text>", "<title>multiplication, 2026-12-01: 0.15 s</title>"}},
      {"a time of 2.23872 s is 2.2 s, in the table as in the plot",
       {Try("kim", Op::kMultiplication, 7, 8, 1, true, 2238.72113856834)},
       {"<td>2.2 s</td>", "<title>multiplication, 2026-12-01: 2.2 s</title>", "multiplication: 2026-12-01: 2.2 s",
        "median 2.2 s, fluent", "<span class=\"t\">2.2 s</span>"}},
      {"3 of 8 right at the first try: 38%",
       {Try("kim", Op::kMultiplication, 2, 2, 1, true, 3000), Try("kim", Op::kMultiplication, 2, 3, 1, true, 3000),
        Try("kim", Op::kMultiplication, 2, 4, 1, true, 3000), Try("kim", Op::kMultiplication, 2, 5, 1, false, 3000),
        Try("kim", Op::kMultiplication, 2, 5, 2, true, 3000), Try("kim", Op::kMultiplication, 2, 6, 1, false, 3000),
        Try("kim", Op::kMultiplication, 2, 6, 2, true, 3000), Try("kim", Op::kMultiplication, 2, 7, 1, false, 3000),
        Try("kim", Op::kMultiplication, 2, 7, 2, true, 3000), Try("kim", Op::kMultiplication, 2, 8, 1, false, 3000),
        Try("kim", Op::kMultiplication, 2, 8, 2, true, 3000), Try("kim", Op::kMultiplication, 2, 9, 1, false, 3000),
        Try("kim", Op::kMultiplication, 2, 9, 2, true, 3000)},
       {">38% first</text>", "3 at the 1st try (38%), 5 at the 2nd", "<title>multiplication, 1st try: 3 of 8 (38%)",
        "2026-12-01: 3 of 8 facts fluent (38%)"}},
      {"every problem right at the first try: the whole label",
       {Try("kim", Op::kMultiplication, 7, 8, 1, true, 3000)},
       {">100% first</text>", "<title>2026-12-01: 1 of 1 facts fluent (100%)</title>"}},
  };
  // A digit, a point and three digits or more: a number with more than two
  // decimals. (Not std::regex: GCC 12 warns falsely inside it under the
  // sanitizers.)
  const auto long_fraction = [](const std::string& page) {
    // The bounds check lets the digit test look ahead near the end of the page.
    const auto digit = [&](std::size_t i) { return i < page.size() && page[i] >= '0' && page[i] <= '9'; };
    // Starts at 1 so that the character before the point exists. "1.234" is found, while "2.24" is
    // not.
    for (std::size_t i = 1; i + 3 < page.size(); ++i)
      if (page[i] == '.' && digit(i - 1) && digit(i + 1) && digit(i + 2) && digit(i + 3)) return true;
    return false;
  };
  for (const Case& c : cases) {
    const std::string page = PageOf(c.lines);
    for (const std::string& shown : c.shows) EXPECT_NE(page.find(shown), std::string::npos) << c.name << ": " << shown;
    // Nothing on the page, number or coordinate, has more than two decimals.
    EXPECT_FALSE(long_fraction(page)) << c.name;
  }
}

// Returns the first of the two paths that may be executed, or an empty string, which makes the
// test skip itself.
std::string FindChromium() {
  for (const char* name : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
    if (access(name, X_OK) == 0) return name;
  return "";
}

// Skips the leading # and reads the rest as hexadecimal, giving red, green and blue in one number,
// the same form as the pixel keys below.
unsigned long Hex(const char* colour) { return std::strtoul(colour + 1, nullptr, 16); }

// Writes the page to a temporary directory, has Chromium take a screenshot of it, and counts the
// pixels of each colour. This catches a plot that is in the markup but is not painted.
TEST(HtmlReport, AHeadlessBrowserDrawsThePlots) {
  const std::string chromium = FindChromium();
  if (chromium.empty()) GTEST_SKIP() << "chromium is not installed: the page is not drawn by a browser";
  test::TempDir dir;
  const std::filesystem::path page = dir.path() / "report.html";
  const std::filesystem::path shot = dir.path() / "report.png";
  // The stream is a temporary, closed at the end of this statement, so the page is fully on disk
  // before the browser opens it.
  std::ofstream(page) << ClassPage();
  std::filesystem::create_directory(dir.path() / "profile");
  // A hanging browser is ended after 120 seconds, and timeout then returns a failing status. The
  // profile lives in the temporary directory, apart from the user's own. Chromium will not start
  // as root with its sandbox, hence the extra option for that case.
  const std::string command = "timeout 120 '" + chromium +
                              "' --headless --disable-gpu --no-first-run --disable-background-networking "
                              "--disable-component-update --disable-sync --user-data-dir='" +
                              (dir.path() / "profile").string() + "' " + (geteuid() == 0 ? "--no-sandbox " : "") +
                              "--screenshot='" + shot.string() + "' --window-size=900,1400 'file://" + page.string() +
                              "' >'" + (dir.path() / "chromium.log").string() + "' 2>&1";
  const int status = std::system(command.c_str());
  // The exit status means something only if the shell exited normally, so that is tested first.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
  const auto image = test::DecodePng(test::TryReadWholeFile(shot).value_or(""), /*with_alpha=*/true);
  ASSERT_TRUE(image) << shot;
  EXPECT_EQ(image->width, 900u);

  // Pixels of every colour of the bars and of the time lines are on the
  // page: the plots were drawn, not only the tables.
  std::map<unsigned long, unsigned> count;
  // Four bytes make a pixel: red, green, blue and alpha. Alpha is left out of the key, so that it
  // compares with what Hex returns.
  for (std::size_t i = 0; i + 3 < image->pixels.size(); i += 4) {
    const unsigned long rgb = (static_cast<unsigned long>(image->pixels[i]) << 16) |
                              (static_cast<unsigned long>(image->pixels[i + 1]) << 8) | image->pixels[i + 2];
    ++count[rgb];
  }
  // Looking up a colour that was never counted gives 0, which fails the check. The limit for bars
  // is higher than that for lines because filled areas cover more pixels than thin strokes.
  for (const char* colour : kTryColours) EXPECT_GT(count[Hex(colour)], 500u) << "bar colour " << colour;
  for (int op : {0, 2, 3}) {  // the class practised these on both days
    const char* colour = kOperationColours[op];
    EXPECT_GT(count[Hex(colour)], 50u) << "line colour " << colour;
  }
}

}  // namespace
}  // namespace qw
