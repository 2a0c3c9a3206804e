#include "presenters/terminal/KittyEncoder.h"

#include <zlib.h>

#include <array>
#include <string_view>

#include "platform/Picture.h"
#include "presenters/PalettePng.h"
#include "presenters/terminal/EscapeSequences.h"
#include "presenters/terminal/PlainPages.h"

namespace qw {
namespace {

// The terminal takes at most this much base64 data in one escape sequence.
constexpr std::size_t kChunk = 4096;
// zlib with a small window: a page row of RGB is 1920 bytes, so a window of
// 4 KiB still sees the row above. A small hash table and symbol buffer
// (memory level 2): deflate needs about 24 KiB, and is quicker than with
// the default's 260 KiB on these pictures of long runs, for 4 % more bytes.
// The fastest level: half the time of the default level, for twice the
// bytes (a whole page of RGB: 7 KB in place of 3.5 KB).
constexpr int kWindowBits = 12;
constexpr int kMemoryLevel = 2;
constexpr int kLevel = 1;
// The page's PNG: its 4-bit rows deflated at the fastest level too.
constexpr PngDeflate kPageDeflate{1};

void AppendBase64(const unsigned char* data, std::size_t size, std::string& out) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::size_t i = 0;
  for (; i + 3 <= size; i += 3) {
    const unsigned v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
    out += kDigits[(v >> 6) & 63];
    out += kDigits[v & 63];
  }
  if (i < size) {
    unsigned v = data[i] << 16;
    if (i + 1 < size) v |= data[i + 1] << 8;
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
    out += i + 1 < size ? kDigits[(v >> 6) & 63] : '=';
    out += '=';
  }
}

// The pixels x0 to x0+w-1 of rows y0 to y0+h-1 as zlib-compressed RGB, one
// row at a time, so that no picture is kept.
std::string CompressedRgb(const Screen& screen, const PageCursor& cursor, int x0, int y0, int w, int h) {
  std::string packed;
  z_stream z{};
  if (deflateInit2(&z, kLevel, Z_DEFLATED, kWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY) != Z_OK) return packed;
  std::array<std::uint8_t, Screen::kWidth> colors{};
  std::array<unsigned char, Screen::kWidth * 3> rgb{};
  std::array<unsigned char, 4096> buffer{};
  for (int y = y0; y < y0 + h; ++y) {
    ShownRow(screen, cursor, y, x0, x0 + w, colors.data());
    for (int x = 0; x < w; ++x) {
      const Rgb& c = kPalette[colors[static_cast<std::size_t>(x0 + x)] & 15];
      rgb[static_cast<std::size_t>(3 * x)] = c.r;
      rgb[static_cast<std::size_t>(3 * x + 1)] = c.g;
      rgb[static_cast<std::size_t>(3 * x + 2)] = c.b;
    }
    z.next_in = rgb.data();
    z.avail_in = static_cast<uInt>(3 * w);
    const int flush = y + 1 == y0 + h ? Z_FINISH : Z_NO_FLUSH;
    int status;
    do {
      z.next_out = buffer.data();
      z.avail_out = static_cast<uInt>(buffer.size());
      status = deflate(&z, flush);
      packed.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - z.avail_out);
    } while (z.avail_out == 0 || (flush == Z_FINISH && status == Z_OK));
  }
  deflateEnd(&z);
  return packed;
}

std::string Base64(std::string_view data) {
  std::string encoded;
  encoded.reserve((data.size() + 2) / 3 * 4);
  AppendBase64(reinterpret_cast<const unsigned char*>(data.data()), data.size(), encoded);
  return encoded;
}

// The command `keys` with the base64 data, in chunks the terminal takes.
void AppendEncodedCommand(std::string_view keys, std::string_view encoded, std::string& out) {
  std::size_t at = 0;
  do {
    const bool last = at + kChunk >= encoded.size();
    out += esc::kKittyStart;
    if (at == 0) out += keys;
    out += last ? esc::kKittyLast : esc::kKittyMore;
    out.append(encoded.substr(at, kChunk));
    out += esc::kStringTerminator;
    at += kChunk;
  } while (at < encoded.size());
}

void AppendCommand(std::string_view keys, std::string_view data, std::string& out) {
  AppendEncodedCommand(keys, Base64(data), out);
}

// A frame edit (a=f) whose data comes in several chunks is drawn wrongly by
// kitty 0.26 (the rectangle shifted up, its lower rows black), so a change
// goes as edits of bands of its pixel rows, each with its data in one chunk.
// `edit(y, h, keys, data)` gives the keys and the data of the edit of pixel
// rows y to y + h - 1; false when out of memory for it. Says how many edits
// were appended; 0 when one could not be made.
template <typename Edit>
int AppendEdits(const Edit& edit, int y, int h, std::string& out) {
  std::string keys, data;
  if (!edit(y, h, keys, data)) return 0;
  std::string encoded = Base64(data);
  if (encoded.size() <= kChunk || h == 1) {
    // One pixel row of the page fits a chunk whatever it holds: 1,920 bytes
    // of RGB deflate to at most 1,937, 2,584 in base64.
    AppendEncodedCommand(keys, encoded, out);
    return 1;
  }
  // As many bands as the data fills chunks, with room to spare for rows
  // that deflate worse than the average; a band still too large is split
  // again.
  const int bands = std::min(h, static_cast<int>(encoded.size() * 5 / (kChunk * 4)) + 1);
  int made = 0;
  for (int band = 0; band < bands; ++band) {
    const int top = y + h * band / bands;
    const int bottom = y + h * (band + 1) / bands;
    const int n = AppendEdits(edit, top, bottom - top, out);
    if (n == 0) return 0;
    made += n;
  }
  return made;
}

