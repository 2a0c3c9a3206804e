#include "presenters/PalettePng.h"

#include <libdeflate.h>

#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "platform/Picture.h"
#include "platform/Screen.h"

namespace qw {
namespace {

constexpr int kPngBitDepth = 4;
constexpr std::uint8_t kPngPaletteColour = 3;
constexpr std::size_t kPngRowBytes = Screen::kWidth / 2;  // two pixels a byte
constexpr std::uint8_t kFilterNone = 0;
constexpr std::string_view kPngSignature("\x89PNG\r\n\x1a\n", 8);

void AppendWord(std::uint32_t v, std::string& out) {
  const char bytes[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                         static_cast<char>(v)};
  out.append(bytes, sizeof bytes);
}

// One chunk: its length, its type and data, and their CRC.
void AppendChunk(std::string_view type, const void* data, std::size_t size, std::string& out) {
  AppendWord(static_cast<std::uint32_t>(size), out);
  const std::size_t typed = out.size();
  out.append(type);
  if (size > 0) out.append(static_cast<const char*>(data), size);
  AppendWord(libdeflate_crc32(0, out.data() + typed, out.size() - typed), out);
}

// Packs a row of pixels two to a byte, the left one in the high half. Eight
// pixels at a time in one 64-bit word (read in little-endian order, as every
// host this program runs on stores it): a plain byte loop costs a tenth of
// a snapshot.
void PackRow(const std::uint8_t* from, std::uint8_t* to) {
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

struct FreeCompressor {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

}  // namespace

bool AppendPalettePng(const PageRowSource& rows, const PngDeflate& deflate, std::string& out, int height) {
  const std::size_t kept = out.size();
  try {
    const std::unique_ptr<libdeflate_compressor, FreeCompressor> compressor(libdeflate_alloc_compressor(deflate.level));
    if (!compressor) return false;

    // The image data: each row its filter byte, then its packed pixels.
    const std::size_t row_size = 1 + kPngRowBytes;
    std::vector<std::uint8_t> raw(row_size * static_cast<std::size_t>(height));
    std::array<std::uint8_t, Screen::kWidth> colors{};
    for (int y = 0; y < height; ++y) {
      std::uint8_t* row = raw.data() + row_size * static_cast<std::size_t>(y);
      rows(y, colors.data());
      row[0] = kFilterNone;
      PackRow(colors.data(), row + 1);
    }
    std::vector<std::uint8_t> packed(libdeflate_zlib_compress_bound(compressor.get(), raw.size()));
    const std::size_t packed_size =
        libdeflate_zlib_compress(compressor.get(), raw.data(), raw.size(), packed.data(), packed.size());
    if (packed_size == 0) return false;  // cannot happen within the bound

    out.append(kPngSignature);
    std::uint8_t header[13] = {};
    const auto put_word = [&](std::size_t at, std::uint32_t v) {
      for (int i = 0; i < 4; ++i)
        header[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
    };
    put_word(0, Screen::kWidth);
    put_word(4, static_cast<std::uint32_t>(height));
    header[8] = kPngBitDepth;
    header[9] = kPngPaletteColour;
    // Compression, filter method and interlace: 0, the only ones there are.
    AppendChunk("IHDR", header, sizeof header, out);
    std::array<std::uint8_t, kPalette.size() * 3> palette{};
    for (std::size_t i = 0; i < kPalette.size(); ++i) {
      palette[3 * i] = kPalette[i].r;
      palette[3 * i + 1] = kPalette[i].g;
      palette[3 * i + 2] = kPalette[i].b;
    }
    AppendChunk("PLTE", palette.data(), palette.size(), out);
    AppendChunk("IDAT", packed.data(), packed_size, out);
    AppendChunk("IEND", nullptr, 0, out);
    return true;
  } catch (const std::bad_alloc&) {
    out.resize(kept);
    return false;
  }
}

}  // namespace qw
