// The picture brought up to date from the screen's changes: after every step
// it equals the picture drawn whole, and every pixel that changed lies in one
// of the areas given for upload.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/Picture.h"
#include "platform/Screen.h"

namespace qw {
namespace {

struct Case {
  const char* name;
  std::function<void(Screen&)> setup;  // before the picture is first drawn
  std::function<void(Screen&)> step;   // applied again and again
};

// The right and lower edges are outside: an area at x 10 with width 8 covers 10 to 17.
bool Covered(const std::vector<PictureArea>& areas, int x, int y) {
  for (const PictureArea& a : areas)
    if (x >= a.x && x < a.x + a.width && y >= a.y && y < a.y + a.height) return true;
  return false;
}

class UpdatePictureTest : public ::testing::TestWithParam<Case> {};

TEST_P(UpdatePictureTest, EqualsTheWholePictureAndNamesEveryChangedPixel) {
  Screen screen;
  GetParam().setup(screen);
  Picture picture;
  ASSERT_EQ(UpdatePicture(screen, screen.TakeChanges(), picture).size(), 1u);  // the first draw is whole
  Picture whole;
  for (int i = 0; i < 40; ++i) {
    SCOPED_TRACE(i);
    const Picture before = picture;
    GetParam().step(screen);
    // Taking the changes also empties the record, so each update is given just the changes of its
    // own step and builds on the picture of the step before.
    const std::vector<PictureArea> areas = UpdatePicture(screen, screen.TakeChanges(), picture);
    RenderPicture(screen, whole);
    ASSERT_TRUE(picture == whole);
    for (int y = 0; y < Screen::kHeight; ++y)
      for (int x = 0; x < Screen::kWidth; ++x) {
        const auto at = static_cast<std::size_t>(y * Screen::kWidth + x);
        // The check goes one way: an area may well cover pixels that stayed the same.
        if (before[at] != picture[at]) {
          ASSERT_TRUE(Covered(areas, x, y)) << x << "," << y;
        }
      }
  }
}

void Nothing(Screen&) {}

void Graphics(Screen& s) {
  s.SetDisplayMode(DisplayMode::kGraphics);
  s.SetColor(15, 1);
}

// Shared by all the cases and never reset, so the values a step uses depend on which cases ran
// earlier in the process.
int g_counter = 0;

const Case kCases[] = {
    {"TextPrinting", Nothing,
     [](Screen& s) {
       s.Locate(1 + g_counter % 25, 1 + (g_counter * 7) % 70);
       s.SetColor(g_counter % 16, g_counter % 8);
       s.PrintText("PROBLEM #" + std::to_string(++g_counter), Ending::kNone);
     }},
    {"ScrollingOneLineAtATime", Nothing,
     [](Screen& s) { s.PrintText("line " + std::to_string(++g_counter), Ending::kLine); }},
    {"ScrollingManyLinesAtOnce", Nothing,
     [](Screen& s) {
       // Prints 5 to 34 lines, at times more than the 24 rows that scroll. The counter moves on
       // after the loop because the loop's bound reads it.
       for (int i = 0; i < 5 + g_counter % 30; ++i) s.PrintText("x" + std::to_string(i), Ending::kLine);
       ++g_counter;
     }},
    {"GraphicsLinesAndFills", Graphics,
     [](Screen& s) {
       const int k = ++g_counter;
       s.DrawLine(10 + k, 10 + k, 300 - k, 200 - k, LineKind::kBox);
       // The colour runs from 1 to 14 and so never equals the border, 15.
       s.PaintRegion(150, 100, 1 + k % 14, 15);
       s.Locate(2 + k % 20, 3);
       s.PrintText("ON THE PAGE", Ending::kLine);
     }},
    {"GraphicsBackgroundAndModeChanges", Graphics,
     [](Screen& s) {
       const int k = ++g_counter;
       // The mode is set at multiples of 3: k = 3 gives text, k = 6 graphics. The background stays
       // within 0 to 7, which text mode also accepts, and the line is skipped in text mode, where
       // DrawLine throws.
       if (k % 3 == 0) s.SetDisplayMode(k % 2 ? DisplayMode::kText : DisplayMode::kGraphics);
       s.SetColor(15, k % 8);
       if (s.mode() == DisplayMode::kGraphics) s.DrawLine(0, k, 639, 349 - k, LineKind::kLine);
       s.Locate(1 + k % 25, 1);
       s.PrintText("MODE", Ending::kNone);
     }},
};

INSTANTIATE_TEST_SUITE_P(Picture, UpdatePictureTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& param_info) {
                           // These become part of the test names, for which googletest allows no
                           // blanks.
                           return std::string(param_info.param.name);
                         });

}  // namespace
}  // namespace qw
