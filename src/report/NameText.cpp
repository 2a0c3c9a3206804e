// A learner's name as the text report and the CSV show it (ReportFormats.h).
#include <cstdio>
#include <string>
#include <string_view>

#include "report/ReportFormats.h"

namespace qw {

std::string EscapedName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  const auto code = [&out](unsigned c) {
    char text[8];
    std::snprintf(text, sizeof text, "\\u%04x", c);
    out += text;
  };
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    const auto next = i + 1 < name.size() ? static_cast<unsigned char>(name[i + 1]) : 0u;
    const auto after = i + 2 < name.size() ? static_cast<unsigned char>(name[i + 2]) : 0u;
    switch (c) {
      case '\\': out += "\\\\"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      case '\b': out += "\\b"; continue;
      case '\f': out += "\\f"; continue;
      default: break;
    }
    if (c < 0x20 || c == 0x7F) {
      code(c);
    } else if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {
      code(next);  // a C1 control, U+0080 to U+009F
      ++i;
    } else if (c == 0xE2 && next == 0x80 && (after == 0xA8 || after == 0xA9)) {
      code(0x2000u | (after - 0xA8 + 0x28));  // the line and paragraph separators
      i += 2;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace qw
