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

// Longer names would run past the right edge of the frames (the CGA frame's
// inside ends in column 69, the graphics frame's inner rectangle just after).
inline constexpr std::size_t kProgrammerCreditMax = 12;
inline constexpr std::size_t kDebuggerCreditMax = 42;
inline constexpr std::size_t kBetaTesterCreditMax = 43;
static_assert(kProgrammerCredit.size() <= kProgrammerCreditMax);
static_assert(kDebuggerCredit.size() <= kDebuggerCreditMax);
static_assert(kBetaTesterCredit.size() <= kBetaTesterCreditMax);

}  // namespace qw
