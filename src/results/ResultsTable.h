// The results table: the whole ScoreTable of the run, drawn in text with box
// characters (Monochrome, CGA and the empty-file flavour) or as pixel rules
// on the graphics page (EGA/VGA), then the wait for Enter that leads to the
// closing screen. The chain runs ShowResultsTable; the drawing steps are
// named so that tests can draw them one by one. WaitForEnter is shared with
// the instructions screen.
#pragma once

#include "control/Steps.h"

namespace qw {

class Program;

// Draws the table, waits for Enter, hands on to the closing screen.
Next ShowResultsTable(Program& p);

// The text form's heading, its pause, and the 13 rows of the box.
void DrawResultsTextFrame(Program& p);

// The graphics form's heading and its 18 rules.
void DrawResultsGraphicsGrid(Program& p);

// The twelve labels of the header and the operation names.
void PrintResultsLabels(Program& p);

// Every count that is not zero, right-aligned on its column's boundary.
void PrintResultsCounts(Program& p);

// Polls keys until Enter arrives, dropping every other key without echo.
void WaitForEnter(Program& p);

}  // namespace qw
