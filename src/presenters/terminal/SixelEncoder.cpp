#include "presenters/terminal/SixelEncoder.h"

#include <array>
#include <bitset>

#include "platform/Screen.h"

namespace qw {
namespace {

constexpr int kBandRows = 6;

void AppendNumber(std::string& out, int n) { out += std::to_string(n); }

// A run of `count` sixels with the same six bits.
void AppendRun(std::string& out, char sixel, int count) {
  if (count <= 3) {
    out.append(static_cast<std::size_t>(count), sixel);
  } else {
    out += '!';
    AppendNumber(out, count);
    out += sixel;
  }
}

int Percent(std::uint8_t v) { return (v * 100 + 127) / 255; }

}  // namespace

void AppendSixelImage(const Picture& picture, std::string& out) {
  constexpr int w = Screen::kWidth;
  constexpr int h = Screen::kHeight;
  // P2 = 1: the pixels are all given, the terminal keeps nothing of its own.
  out += "\x1bP0;1;0q\"1;1;";
  AppendNumber(out, w);
  out += ';';
  AppendNumber(out, h);
  for (int c = 0; c < 16; ++c) {
    out += '#';
    AppendNumber(out, c);
    out += ";2;";
    AppendNumber(out, Percent(kPalette[static_cast<std::size_t>(c)].r));
    out += ';';
    AppendNumber(out, Percent(kPalette[static_cast<std::size_t>(c)].g));
    out += ';';
    AppendNumber(out, Percent(kPalette[static_cast<std::size_t>(c)].b));
  }
  std::array<char, w> bits{};
  for (int y0 = 0; y0 < h; y0 += kBandRows) {
    const int rows = y0 + kBandRows <= h ? kBandRows : h - y0;
    std::bitset<16> present;
    for (int dy = 0; dy < rows; ++dy) {
      const std::uint8_t* line = &picture[static_cast<std::size_t>((y0 + dy) * w)];
      for (int x = 0; x < w; ++x) present.set(line[x] & 15);
    }
    bool first = true;
    for (int c = 0; c < 16; ++c) {
      if (!present.test(static_cast<std::size_t>(c))) continue;
      bits.fill(0);
      for (int dy = 0; dy < rows; ++dy) {
        const std::uint8_t* line = &picture[static_cast<std::size_t>((y0 + dy) * w)];
        for (int x = 0; x < w; ++x) {
          if ((line[x] & 15) == c)
            bits[static_cast<std::size_t>(x)] = static_cast<char>(bits[static_cast<std::size_t>(x)] | (1 << dy));
        }
      }
      int end = w;  // blank sixels at the end of a colour's row need not be sent
      while (end > 0 && bits[static_cast<std::size_t>(end - 1)] == 0) --end;
      if (!first) out += '$';
      first = false;
      out += '#';
      AppendNumber(out, c);
      int x = 0;
      while (x < end) {
        const char b = bits[static_cast<std::size_t>(x)];
        int run = 1;
        while (x + run < end && bits[static_cast<std::size_t>(x + run)] == b) ++run;
        AppendRun(out, static_cast<char>('?' + b), run);
        x += run;
      }
    }
    if (y0 + kBandRows < h) out += '-';
  }
  out += "\x1b\\";
}

}  // namespace qw
