// The 8x14 glyphs of the 256 code page 437 characters, drawn into the graphics
// page by the screen model and into pictures by snapshots and the window.
// Row r of a glyph is one byte, bit 7 the leftmost pixel.
#pragma once

#include <cstdint>

namespace qw {

inline constexpr int kGlyphWidth = 8;
inline constexpr int kGlyphHeight = 14;

extern const std::uint8_t kGlyphs[256][kGlyphHeight];

}  // namespace qw
