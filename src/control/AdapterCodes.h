// The AdapterCode values: the display flavour whose form a screen draws.
// Read by every screen with more than one form and by the display set-up.
// 0 (an empty configuration file) names no flavour; since screens compare
// with kCga and kEgaVga only, it gets the text forms.
#pragma once

namespace qw {

inline constexpr int kMonochrome = 1;
inline constexpr int kCga = 2;
inline constexpr int kEgaVga = 3;

}  // namespace qw
