// The 640x350 picture that the screen shows, as colour numbers 0 to 15: in
// text mode each cell drawn with the 8x14 font in its colours, in graphics
// mode the page with value 0 shown as the background colour. Snapshots, the
// window, the web page and the sixel output draw from it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Screen.h"

namespace qw {

struct Rgb {
  std::uint8_t r, g, b;
};

// The exact colours of the 16 colour numbers.
inline constexpr std::array<Rgb, 16> kPalette = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

// A colour number's colour as 0xRRGGBB: the one conversion that the window,
// the snapshots and the tests take their colours from.
constexpr std::uint32_t PaletteRgb(int colour) {
  const Rgb& c = kPalette[static_cast<std::size_t>(colour & 15)];
  return (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
}

using Picture = std::vector<std::uint8_t>;  // Screen::kWidth * Screen::kHeight colour numbers

// Draws the whole picture into `out` (resized as needed).
void RenderPicture(const Screen& screen, Picture& out);

// Draws the pixels of one text cell (row, col) into `out`, a full picture.
void RenderCell(const Screen& screen, int row, int col, Picture& out);

// An area of the picture, in pixels.
struct PictureArea {
  int x, y, width, height;
};

// Brings `picture` up to date with `changes`, the changes just taken from
// `screen`, drawing only what changed, and gives the areas that now differ
// (for a presenter that uploads only those): per text row the span of its
// changed cells, after a scroll rows 1 to 24 whole, and the whole picture
// when `picture` is empty, after a mode change, or when every row scrolled.
std::vector<PictureArea> UpdatePicture(const Screen& screen, const ScreenChanges& changes, Picture& picture);

}  // namespace qw
