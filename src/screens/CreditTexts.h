// The people and groups the credits screen names, kept here in one place.
// They follow the AUTHORS file: change both together. The credits screen
// (ShowCreditsAndInstructions) reads them.
#pragma once

#include <cstddef>
#include <string_view>

namespace qw {

inline constexpr std::string_view kProgrammerCredit = "qwizard team";
inline constexpr std::string_view kDebuggerCredit = "The qwizard Project";
inline constexpr std::string_view kBetaTesterCredit = "The qwizard Project";

// The layout's lengths: the longest line then ends in column 68, inside both
// the CGA frame and the graphics frame's inner rectangle (whose insides end
// in column 69). Longer names would run into the frames.
inline constexpr std::size_t kProgrammerCreditMax = 12;
inline constexpr std::size_t kDebuggerCreditMax = 42;
inline constexpr std::size_t kBetaTesterCreditMax = 43;
static_assert(kProgrammerCredit.size() <= kProgrammerCreditMax);
static_assert(kDebuggerCredit.size() <= kDebuggerCreditMax);
static_assert(kBetaTesterCredit.size() <= kBetaTesterCreditMax);

}  // namespace qw
