// Column answer entry: the learner types an answer digit by digit from the
// ones column leftwards, each digit printed under the column it belongs to,
// and, for a two-digit multiplier, the long-multiplication worksheet with its
// two partial products, their total and the "WRONG" marks.
//
// Called by the problem sets once per try, with the problem already on the
// screen (its ones column is column 44). Keys come from WaitKey, which does
// not echo; only the digits and Enter are taken, everything else is dropped.
// A row that ends by itself at its last digit has the program drop an Enter
// that comes right after it (Program::DropNextEnter). The presenter hears
// which row is read, and when the answer is in (Presenter::ColumnEntry).
#pragma once

namespace qw {

class Program;

// The answer row under the problem (row 13, ones in column 44, at most three
// digits). Returns 0 to 999. After a digit the cursor stands at row 14,
// column 1; Enter before any digit leaves the cursor where it was.
float EnterColumnAnswer(Program& p);

// The worksheet for the top number `a` and multiplier `b`. With `b` below 10
// it is the answer row alone and returns its value (0 to 999). Otherwise the
// learner types the ones partial product (row 13), the tens partial product
// without its trailing zero (row 14), and the total (row 16); a partial
// product that is not the expected one is marked "WRONG" beside its row, the
// cursor is left at row 20, column 20, and the total is returned (0 to 9999).
float EnterMultiplicationWorksheet(Program& p, float a, float b);

}  // namespace qw
