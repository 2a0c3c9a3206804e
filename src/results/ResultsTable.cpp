
#include <string>

#include "control/AdapterCodes.h"
#include "control/Program.h"
#include "platform/CodePage437.h"
#include "platform/Keys.h"
#include "platform/Numbers.h"
#include "results/ResultsTable.h"

namespace qw {

namespace {

// Code page 437 box characters of the text form.
constexpr int kLight = 196;      // ─
constexpr int kDouble = 205;     // ═
constexpr int kBar = 179;        // │
constexpr int kDoubleBar = 186;  // ║

// A ruled row of the box from column 6 to 72: a character at each of the
// columns 6, 25, 37, 49, 61 and 72, and the rule character between them.
struct RuledRow {
  int fill;
  int col6, col25, col37, col49, col61, col72;
};

void PrintRuledRow(Program& p, const RuledRow& r) {
  const std::string row = Chars(r.col6) + Chars(r.fill, 18) + Chars(r.col25) + Chars(r.fill, 11) + Chars(r.col37) +
                          Chars(r.fill, 11) + Chars(r.col49) + Chars(r.fill, 11) + Chars(r.col61) + Chars(r.fill, 10) +
                          Chars(r.col72);
  p.PrintText(row, Ending::kLine);
}

// A row of single characters standing after blank cells, each reached with
// TabTo.
struct BarAt {
  int col;
  int code;
};

template <std::size_t N>
void PrintBarRow(Program& p, const BarAt (&bars)[N]) {
  for (const BarAt& bar : bars) {
    p.TabTo(bar.col);
    p.PrintText(Chars(bar.code), Ending::kNone);
  }
  p.PrintText("", Ending::kLine);
}

// The screen row of each operation's counts, and the column each count's
// trailing blank falls on (the wrong-answers column is narrower than the
// try columns).
constexpr int kFirstCountRow = 8;
constexpr int kRowStep = 2;
constexpr int kFirstBoundary = 21;
constexpr int kBoundaryStep = 13;
constexpr int kWrongBoundary = 71;

}  // namespace

void DrawResultsTextFrame(Program& p) {
  p.ClearScreen();
  p.Locate(3, 36);
  p.PrintText("RESULTS", Ending::kLine);
  p.Locate(4, 36);
  p.PrintText("-------", Ending::kLine);
  p.Pause(2000);

  // Row 5: the top edge; the header cell over the try columns has no tees.
  p.Locate(5, 6);
  PrintRuledRow(p, {kLight, 218, 210, kLight, kLight, 194, 191});
  // Row 6: the header row.
  PrintBarRow(p, {{6, kBar}, {25, kDoubleBar}, {61, kBar}, {72, kBar}});
  // Row 7: the rule under "CORRECT ANSWERS", opening the three try columns.
  p.Locate(7, 6);
  p.PrintText(Chars(kBar), Ending::kNone);
  p.TabTo(25);
  p.PrintText(
      Chars(199) + Chars(kLight, 11) + Chars(194) + Chars(kLight, 11) + Chars(194) + Chars(kLight, 11) + Chars(180),
      Ending::kNone);
  p.TabTo(72);
  p.PrintText(Chars(kBar), Ending::kLine);
  // Rows 8 to 16: a row of bars, then a rule, each following on from the
  // line end before it.
  for (int row = 8; row <= 16; ++row) {
    p.TabTo(6);
    if (row % 2 == 0) {
      p.PrintText(Chars(kBar), Ending::kNone);
      PrintBarRow(p, {{25, kDoubleBar}, {37, kBar}, {49, kBar}, {61, kBar}, {72, kBar}});
    } else if (row == 9) {
      PrintRuledRow(p, {kDouble, 198, 206, 216, 216, 216, 181});
    } else {
      PrintRuledRow(p, {kLight, 195, 215, 197, 197, 197, 180});
    }
  }
  // Row 17: the bottom edge.
  p.TabTo(6);
  PrintRuledRow(p, {kLight, 192, 208, 193, 193, 193, 217});
}

void DrawResultsGraphicsGrid(Program& p) {
  p.ClearScreen();
  p.Locate(3, 40);
  p.PrintText("RESULTS", Ending::kLine);
  p.DrawLine(312, 42, 366, 42);
  // The horizontal rules fall between the text rows of labels and counts:
  // the second is the short one under the header cell, the third is the
  // double rule under the header (its lower pixel first).
  int y = 34;
  for (int rule = 1; rule <= 7; ++rule) {
    y += 28;
    if (rule == 2) {
      p.DrawLine(191, y, 490, y);
    } else if (rule == 3) {
      p.DrawLine(50, y + 1, 580, y + 1);
      p.DrawLine(50, y, 580, y);
    } else {
      p.DrawLine(50, y, 580, y);
    }
  }
  p.DrawLine(50, 62, 50, 230);
  p.DrawLine(51, 62, 51, 230);
  p.DrawLine(190, 62, 190, 230);
  p.DrawLine(191, 62, 191, 230);
  p.DrawLine(290, 90, 290, 230);
  p.DrawLine(390, 90, 390, 230);
  p.DrawLine(490, 62, 490, 230);
  p.DrawLine(579, 62, 579, 230);
  p.DrawLine(580, 62, 580, 230);
}

void PrintResultsLabels(Program& p) {
  struct Label {
    int row, col;
    const char* text;
  };
  static constexpr Label kLabels[] = {
      {6, 12, "PROBLEM"},  {6, 36, "CORRECT ANSWERS"}, {6, 65, "WRONG"},          {7, 13, "TYPE"},
      {7, 64, "ANSWERS"},  {8, 27, "1st TRY"},         {8, 40, "2nd TRY"},        {8, 53, "3rd TRY"},
      {10, 9, "ADDITION"}, {12, 9, "SUBTRACTION"},     {14, 9, "MULTIPLICATION"}, {16, 9, "DIVISION"},
  };
  for (const Label& label : kLabels) {
    p.Locate(label.row, label.col);
    p.PrintText(label.text, Ending::kLine);
  }
}

void PrintResultsCounts(Program& p) {
  int row = kFirstCountRow;
  for (int operation = 1; operation <= 4; ++operation) {
    row += kRowStep;
    int boundary = kFirstBoundary;
    for (int column = 1; column <= 4; ++column) {
      boundary = column == 4 ? kWrongBoundary : boundary + kBoundaryStep;
      const float n = p.score_table.at(operation, column);
      if (n == 0) continue;  // a zero cell stays blank
      // The number's leading blank starts the cell and its trailing blank
      // lands on the boundary, so the last digit stands under the last
      // letter of the header.
      const int length = static_cast<int>(NumberText(n).size());
      p.Locate(row, boundary - length);
      p.PrintNumber(n, Ending::kLine);
    }
  }
}

Next ShowResultsTable(Program& p) {
  if (p.adapter_code == kEgaVga) {
    DrawResultsGraphicsGrid(p);
  } else {
    DrawResultsTextFrame(p);
  }
  PrintResultsLabels(p);
  PrintResultsCounts(p);
  p.Locate(18, 10);
  p.PrintText("Press the <Enter/Return> key....", Ending::kLine);
  WaitForEnter(p);
  return {StepId::kShowClosingScreen};
}

// Every key but Enter is simply dropped.
void WaitForEnter(Program& p) {
  while (!IsEnter(p.WaitKey())) {}
}

}  // namespace qw
