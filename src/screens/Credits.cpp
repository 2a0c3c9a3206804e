#include <string>

#include "control/AdapterCodes.h"
#include "control/Program.h"
#include "platform/Colors.h"
#include "results/ResultsTable.h"
#include "screens/CreditTexts.h"
#include "screens/Credits.h"
#include "screens/DoubleLineFrame.h"

namespace qw {
namespace {

// The underline of "CREDITS".
constexpr int kLight = 196;  // ─

constexpr int kFrameTopRow = 5;
constexpr int kFrameBottomRow = 12;
constexpr int kFrameLeftCol = 10;
constexpr int kFrameRightCol = 70;

using namespace colors;

constexpr int kCreditsCounts = 6300;

void DrawTextFrame(Program& p) { DrawDoubleLineFrame(p, kFrameTopRow, kFrameBottomRow, kFrameLeftCol, kFrameRightCol); }

void DrawGraphicsFrame(Program& p) {
  p.DrawLine(83, 63, 552, 173, LineKind::kBox);  // inner
  p.DrawLine(65, 43, 572, 197, LineKind::kBox);  // outer
  // Just left of the outer rectangle's left edge: everything outside it.
  p.PaintRegion(64, 44, kDarkGrey, kBrightWhite);
  // Just inside the outer edge: the band between the two rectangles.
  p.PaintRegion(66, 44, kBrown, kBrightWhite);
}

void PrintAt(Program& p, int row, int col, std::string_view text) {
  p.Locate(row, col);
  p.PrintText(text, Ending::kLine);
}

void PrintCredits(Program& p) {
  PrintAt(p, 6, 35, "CREDITS");
  PrintAt(p, 7, 35, Chars(kLight, 7));
  PrintAt(p, 9, 25, "PROGRAMMING:");
  PrintAt(p, 9, 38, kProgrammerCredit);
  PrintAt(p, 10, 15, "DEBUGGING:");
  PrintAt(p, 10, 26, kDebuggerCredit);
  p.Locate(11, 12);
  p.PrintText("BETA TESTERS: ", Ending::kNone);
  p.PrintText(kBetaTesterCredit, Ending::kLine);
}

void ShowInstructionsPage(Program& p) {
  p.ClearScreen();
  PrintAt(p, 1, 29, "*** INSTRUCTIONS ***");
  PrintAt(p, 3, 1, "1.  Select the type of problems.  There are five from the main menu.");
  PrintAt(p, 5, 1, "2.  Choose the number of problems you want to do.");
  PrintAt(p, 7, 1, "3.  Return to the main menu for another catagory or to end the tutorial.");
  PrintAt(p, 15, 1, "PRESS THE ENTER KEY FOR THE MAIN MENU.");
  WaitForEnter(p);
}

// Only a plain "N" or "n" skips the instructions; NO, no and an empty line
// all show them.
bool SkipsInstructions(std::string_view answer) { return answer == "N" || answer == "n"; }

}  // namespace

void DrawCreditsFrame(Program& p) {
  p.ClearScreen();
  if (p.adapter_code == kCga) {
    DrawTextFrame(p);
  } else if (p.adapter_code == kEgaVga) {
    DrawGraphicsFrame(p);
  }
}

Next ShowCreditsAndInstructions(Program& p) {
  DrawCreditsFrame(p);
  PrintCredits(p);
  p.Pause(kCreditsCounts);

  p.ClearScreen();
  p.Locate(12, 4);
  p.PrintText("WOULD YOU LIKE INSTRUCTIONS [Y/N]", Ending::kNone);
  // Line input drops the blanks around the answer, so " n " skips too.
  const std::string instructions_answer = p.InputText("");
  if (!SkipsInstructions(instructions_answer)) ShowInstructionsPage(p);

  // The EGA/VGA menu is framed this first time only.
  return {p.adapter_code == kEgaVga ? StepId::kDrawMenuFrame : StepId::kShowMainMenu};
}

}  // namespace qw
