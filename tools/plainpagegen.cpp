// Build-time tool: writes, as C++, the graphics page filled with each of the
// 16 colours as the PNG the kitty terminal is sent (presenters/PalettePng),
// so that a picture whose text rows are mostly blank starts from a ready
// page in its background colour instead of deflating those rows.
//   plainpagegen OUTPUT.cpp
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/Screen.h"
#include "presenters/PalettePng.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: plainpagegen OUTPUT\n");
    return 2;
  }
  std::string text =
      "// Made by tools/plainpagegen.cpp when the program is built: the page in\n"
      "// each colour, as PNGs.\n"
      "#include \"presenters/terminal/PlainPages.h\"\n\n"
      "#include <array>\n\n"
      "namespace qw {\nnamespace {\n\n";
  std::string table = "const std::array<std::string_view, 16> kPlainPages = {\n";
  for (int color = 0; color < 16; ++color) {
    std::string png;
    const auto fill = [color](int, std::uint8_t* row) { std::memset(row, color, qw::Screen::kWidth); };
    // Made once, so as small as zlib makes it.
    if (!qw::AppendPalettePng(fill, qw::PngDeflate{12}, png)) {
      std::fprintf(stderr, "plainpagegen: cannot make the page's PNG\n");
      return 1;
    }
    const std::string name = "kPage" + std::to_string(color);
    text += "constexpr unsigned char ";
    text += name;
    text += "[] = {";
    for (std::size_t i = 0; i < png.size(); ++i) {
      text += i % 16 == 0 ? "\n    " : " ";
      text += std::to_string(static_cast<unsigned char>(png[i]));
      text += ',';
    }
    text += "\n};\n";
    table += "    std::string_view(reinterpret_cast<const char*>(";
    table += name;
    table += "), sizeof ";
    table += name;
    table += "),\n";
  }
  table += "};\n";
  text += table;
  text +=
      "\n}  // namespace\n\n"
      "std::string_view PlainPagePng(int color) { return kPlainPages[static_cast<std::size_t>(color & 15)]; }\n\n"
      "}  // namespace qw\n";
  std::ofstream file(argv[1], std::ios::binary);
  file << text;
  if (!file) {
    std::fprintf(stderr, "plainpagegen: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
