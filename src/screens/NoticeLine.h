// The one line of notice shown under the title on the title, intro and
// closing screens: at most 30 characters.
#pragma once

#include <string_view>

namespace qw {

inline constexpr std::string_view kNoticeLine = "(C) 2026 The qwizard Project";

}  // namespace qw
