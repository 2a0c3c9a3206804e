// Test support: a PNG decoded to 8-bit RGB (or RGBA) bytes, whatever its
// colour type, for the tests that read back pictures: golden files, kitty
// images, browser screenshots.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace qw::test {

struct DecodedPng {
  unsigned width = 0;
  unsigned height = 0;
  std::vector<std::uint8_t> pixels;  // rows top to bottom, 3 (or 4) bytes a pixel
};

// Nothing when `bytes` are not a PNG libpng can read.
std::optional<DecodedPng> DecodePng(std::string_view bytes, bool with_alpha = false);

}  // namespace qw::test