// Pixel rows y0 to y0 + h - 1 of the page as shown, as a PNG of its 16
// colours (a sixth of the bytes of RGB to deflate, and a fifth of the data
// to send); false when out of memory for it.
bool AppendRowsPng(const Screen& screen, const PageCursor& cursor, int y0, int h, std::string& png) {
  const auto rows = [&](int y, std::uint8_t* colors) { ShownRow(screen, cursor, y0 + y, 0, Screen::kWidth, colors); };
  return AppendPalettePng(rows, kPageDeflate, png, h);
}

// The keys of a frame edit of the rectangle at (x, y) of size w by h.
std::string EditKeys(std::string_view start, int x, int y, int w, int h) {
  std::string keys(start);
  keys += "x=";
  esc::AppendNumber(keys, x);
  keys += ",y=";
  esc::AppendNumber(keys, y);
  keys += ",s=";
  esc::AppendNumber(keys, w);
  keys += ",v=";
  esc::AppendNumber(keys, h);
  keys += ',';
  return keys;
}

// Rows first_row to last_row (from 1) of image 1 replaced in place with the
// page's, as PNGs of their pixel rows.
void AppendKittyRows(const Screen& screen, const PageCursor& cursor, int first_row, int last_row, std::string& out) {
  const int y0 = (first_row - 1) * Screen::kCellHeight;
  const int h = (last_row - first_row + 1) * Screen::kCellHeight;
  const auto edit = [&](int y, int rows, std::string& keys, std::string& png) {
    keys = EditKeys(esc::kKittyEditPagePng, 0, y, Screen::kWidth, rows);
    return AppendRowsPng(screen, cursor, y, rows, png);
  };
  const std::size_t before = out.size();
  if (AppendEdits(edit, y0, h, out) == 0) {
    // Out of memory for a PNG: the rows as RGB.
    out.resize(before);
    AppendKittyCells(screen, cursor, first_row, 1, last_row, Screen::kCols, out);
  }
}

}  // namespace

void AppendKittyPage(const Screen& screen, const PageCursor& cursor, std::string& out) {
  // A text row shows the plain background when nothing is drawn on it and
  // the cursor is elsewhere.
  const auto plain = [&](int row) { return screen.page_row_blank(row) && !(cursor.shown && cursor.row == row); };
  bool any_plain = false;
  for (int row = 1; row <= Screen::kRows && !any_plain; ++row) any_plain = plain(row);
  if (!any_plain) {
    // The whole page as one PNG.
    std::string png;
    if (AppendRowsPng(screen, cursor, 0, Screen::kHeight, png)) {
      AppendCommand(esc::kKittyTransmitPagePng, png, out);
      return;
    }
    // Out of memory for the PNG: the page as RGB.
    std::string keys(esc::kKittyTransmitPage);
    keys += "s=";
    esc::AppendNumber(keys, Screen::kWidth);
    keys += ",v=";
    esc::AppendNumber(keys, Screen::kHeight);
    keys += ',';
    AppendCommand(keys, CompressedRgb(screen, cursor, 0, 0, Screen::kWidth, Screen::kHeight), out);
    return;
  }
  // The ready page in the background colour, and only the runs of rows that
  // show more deflated onto it: rows left plain cost nothing to encode. The
  // image is shown once it is whole.
  AppendCommand(esc::kKittyTransmitHiddenPagePng, PlainPagePng(screen.background()), out);
  for (int first = 1; first <= Screen::kRows; ++first) {
    if (plain(first)) continue;
    int last = first;
    while (last < Screen::kRows && !plain(last + 1)) ++last;
    AppendKittyRows(screen, cursor, first, last, out);
    first = last;
  }
  out += esc::kKittyShowPage;
}

int AppendKittyCells(const Screen& screen, const PageCursor& cursor, int first_row, int first_col, int last_row,
                     int last_col, std::string& out) {
  const int x = (first_col - 1) * Screen::kCellWidth;
  const int y = (first_row - 1) * Screen::kCellHeight;
  const int w = (last_col - first_col + 1) * Screen::kCellWidth;
  const int h = (last_row - first_row + 1) * Screen::kCellHeight;
  const auto edit = [&](int top, int rows, std::string& keys, std::string& rgb) {
    keys = EditKeys(esc::kKittyEditPage, x, top, w, rows);
    rgb = CompressedRgb(screen, cursor, x, top, w, rows);
    return !rgb.empty();  // empty: out of memory for zlib
  };
  return AppendEdits(edit, y, h, out);
}

}  // namespace qw
