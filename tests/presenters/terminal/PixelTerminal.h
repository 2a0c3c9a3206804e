// Test support: the picture a pixel terminal shows, read back from the frames
// the renderer sends. Sixel images are painted as a terminal in sixel
// display mode paints them (from the top-left, P2 = 1: only the pixels an
// image sets change), kitty image 1 is made (shown at once, or shown by a
// later command of the same frame), changed in place and deleted as its
// commands say (from RGB or a PNG; a change in place with its data in one
// chunk, as kitty 0.26 needs), and a cleared screen clears the picture.
// Colours are read back as the colour numbers whose exact colours were sent.
#pragma once

#include <zlib.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Picture.h"
#include "platform/Screen.h"
#include "support/Png.h"

namespace qw::test {

// A test feeds the renderer's frames in order to one object, then compares canvas() with the
// picture it expects and checks that errors() is empty. The picture and the kitty state carry over
// from frame to frame, so a frame that sends only changes needs those before it. Problems are
// collected as text and do not stop the reading.
class PixelTerminal {
 public:
  // Outside the colour numbers 0 to 15, so an unpainted pixel never equals a painted one.
  static constexpr std::uint8_t kNothing = 255;  // no picture there

  PixelTerminal() : canvas_(kSize, kNothing) {}

  // Looks for a screen clear, a sixel image or a kitty command and steps over all other bytes one
  // by one, so text and cursor moves have no effect. Each sequence must be whole within its frame.
  void Feed(std::string_view frame) {
    std::size_t i = 0;
    while (i < frame.size()) {
      if (frame.compare(i, 4, "\x1b[2J") == 0) {
        canvas_.assign(kSize, kNothing);
        i += 4;
      } else if (frame.compare(i, 2, "\x1bP") == 0) {
        const std::size_t end = frame.find("\x1b\\", i);
        if (end == std::string_view::npos) return Fail("a sixel image without its end");
        Sixel(frame.substr(i + 2, end - i - 2));
        i = end + 2;
      } else if (frame.compare(i, 3, "\x1b_G") == 0) {
        const std::size_t end = frame.find("\x1b\\", i);
        if (end == std::string_view::npos) return Fail("a kitty command without its end");
        Kitty(frame.substr(i + 3, end - i - 3));
        i = end + 2;
      } else {
        ++i;
      }
    }
    if (hidden_) Fail("a kitty image made and not shown by the end of the frame");
  }

  const Picture& canvas() const { return canvas_; }
  // What went wrong in reading the frames, empty when nothing did.
  const std::string& errors() const { return errors_; }

 private:
  static constexpr std::size_t kSize = static_cast<std::size_t>(Screen::kWidth * Screen::kHeight);
  static constexpr std::size_t kChunk = 4096;  // the most base64 data one kitty command carries

  // Adds to the errors and returns. Used as "return Fail(...)" it also abandons the command being
  // read; used alone, reading goes on.
  void Fail(const std::string& what) { errors_ += what + "; "; }

  // Sixel gives colours in percent, so a channel is rounded to the nearest: 170 becomes 17127 /
  // 255 = 67, and 85 becomes 33.
  static int Percent(std::uint8_t v) { return (v * 100 + 127) / 255; }

