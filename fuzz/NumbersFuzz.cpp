// Fuzz target: TextValue on any text, and the round trip of number text: the
// text of a number read back is the number to 7 significant digits.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/Numbers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const qw::NumberScan scan = qw::ScanNumber(text);
  if (scan.end > size) std::abort();
  if (!scan.digits && scan.value != 0) std::abort();

  // Any 4 bytes are a single: its text must read back to itself.
  if (size >= 4) {
    float x;
    std::memcpy(&x, data, sizeof x);
    if (std::isfinite(x)) {
      const std::string shown = qw::NumberText(x);
      const double back = qw::TextValue(shown);
      const double tolerance = std::fabs(static_cast<double>(x)) * 5.0000001e-7;
      if (std::fabs(back - static_cast<double>(x)) > tolerance) std::abort();
      if (qw::ScanNumber(shown).end != shown.size()) std::abort();
    }
  }
  return 0;
}
