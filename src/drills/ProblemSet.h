// Problem sets: the count question, the problems with their three tries,
// feedback and scoring in ScoreTable, and the practice question.
//
// The main menu's choices 1 to 4 enter RunProblemSet with that operation; it
// hands on to AskPracticeAgain, which goes back to the menu or on to the
// results table.
#pragma once

#include "control/OperationCodes.h"
#include "control/Steps.h"

namespace qw {

class Program;

// The numbers of one problem: for division `a` is the dividend, `b` the
// divisor and the expected answer the quotient.
struct ProblemNumbers {
  float a = 0;
  float b = 0;
  float expected = 0;
};

// Draws the numbers of one problem of `operation` (1 to 4) from the random
// sequence, two draws in the order the operation fixes.
ProblemNumbers ChooseProblemNumbers(Program& p, int operation);

// The numbers of a problem asked again (--retry-missed), when the screens
// can ask it: whole numbers that the column form lines up and whose answer
// the entry rows can take (a division whose divisor goes into its dividend).
// False for anything else, which a record made by hand may hold.
bool RetriedProblemNumbers(int operation, double a, double b, ProblemNumbers& n);

// One problem set of `operation` (1 to 4); hands on to AskPracticeAgain.
Next RunProblemSet(Program& p, int operation);

// "DO YOU WANT TO PRACTICE AGAIN" where the cursor stands: exactly "Y" or
// "y" goes to ShowMainMenu, anything else to the results table.
Next AskPracticeAgain(Program& p);

}  // namespace qw