  // Walks the image data with a current register, a column x and the top row of the current band
  // of six rows. Registers are forgotten between images, so each image has to define the ones it
  // paints with.
  void Sixel(std::string_view body) {
    const std::size_t q = body.find('q');
    if (q == std::string_view::npos || body.substr(0, q) != "0;1;0")
      return Fail("a sixel image that is not P2=1: " + std::string(body.substr(0, q)));
    std::array<int, 256> color_of{};  // register to colour number, -1 when not defined
    color_of.fill(-1);
    int reg = 0, x = 0, band = 0;
    bool painted = false;
    std::size_t i = q + 1;
    // Reads the digits at i and leaves i on the first character after them; with no digit there it
    // gives 0.
    auto number = [&] {
      int n = 0;
      while (i < body.size() && std::isdigit(static_cast<unsigned char>(body[i]))) n = n * 10 + (body[i++] - '0');
      return n;
    };
    while (i < body.size()) {
      const char ch = body[i];
      if (ch == '"') {
        ++i;
        // The four raster attributes are read only to get past them.
        for (int k = 0; k < 4 && i < body.size(); ++k) {
          number();
          if (i < body.size() && body[i] == ';') ++i;
        }
      } else if (ch == '#') {
        ++i;
        // "#5" selects register 5; "#5;2;67;0;0" also defines it, as 67 percent red. The mask
        // keeps the index inside the table.
        reg = number() & 255;
        if (i < body.size() && body[i] == ';') {
          ++i;
          // xterm takes a register's colour only when it comes before the
          // image's pixels.
          if (painted) Fail("a colour register defined after pixels");
          if (number() != 2) Fail("a colour register not in RGB");
          int rgb[3] = {0, 0, 0};
          for (int& v : rgb) {
            if (i < body.size() && body[i] == ';') ++i;
            v = number();
          }
          // Forgets the register's earlier colour, so that a new definition outside the palette is
          // reported and not hidden by the old one.
          color_of[static_cast<std::size_t>(reg)] = -1;
          for (int c = 0; c < 16; ++c) {
            const Rgb& p = kPalette[static_cast<std::size_t>(c)];
            if (Percent(p.r) == rgb[0] && Percent(p.g) == rgb[1] && Percent(p.b) == rgb[2])
              color_of[static_cast<std::size_t>(reg)] = c;
          }
          if (color_of[static_cast<std::size_t>(reg)] < 0) Fail("a register in no colour of the palette");
        }
      } else if (ch == '$') {
        // Back to the left edge of the same band, where another colour can be laid over the first;
        // '-' goes on to the next six rows.
        x = 0, ++i;
      } else if (ch == '-') {
        x = 0, band += 6, ++i;
      } else if (ch == '!' || (ch >= '?' && ch <= '~')) {
        // "!12~" paints twelve columns, a bare "~" one.
        int repeat = 1;
        if (ch == '!') {
          ++i;
          repeat = number();
        }
        if (i >= body.size()) break;
        // The offset from '?' holds six pixels, the lowest bit on top: 'A' is 2 and sets only the
        // second row of the band, '~' is 63 and sets all six.
        const int bits = body[i++] - '?';
        painted = true;
        // A blank column may use an undefined register, as it only moves x.
        if (bits != 0 && color_of[static_cast<std::size_t>(reg)] < 0) Fail("pixels in a register never defined");
        for (int k = 0; k < repeat; ++k, ++x) {
          for (int dy = 0; dy < 6; ++dy) {
            // An unset bit leaves the pixel as it was, which is what P2 = 1 asks for.
            if (!((bits >> dy) & 1)) continue;
            if (x >= Screen::kWidth || band + dy >= Screen::kHeight) {
              Fail("a pixel off the page");
              continue;
            }
            canvas_[static_cast<std::size_t>((band + dy) * Screen::kWidth + x)] =
                static_cast<std::uint8_t>(color_of[static_cast<std::size_t>(reg)]);
          }
        }
      } else {
        Fail(std::string("a stray character in a sixel image: ") + ch);
        ++i;
      }
    }
  }

  // Splits a command into its keys, before the semicolon, and its base64 data, after it. Data may
  // come in chunks: the first one's keys are kept in command_, and Run is called when a chunk
  // comes without m=1.
  void Kitty(std::string_view command) {
    const std::size_t semi = command.find(';');
    std::map<std::string, std::string> keys;
    const std::string_view control = command.substr(0, semi);
    for (std::size_t at = 0; at < control.size();) {
      std::size_t comma = control.find(',', at);
      if (comma == std::string_view::npos) comma = control.size();
      const std::string_view kv = control.substr(at, comma - at);
      const std::size_t eq = kv.find('=');
      if (eq != std::string_view::npos) keys[std::string(kv.substr(0, eq))] = std::string(kv.substr(eq + 1));
      at = comma + 1;
    }
    // A chunk that continues has m but no a. Anything else starts a new command, which is an error
    // while data is still due.
    if (keys.count("a") == 0 && keys.count("m") != 0 && pending_) {
      // A further chunk of the data of the command before.
    } else {
      if (pending_) Fail("a kitty command while another's data was still coming");
      command_ = keys;
      data_.clear();
      chunks_ = 0;
      pending_ = true;
    }
    if (semi != std::string_view::npos) {
      if (command.size() - semi - 1 > kChunk) Fail("a kitty chunk of more than 4096 bytes");
      data_ += command.substr(semi + 1);
    }
    ++chunks_;
    if (keys.count("m") && keys["m"] == "1") return;
    pending_ = false;
    Run();
  }

