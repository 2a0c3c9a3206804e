#include "drills/MainMenu.h"
#include "control/Program.h"
#include "platform/Colors.h"
#include "platform/Numbers.h"

namespace qw {

Next ShowMainMenu(Program& p) {
  p.ClearScreen();
  return DrawMainMenu(p);
}

Next DrawMenuFrame(Program& p) {
  p.ClearScreen();
  // Outlines in the current foreground (15 on this flavour), the outer one
  // 10 pixels outside the inner; the fill starts between them, so only the
  // band turns brown and the heading keeps the background.
  p.DrawLine(193, 63, 400, 88, LineKind::kBox);
  p.DrawLine(183, 53, 410, 98, LineKind::kBox);
  p.PaintRegion(184, 54, colors::kBrown, colors::kBrightWhite);
  return DrawMainMenu(p);
}

Next DrawMainMenu(Program& p) {
  struct Line {
    int row;
    int col;
    const char* text;
  };
  static constexpr Line kLines[] = {
      {6, 26, "* Q U I Z  W I Z A R D *"}, {10, 30, "(1) Addition"}, {11, 30, "(2) Subtraction"},
      {12, 30, "(3) Multiplication"},      {13, 30, "(4) Division"}, {14, 30, "(5) End Program"},
  };
  for (const Line& line : kLines) {
    p.Locate(line.row, line.col);
    p.PrintText(line.text, Ending::kLine);
  }
  // The blanks are printed, not skipped: they overwrite whatever stood in
  // columns 1 to 24 of the row.
  p.Locate(15, 1);
  p.PrintText("                        ", Ending::kNone);
  p.PrintText("<<Pick a number from 1-5>>", Ending::kLine);
  return TakeMenuChoice(p);
}

Next TakeMenuChoice(Program& p) {
  for (;;) {
    const double choice = TextValue(p.WaitKey().text());
    if (choice < 1 || choice > 5) continue;
    if (choice == 5) return {StepId::kShowResultsTable};
    // TextValue of one key is a whole digit here.
    return {StepId::kRunProblemSet, static_cast<int>(choice)};
  }
}

}  // namespace qw
