// Fuzz target: the learning record's lines, on any bytes: each line parsed,
// summed up and rendered in every form, as `qwizard report` does; and each
// line read whole, keys and all, written again as the record's writer
// would.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "report/RecordReader.h"
#include "report/ReportFormats.h"
#include "report/Summary.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  qw::SummaryBuilder builder;
  qw::RecordLine line;
  qw::RecordLine whole;
  std::string why;
  for (std::size_t start = 0; start <= bytes.size();) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    const std::string_view one = bytes.substr(start, end - start);
    if (qw::ParseRecordLine(one, line, why))
      builder.Add(line);
    else if (why.empty())
      std::abort();  // every skipped line says why
    if (qw::ParseRecordLine(one, whole, why, qw::RowKeys::kKept) && qw::FormatRecordLine(whole).empty()) std::abort();
    start = end + 1;
  }
  builder.EndFile();
  const qw::Summary summary = builder.Finish();
  const std::string text = qw::RenderText(summary);
  if (text.find('\x1b') != std::string::npos) std::abort();  // nothing from a record reaches a terminal raw
  const std::string page = qw::RenderHtml(summary);
  if (page.find("<script") != std::string::npos) std::abort();
  qw::RenderCsv(summary);
  qw::RenderCsvFacts(summary);
  qw::RenderCsvDates(summary);
  return 0;
}
