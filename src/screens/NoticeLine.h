// The one line of notice shown under the title on the title, intro and
// closing screens. At most 30 characters fit the text frames; 29 keep it
// clear of the right edge of the closing screen's inner rectangle on the
// graphics page (x 440 falls in column 55).
#pragma once

#include <string_view>

namespace qw {

inline constexpr std::string_view kNoticeLine = "(C) 2026 The qwizard Project.";
static_assert(kNoticeLine.size() <= 29, "the notice line must stay inside the closing frame");

}  // namespace qw
