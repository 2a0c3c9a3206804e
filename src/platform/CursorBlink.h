// How the PC's line-input cursor blinks: on for this long, then off for as
// long. The presenters that draw the cursor themselves blink it so: the
// window, and the web page, which takes the period from the program at its
// start. (A terminal blinks its own cursor.)
#pragma once

#include <chrono>

namespace qw {

inline constexpr std::chrono::milliseconds kCursorBlinkHalfPeriod{265};

}  // namespace qw
