// How the line-input cursor blinks where a presenter draws it itself: on
// for this long, then off for as long, as the PC's did. The window draws it
// so; the web page's cursor takes the period from the program at its start.
#pragma once

#include <chrono>

namespace qw {

inline constexpr std::chrono::milliseconds kCursorBlinkHalfPeriod{265};

}  // namespace qw
