#include <string>

#include "control/AdapterCodes.h"
#include "control/Program.h"
#include "platform/Colors.h"
#include "screens/ClosingScreen.h"
#include "screens/DoubleLineFrame.h"
#include "screens/NoticeLine.h"

namespace qw {
namespace {

// Two rectangle outlines and the band between them filled brown; the inside
// of the inner one keeps the background for the title and the notice line
// (text rows 13 and 14, columns 26 to 54).
void DrawClosingGraphicsFrame(Program& p) {
  p.DrawLine(193, 160, 440, 202, LineKind::kBox);
  p.DrawLine(183, 150, 450, 212, LineKind::kBox);
  p.PaintRegion(184, 151, colors::kBrown, colors::kBrightWhite);
}

}  // namespace

Next ShowClosingScreen(Program& p) {
  p.ClearScreen();
  p.Locate(9, 10);
  p.PrintText("THANK YOU FOR USING ...........", Ending::kLine);
  p.Pause(1500);
  if (p.adapter_code == kEgaVga) {
    DrawClosingGraphicsFrame(p);
  } else {
    DrawDoubleLineFrame(p, 12, 15, 24, 56);
  }
  p.Locate(13, 26);
  p.PrintText(">>> Q U I Z   W I Z A R D <<<", Ending::kLine);
  p.Pause(1500);
  p.Locate(14, 26);
  p.PrintText(kNoticeLine, Ending::kLine);
  p.Pause(3500);
  return {StepId::kEndProgram};
}

}  // namespace qw
