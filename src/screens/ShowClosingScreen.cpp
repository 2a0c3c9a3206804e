#include <string>

#include "control/Program.h"
#include "screens/ClosingScreen.h"
#include "screens/NoticeLine.h"

namespace qw {
namespace {

std::string Box(int code, int count = 1) { return std::string(static_cast<std::size_t>(count), static_cast<char>(code)); }

// Two rectangle outlines and the band between them filled brown; the inside
// of the inner one keeps the background for the title and the notice line
// (text rows 13 and 14, columns 26 to 54).
void DrawClosingGraphicsFrame(Program& p) {
  p.DrawLine(193, 160, 440, 202, LineKind::kBox);
  p.DrawLine(183, 150, 450, 212, LineKind::kBox);
  p.PaintRegion(184, 151, 6, 15);
}

// A double-line frame over rows 12 to 15, columns 24 to 56.
void DrawClosingTextFrame(Program& p) {
  p.Locate(12, 24);
  p.PrintText(Box(201) + Box(205, 31) + Box(187), Ending::kLine);
  for (int row = 13; row <= 14; ++row) {
    p.Locate(row, 24);
    p.PrintText(Box(186), Ending::kNone);
    p.TabTo(56);
    p.PrintText(Box(186), Ending::kLine);
  }
  p.Locate(15, 24);
  p.PrintText(Box(200) + Box(205, 31) + Box(188), Ending::kLine);
}

}  // namespace

Next ShowClosingScreen(Program& p) {
  p.ClearScreen();
  p.Locate(9, 10);
  p.PrintText("THANK YOU FOR USING ...........", Ending::kLine);
  p.Pause(1500);
  if (p.adapter_code == 3) {
    DrawClosingGraphicsFrame(p);
  } else {
    DrawClosingTextFrame(p);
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