  // Carries out the command once its data is complete. Looking up a missing key with [] adds it as
  // an empty entry, so keys tested by count(), such as o, s and v for a PNG, must not be read that
  // way earlier.
  void Run() {
    const std::string action = command_.count("a") ? command_["a"] : "t";
    if (command_["q"] != "2") Fail("a kitty command that asks for a reply");
    if (action == "d") {
      canvas_.assign(kSize, kNothing);
      hidden_ = false;
      return;
    }
    if (action == "p") {
      if (command_["i"] != "1" || command_["C"] != "1") return Fail("not image 1 shown where the cursor stays");
      if (!hidden_) Fail("a kitty image shown that was not made hidden");
      // The pixels were already painted when the image was made, so showing it only clears the
      // flag.
      hidden_ = false;
      return;
    }
    if (action != "T" && action != "t" && action != "f") return Fail("a kitty action not known here: " + action);
    const bool png = command_["f"] == "100";
    if (command_["i"] != "1" || (command_["f"] != "24" && !png)) return Fail("not image 1 in 24-bit RGB or PNG");
    if (action == "f" && (command_["r"] != "1" || command_["X"] != "1"))
      return Fail("a change that is not to the root frame, pixels overwritten");
    // kitty 0.26 draws a frame edit whose data came in several chunks wrongly.
    if (action == "f" && chunks_ > 1) Fail("a frame edit in " + std::to_string(chunks_) + " chunks");
    if (png && command_.count("o")) return Fail("a PNG compressed again");
    if (action == "t") hidden_ = true;
    // Raw RGB needs its size from the keys s and v, while a PNG brings its own, checked against
    // those keys when they are given.
    int w = png ? 0 : std::stoi(command_["s"]), h = png ? 0 : std::stoi(command_["v"]);
    // Only a change in place has an offset; a new image starts at the top-left corner.
    const int x0 = action == "f" ? std::stoi(command_["x"]) : 0;
    const int y0 = action == "f" ? std::stoi(command_["y"]) : 0;
    std::string bytes = Base64(data_);
    if (png) {
      const auto image = DecodePng(bytes);
      if (!image) return Fail("kitty data that is not a PNG that decodes");
      w = static_cast<int>(image->width);
      h = static_cast<int>(image->height);
      if ((command_.count("s") && command_["s"] != std::to_string(w)) ||
          (command_.count("v") && command_["v"] != std::to_string(h)))
        return Fail("a PNG of another size than the command gives");
      bytes.assign(image->pixels.begin(), image->pixels.end());
    } else if (command_["o"] == "z") {
      // The buffer has exactly the rectangle's size: longer data makes uncompress fail, and
      // shorter data is caught by comparing the size.
      std::string raw(static_cast<std::size_t>(w * h * 3), '\0');
      uLongf size = static_cast<uLongf>(raw.size());
      if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                     static_cast<uLong>(bytes.size())) != Z_OK ||
          size != raw.size())
        return Fail("kitty data that does not inflate to the rectangle");
      bytes = raw;
    }
    // Three bytes a pixel, so 2 by 3 pixels need 18. The loops below index bytes on the strength
    // of this check.
    if (bytes.size() != static_cast<std::size_t>(w * h * 3)) return Fail("kitty data not of the rectangle's size");
    // A new image replaces the whole picture, while a change in place keeps what lies outside its
    // rectangle.
    if (action != "f") canvas_.assign(kSize, kNothing);
    if (x0 < 0 || y0 < 0 || x0 + w > Screen::kWidth || y0 + h > Screen::kHeight)
      return Fail("a rectangle off the page");
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const std::size_t at = static_cast<std::size_t>((y * w + x) * 3);
        // Kitty data carries full bytes, so the match is exact, unlike the rounded percentages of
        // sixel.
        int color = -1;
        for (int c = 0; c < 16; ++c) {
          const Rgb& p = kPalette[static_cast<std::size_t>(c)];
          if (static_cast<std::uint8_t>(bytes[at]) == p.r && static_cast<std::uint8_t>(bytes[at + 1]) == p.g &&
              static_cast<std::uint8_t>(bytes[at + 2]) == p.b)
            color = c;
        }
        if (color < 0) return Fail("a kitty pixel in no colour of the palette");
        canvas_[static_cast<std::size_t>((y0 + y) * Screen::kWidth + x0 + x)] = static_cast<std::uint8_t>(color);
      }
    }
  }

  // Each character adds six bits, and a byte is taken off the top whenever eight are there. For
  // "TQ==", T is 19 and Q 16, which makes 1232 in twelve bits; shifted right by four that is 77,
  // 'M', and the '=' ends the reading.
  std::string Base64(const std::string& text) {
    std::string out;
    unsigned value = 0;
    int bits = 0;
    for (char ch : text) {
      int v;
      if (ch >= 'A' && ch <= 'Z')
        v = ch - 'A';
      else if (ch >= 'a' && ch <= 'z')
        v = ch - 'a' + 26;
      else if (ch >= '0' && ch <= '9')
        v = ch - '0' + 52;
      else if (ch == '+')
        v = 62;
      else if (ch == '/')
        v = 63;
      else if (ch == '=')
        break;
      else {
        Fail("a character outside base64");
        continue;
      }
      value = (value << 6) | static_cast<unsigned>(v);
      bits += 6;
      if (bits >= 8) {
        bits -= 8;
        out += static_cast<char>((value >> bits) & 0xFF);
      }
    }
    return out;
  }

  // Row by row: pixel x, y is at y * Screen::kWidth + x.
  Picture canvas_;
  std::string errors_;
  std::map<std::string, std::string> command_;
  // Still base64, joined over all chunks and decoded only in Run, so a chunk may end anywhere
  // within a group of characters.
  std::string data_;
  bool pending_ = false;
  int chunks_ = 0;       // of the command whose data is coming
  bool hidden_ = false;  // image 1 made and not shown yet
};

}  // namespace qw::test
