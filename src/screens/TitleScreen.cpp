#include <string>

#include "control/AdapterCodes.h"
#include "control/Program.h"
#include "platform/Colors.h"
#include "screens/DoubleLineFrame.h"
#include "screens/NoticeLine.h"
#include "screens/TitleScreen.h"

namespace qw {
namespace {

using namespace colors;

// Each hold of the title is one Pause of this many counts; there are two.
constexpr int kTitleHoldCounts = 3500;

struct BannerItem {
  const char* text;
  int color;
};

// The arrows mirror each other in colour from the outside in.
constexpr BannerItem kBanner[] = {
    {">", kLightGreen}, {">", kYellow}, {">", kRed},        {" Cobalt-Labs Presents ", kLightMagenta},
    {"<", kRed},        {"<", kYellow}, {"<", kLightGreen},
};

}  // namespace

void DrawTitleBox(Program& p) {
  DrawDoubleLineFrame(p, 8, 11, 24, 56);
  p.Locate(9, 26);
  p.PrintText(">>> Q U I Z   W I Z A R D <<<", Ending::kLine);
  p.Locate(10, 26);
  p.PrintText(kNoticeLine, Ending::kLine);
}

void DrawGraphicsIntro(Program& p) {
  p.ClearScreen();
  // Three nested outlines, each 10 pixels larger on every side: inner,
  // middle, outer. They are drawn in the foreground colour, 15 here.
  p.DrawLine(180, 80, 444, 160, LineKind::kBox);
  p.DrawLine(170, 70, 454, 170, LineKind::kBox);
  p.DrawLine(160, 60, 464, 180, LineKind::kBox);
  // The shadow: with the outer rectangle's bottom and right edges these
  // close an L-shaped band 15 pixels wide, below and to the right.
  p.DrawLine(175, 180, 175, 195);
  p.DrawLine(175, 195, 479, 195);
  p.DrawLine(479, 195, 479, 75);
  p.DrawLine(479, 75, 464, 75);
  // Each fill starts inside its band; the inner rectangle keeps the
  // background for the texts.
  p.PaintRegion(161, 61, kGreen, kBrightWhite);
  p.PaintRegion(171, 71, kLightBlue, kBrightWhite);
  p.PaintRegion(176, 181, kDarkGrey, kBrightWhite);

  p.Locate(7, 26);
  const std::size_t items = sizeof kBanner / sizeof kBanner[0];
  for (std::size_t i = 0; i < items; ++i) {
    p.SetColor(kBanner[i].color);
    p.PrintText(kBanner[i].text, i + 1 == items ? Ending::kLine : Ending::kNone);
  }
  p.SetColor(kBrightWhite);
  p.Locate(9, 30);
  p.PrintText("Q U I Z  W I Z A R D", Ending::kLine);
  p.SetColor(kLightCyan);
  p.Locate(11, 26);
  p.PrintText(kNoticeLine, Ending::kLine);
  // Every later line, outline and text of this flavour is drawn in 15, and
  // every later fill stops at 15.
  p.SetColor(kBrightWhite);
}

Next ShowTitleScreen(Program& p) {
  if (p.adapter_code == kEgaVga) {
    DrawGraphicsIntro(p);
  } else {
    DrawTitleBox(p);
  }
  // The hold reads no keys: whatever is typed now waits for the credits'
  // question.
  p.Pause(kTitleHoldCounts);
  p.Pause(kTitleHoldCounts);
  return {StepId::kShowCreditsAndInstructions};
}

}  // namespace qw
