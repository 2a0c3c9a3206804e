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

namespace qw {
namespace {

// The macro must be a string literal, since the compiler joins it to the path that follows.
const std::string kFixtures = QWIZARD_SOURCE_DIR "/tests/report/fixtures/";

// Each line read goes straight to the builder, and the end of each file is passed on as well.
// Finish comes only after the reading. A read error is noted without stopping, so the page is
// still made from what was read.
std::string ClassPage() {
  SummaryBuilder builder;
  RecordVisitor visitor;
  visitor.line = [&](const RecordLine& line, const LinePlace&) { builder.Add(line); };
  visitor.file_end = [&](const std::string&) { builder.EndFile(); };
  std::string error;
  EXPECT_TRUE(ReadRecords({kFixtures + "ann.jsonl", kFixtures + "ben.jsonl"}, visitor, error)) << error;
  return RenderHtml(builder.Finish());
}

TEST(HtmlReport, NeedsNothingFromOutside) {
  const std::string page = ClassPage();
  // A search with rfind limited to position 0 asks whether the page starts with this text.
  EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_EQ(page.find("<script"), std::string::npos);
  // Even a namespace address on an inline SVG would be found by this search; SVG inside HTML does
  // not need one.
  EXPECT_EQ(page.find("http"), std::string::npos);  // no link, no fetched font or style
  EXPECT_EQ(page.find("src="), std::string::npos);
  EXPECT_EQ(page.find("url("), std::string::npos);
  // The whole class and each learner, each with its bars and its times.
  for (const char* heading : {"<h2>Whole class</h2>", "<h2>ann</h2>", "<h2>ben</h2>"})
    EXPECT_NE(page.find(heading), std::string::npos) << heading;
  // The three of each kind belong to the class, ann and ben. Stepping one character past each hit
  // keeps the search from finding the same tag for ever.
  std::size_t bars = 0, times = 0;
  for (std::size_t at = 0; (at = page.find("<svg class=\"bars\"", at)) != std::string::npos; ++at) ++bars;
  for (std::size_t at = 0; (at = page.find("<svg class=\"times\"", at)) != std::string::npos; ++at) ++times;
  EXPECT_EQ(bars, 3u);
  EXPECT_EQ(times, 3u);
}

// An empty result means that neither path can be executed, and the test is then skipped.
std::string FindChromium() {
  for (const char* name : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
    if (access(name, X_OK) == 0) return name;
  return "";
}

// The first character, the "#", is stepped over: "#123456" becomes 0x123456, the form in which the
// pixels are counted.
unsigned long Hex(const char* colour) { return std::strtoul(colour + 1, nullptr, 16); }

TEST(HtmlReport, AHeadlessBrowserDrawsThePlots) {
  const std::string chromium = FindChromium();
  if (chromium.empty()) GTEST_SKIP() << "chromium is not installed: the page is not drawn by a browser";
  test::TempDir dir;
  const std::filesystem::path page = dir.path() / "report.html";
  const std::filesystem::path shot = dir.path() / "report.png";
  // The temporary stream is closed at the end of the statement, so the whole page is on disk
  // before the browser opens it.
  std::ofstream(page) << ClassPage();
  std::filesystem::create_directory(dir.path() / "profile");
  // A browser that hangs is ended after 120 seconds, and its profile stays in the temporary
  // folder. Chromium will not start its sandbox as root, so the sandbox is turned off for that
  // user only.
  const std::string command = "timeout 120 '" + chromium +
                              "' --headless --disable-gpu --no-first-run --disable-background-networking "
                              "--disable-component-update --disable-sync --user-data-dir='" +
                              (dir.path() / "profile").string() + "' " + (geteuid() == 0 ? "--no-sandbox " : "") +
                              "--screenshot='" + shot.string() + "' --window-size=900,1400 'file://" + page.string() +
                              "' >'" + (dir.path() / "chromium.log").string() + "' 2>&1";
  const int status = std::system(command.c_str());
  // The exit status has a meaning only after a normal exit, so that is asked first. A timeout also
  // ends up here, as its status is not 0.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
  // With alpha each pixel takes four bytes, the step of the loop below.
  const auto image = test::DecodePng(test::TryReadWholeFile(shot).value_or(""), /*with_alpha=*/true);
  ASSERT_TRUE(image) << shot;
  EXPECT_EQ(image->width, 900u);

  // Pixels of every colour of the bars and of the time lines are on the
  // page: the plots were drawn, not only the tables.
  std::map<unsigned long, unsigned> count;
  for (std::size_t i = 0; i + 3 < image->pixels.size(); i += 4) {
    // Red, green and blue are packed into one number, with 0x12, 0x34, 0x56 giving 0x123456. The
    // alpha byte is left out.
    const unsigned long rgb = (static_cast<unsigned long>(image->pixels[i]) << 16) |
                              (static_cast<unsigned long>(image->pixels[i + 1]) << 8) | image->pixels[i + 2];
    ++count[rgb];
  }
  // Only exact colours count, not the blended pixels along an edge. A colour that is absent reads
  // as 0 from the map and fails. The thin time lines below are held to a lower number than the
  // bars.
  for (const char* colour : kTryColours) EXPECT_GT(count[Hex(colour)], 500u) << "bar colour " << colour;
  for (int op : {0, 2, 3}) {  // the class practised these on both days
    const char* colour = kOperationColours[op];
    EXPECT_GT(count[Hex(colour)], 50u) << "line colour " << colour;
  }
}

}  // namespace
}  // namespace qw
