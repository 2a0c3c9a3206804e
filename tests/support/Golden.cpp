/*
 * Checks a screen against stored files, or writes those files when the environment asks for it.
 * MatchesGolden has MatchesGoldenText settle the snapshot text first and goes on to the pixels
 * only when that succeeded. Both take their paths from GoldenPath, and a mismatch comes back as an
 * assertion failure that tells where the first difference is.
 */
#include "support/Golden.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <utility>
#include <vector>

#include "platform/Picture.h"
#include "presenters/headless/Snapshot.h"
#include "support/Files.h"
#include "support/Png.h"

namespace qw::test {

bool UpdatingGoldens() {
  const char* v = std::getenv("QWIZARD_UPDATE_GOLDEN");
  // Only the exact value 1 counts; unset, empty or "true" all mean compare.
  return v != nullptr && std::string(v) == "1";
}

std::filesystem::path GoldenPath(const std::string& name, const char* extension) {
  return std::filesystem::path(QWIZARD_SOURCE_DIR) / "tests" / "golden" / (name + extension);
}

namespace {

// Reads a PNG of 640x350, whatever its colour type, as 8-bit RGB bytes.
bool ReadPng(const std::filesystem::path& path, std::vector<std::uint8_t>& rgb) {
  const auto bytes = TryReadWholeFile(path);
  if (!bytes) return false;
  auto image = DecodePng(*bytes);
  // MatchesGolden indexes the bytes by the screen's size without a check of its own, so a picture
  // of another size must be turned away here.
  if (!image || image->width != Screen::kWidth || image->height != Screen::kHeight) return false;
  rgb = std::move(image->pixels);
  return true;
}

// The first line where two snapshot texts differ, for the failure message.
std::string FirstDifference(const std::string& want, const std::string& got) {
  std::istringstream a(want), b(got);
  std::string la, lb;
  // One row past the screen's last, so that a surplus line is reported as well.
  for (int row = 1; row <= Screen::kRows + 1; ++row) {
    const bool ha = static_cast<bool>(std::getline(a, la));
    const bool hb = static_cast<bool>(std::getline(b, lb));
    if (!ha && !hb) break;
    // Comparing ha with hb catches a missing line that looks like an empty one: for "a\n" against
    // "a\n\n", row 2 reads as "" on both sides, but only the second text has it.
    if (la != lb || ha != hb) return "row " + std::to_string(row) + "\n  golden: [" + la + "]\n  screen: [" + lb + "]";
  }
  // getline drops the line end, so "a" against "a\n" comes here.
  return "(line ends differ)";
}

}  // namespace

::testing::AssertionResult MatchesGoldenText(const std::string& text, const std::string& name) {
  const auto path = GoldenPath(name, ".txt");
  if (UpdatingGoldens()) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    return ::testing::AssertionSuccess();
  }
  const std::optional<std::string> want = TryReadWholeFile(path);
  if (!want) return ::testing::AssertionFailure() << "no golden file " << path << " (QWIZARD_UPDATE_GOLDEN=1 makes it)";
  if (*want != text) return ::testing::AssertionFailure() << name << ".txt differs at " << FirstDifference(*want, text);
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult MatchesGolden(const Screen& screen, const std::string& name, bool picture) {
  auto text = MatchesGoldenText(ScreenText(screen), name);
  if (!text || !picture) return text;
  Picture pic;
  RenderPicture(screen, pic);
  const auto path = GoldenPath(name, ".png");
  if (UpdatingGoldens()) {
    std::string error;
    if (!WritePng(path, pic, error)) return ::testing::AssertionFailure() << error;
    return ::testing::AssertionSuccess();
  }
  std::vector<std::uint8_t> rgb;
  if (!ReadPng(path, rgb)) return ::testing::AssertionFailure() << "no golden picture " << path;
  for (int y = 0; y < Screen::kHeight; ++y) {
    for (int x = 0; x < Screen::kWidth; ++x) {
      const Rgb c = kPalette[pic[static_cast<std::size_t>(y * Screen::kWidth + x)]];
      // Three bytes a pixel, row by row: with 640 pixels a row, pixel (2,1) is entry 642 of the
      // picture and starts at byte 1926.
      const std::size_t i = static_cast<std::size_t>((y * Screen::kWidth + x) * 3);
      if (rgb[i] != c.r || rgb[i + 1] != c.g || rgb[i + 2] != c.b)
        return ::testing::AssertionFailure() << name << ".png differs first at pixel (" << x << "," << y << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace qw::test
