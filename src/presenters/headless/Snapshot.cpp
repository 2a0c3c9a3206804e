#include "presenters/headless/Snapshot.h"

#include <png.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

#include "platform/CodePage437.h"

namespace qw {

std::string SnapshotText(const Screen& screen) {
  std::string out;
  out.reserve(Screen::kRows * (Screen::kCols * 3 + 1));
  for (int row = 1; row <= Screen::kRows; ++row) {
    for (int col = 1; col <= Screen::kCols; ++col) {
      const Cell& c = screen.cell(row, col);
      AppendUtf8(out, c.printed ? Cp437ToUnicode(c.ch) : U' ');
    }
    out += '\n';
  }
  return out;
}

bool WritePng(const std::filesystem::path& path, const Picture& picture, std::string& error) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!file) {
    error = "cannot write " + path.string();
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    error = "cannot start a PNG";
    return false;
  }
  std::vector<png_byte> row(Screen::kWidth * 3);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    error = "cannot write " + path.string();
    return false;
  }
  png_init_io(png, file.get());
  png_set_compression_level(png, 1);
  png_set_IHDR(png, info, Screen::kWidth, Screen::kHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < Screen::kHeight; ++y) {
    for (int x = 0; x < Screen::kWidth; ++x) {
      const Rgb c = kPalette[picture[static_cast<std::size_t>(y * Screen::kWidth + x)] & 15];
      row[static_cast<std::size_t>(x * 3)] = c.r;
      row[static_cast<std::size_t>(x * 3 + 1)] = c.g;
      row[static_cast<std::size_t>(x * 3 + 2)] = c.b;
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  if (std::fflush(file.get()) != 0 || std::ferror(file.get())) {
    error = "cannot write " + path.string();
    return false;
  }
  return true;
}

bool WriteSnapshot(const std::filesystem::path& dir, const std::string& stem, const Screen& screen,
                   std::string& error) {
  const auto text_path = dir / (stem + ".txt");
  {
    std::ofstream text(text_path, std::ios::binary);
    text << SnapshotText(screen);
    text.flush();
    if (!text) {
      error = "cannot write " + text_path.string();
      return false;
    }
  }
  Picture picture;
  RenderPicture(screen, picture);
  return WritePng(dir / (stem + ".png"), picture, error);
}

}  // namespace qw
