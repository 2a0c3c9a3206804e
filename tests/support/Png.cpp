/*
 * Decodes a PNG held in memory in libpng's two steps, header then pixels; failure in either gives
 * nullopt.
 */
#include "support/Png.h"

#include <png.h>

namespace qw::test {

std::optional<DecodedPng> DecodePng(std::string_view bytes, bool with_alpha) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return std::nullopt;
  // Must precede PNG_IMAGE_SIZE, which depends on it: 640x350 takes 672000 bytes as RGB, 896000 as
  // RGBA.
  image.format = with_alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  DecodedPng out;
  out.width = image.width;
  out.height = image.height;
  out.pixels.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) return std::nullopt;
  return out;
}

}  // namespace qw::test
