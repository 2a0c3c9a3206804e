#include "presenters/PalettePng.h"

#include <png.h>

#include <array>
#include <csetjmp>
#include <cstring>

#include "platform/Picture.h"
#include "platform/Screen.h"

namespace qw {
namespace {

constexpr int kPngBitDepth = 4;
constexpr std::size_t kPngRowBytes = Screen::kWidth / 2;  // two pixels a byte

void AppendPng(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

void FlushNothing(png_structp) {}

// Packs a row of pixels two to a byte, the left one in the high half. Eight
// pixels at a time in one 64-bit word (read in little-endian order, as every
// host this program runs on stores it): a plain byte loop costs a tenth of
// a snapshot.
void PackRow(const std::uint8_t* from, png_byte* to) {
  static_assert(Screen::kWidth % 8 == 0);
  constexpr std::uint64_t kLow = 0x0F0F0F0F0F0F0F0Full;
  constexpr std::uint64_t kEven = 0x00FF00FF00FF00FFull;
  for (int x = 0; x < Screen::kWidth; x += 8, from += 8, to += 4) {
    std::uint64_t w;
    std::memcpy(&w, from, sizeof w);
    w &= kLow;
    // Each 16-bit lane: the left pixel (its low byte) shifted up, the right below.
    w = ((w & kEven) << 4) | ((w >> 8) & kEven);
    // The four lanes' low bytes side by side.
    w = (w | (w >> 8)) & 0x0000FFFF0000FFFFull;
    w = (w | (w >> 16)) & 0x00000000FFFFFFFFull;
    const auto packed = static_cast<std::uint32_t>(w);
    std::memcpy(to, &packed, sizeof packed);
  }
}

}  // namespace

bool AppendPalettePng(const PageRowSource& rows, const PngDeflate& deflate, std::string& out, int height) {
  const std::size_t kept = out.size();
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // Kept outside the setjmp frame: libpng longjmps back here on failure.
  std::array<std::uint8_t, Screen::kWidth> colors{};
  std::array<png_byte, kPngRowBytes> row{};
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    out.resize(kept);
    return false;
  }
  png_set_write_fn(png, &out, AppendPng, FlushNothing);
  png_set_compression_level(png, deflate.level);
  png_set_compression_window_bits(png, deflate.window_bits);
  png_set_compression_mem_level(png, deflate.memory_level);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_IHDR(png, info, Screen::kWidth, static_cast<png_uint_32>(height), kPngBitDepth, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::array<png_color, kPalette.size()> palette{};
  for (std::size_t i = 0; i < kPalette.size(); ++i) palette[i] = {kPalette[i].r, kPalette[i].g, kPalette[i].b};
  png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    rows(y, colors.data());
    PackRow(colors.data(), row.data());
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace qw
