
#include <cmath>
#include <vector>

#include "control/Program.h"
#include "drills/ColumnEntry.h"
#include "drills/ProblemSet.h"
#include "platform/Numbers.h"

namespace qw {

namespace {

constexpr int kFeedbackPause = 2500;
constexpr int kWrongAfterThirdTry = 4;

// A whole number from 0 up to `range` - 1, from the next random fraction.
double Draw(Program& p, double range) { return Floor(static_cast<double>(p.RandomFraction()) * range); }

// The problem in column form on a cleared screen, the ones digits of both
// numbers in column 44; the cursor is left at row 14, column 1.
void ShowColumnProblem(Program& p, int operation, double problem_number, const ProblemNumbers& n) {
  p.ClearScreen();
  p.Locate(5, 34);
  p.PrintText("PROBLEM #", Ending::kNone);
  p.PrintNumber(problem_number, Ending::kLine);

  // The blanks after "What is" and after the operator make up for the
  // numbers' widths: a three-digit top number (subtraction) takes one blank
  // less, a one-digit bottom number one more.
  p.Locate(10, 32);
  if (n.a < 10) {
    // A one-digit times table (--tables) keeps its digit over the ones.
    p.PrintText("What is    ", Ending::kNone);
  } else {
    p.PrintText(operation == kSubtraction ? "What is  " : "What is   ", Ending::kNone);
  }
  p.PrintNumber(n.a, Ending::kLine);

  p.Locate(11, 41);
  const bool one_digit_b = n.b < 10;
  switch (operation) {
    case kAddition: p.PrintText("+", Ending::kNone); break;
    case kSubtraction: p.PrintText(one_digit_b ? "- " : "-", Ending::kNone); break;
    default: p.PrintText(one_digit_b ? "x " : "x", Ending::kNone); break;
  }
  p.PrintNumber(n.b, Ending::kLine);

  p.Locate(12, 41);
  p.PrintText("----", Ending::kLine);
  p.Locate(13, operation == kMultiplication ? 37 : 39);
  p.PrintText("", Ending::kLine);
}

// One line of the division dialogue, the answer typed on the same line.
float AskDivision(Program& p, const ProblemNumbers& n) {
  p.PrintText("What is ", Ending::kNone);
  p.PrintNumber(n.a, Ending::kNone);
  p.PrintText("/", Ending::kNone);
  p.PrintNumber(n.b, Ending::kNone);
  p.PrintText("  ", Ending::kNone);
  const float answer = p.InputNumber("");
  if (RecordSink* record = p.record()) record->DivisionTyped(p.last_input_line());
  return answer;
}

void CountOutcome(Program& p, int operation, int column) {
  float& cell = p.score_table.at(operation, column);
  cell = ToSingle(static_cast<double>(cell) + 1);
}

// One of the times tables, drawn as any other number is.
float DrawTable(Program& p, const std::vector<int>& tables) {
  const double index = Draw(p, static_cast<double>(tables.size()));
  return static_cast<float>(tables[static_cast<std::size_t>(index)]);
}

}  // namespace

ProblemNumbers ChooseProblemNumbers(Program& p, int operation) {
  // The times tables change only the ranges: two draws a problem, in the
  // same order, so a seed still gives a class the same problems.
  const std::vector<int>& tables = p.options().tables;
  ProblemNumbers n;
  switch (operation) {
    case kAddition:
      n.a = ToSingle(Draw(p, 80) + 10);
      n.b = ToSingle(Draw(p, 80) + 10);
      n.expected = ToSingle(static_cast<double>(n.a) + n.b);
      break;
    case kSubtraction:
      n.a = ToSingle(Draw(p, 200) + 100);
      n.b = ToSingle(Draw(p, 99) + 1);
      n.expected = ToSingle(static_cast<double>(n.a) - n.b);
      break;
    case kMultiplication:
      if (tables.empty()) {
        n.a = ToSingle(Draw(p, 70) + 10);
        n.b = ToSingle(Draw(p, 70) + 2);
      } else {
        n.a = DrawTable(p, tables);
        n.b = ToSingle(Draw(p, 11) + 2);
      }
      n.expected = ToSingle(static_cast<double>(n.a) * n.b);
      break;
    default: {
      // Division: the divisor and the quotient are drawn, so the dividend
      // always divides evenly.
      n.b = tables.empty() ? ToSingle(Draw(p, 20) + 1) : DrawTable(p, tables);
      const float q = tables.empty() ? ToSingle(Draw(p, 21) + 10) : ToSingle(Draw(p, 11) + 2);
      n.a = ToSingle(static_cast<double>(n.b) * q);
      n.expected = q;
      break;
    }
  }
  return n;
}

bool RetriedProblemNumbers(int operation, double a, double b, ProblemNumbers& n) {
  auto whole = [](double x, double lo, double hi) { return std::floor(x) == x && x >= lo && x <= hi; };
  double expected = 0;
  switch (operation) {
    case kAddition:
      // Two-digit numbers, as the column form lines them up.
      if (!whole(a, 10, 99) || !whole(b, 10, 99)) return false;
      expected = a + b;
      break;
    case kSubtraction:
      if (!whole(a, 100, 999) || !whole(b, 1, 99)) return false;
      expected = a - b;
      break;
    case kMultiplication:
      // At most four digits in the worksheet's total, three in one row.
      if (!whole(a, 1, 99) || !whole(b, 1, 99)) return false;
      expected = a * b;
      if (expected > (b < 10 ? 999 : 9999)) return false;
      break;
    case kDivision:
      if (!whole(b, 1, 99) || !whole(a, 1, 99999) || std::fmod(a, b) != 0) return false;
      expected = a / b;
      break;
    default: return false;
  }
  n.a = ToSingle(a);
  n.b = ToSingle(b);
  n.expected = ToSingle(expected);
  return true;
}

namespace {

// The next problem of the set: drawn, or the oldest one left to ask again.
// A problem asked again still takes its two draws, so that every later
// problem of a seeded run is the one the rest of the class gets.
ProblemNumbers NextProblem(Program& p, int operation) {
  ProblemNumbers n = ChooseProblemNumbers(p, operation);
  while (const auto again = p.retry_missed.Take(operation))
    if (RetriedProblemNumbers(operation, again->a, again->b, n)) break;
  return n;
}

}  // namespace

Next RunProblemSet(Program& p, int operation) {
  p.ClearScreen();
  p.PrintText("", Ending::kLine);
  const float x = p.InputNumber(" HOW MANY PROBLEMS DO YOU WANT TO DO");
  // No count is refused: negative and fractional ones are made whole here.
  const float count = ToSingle(std::fabs(Floor(x)));
  RecordSink* record = p.record();
  if (record) record->SetStarted(operation, count);

  // Counted in double so that the loop ends even past the range where a
  // single can still count up by one.
  for (double problem_number = 1; problem_number <= count; ++problem_number) {
    const ProblemNumbers n = NextProblem(p, operation);
    if (operation == kDivision) {
      p.PrintText("", Ending::kLine);
      p.PrintText(" PROBLEM #", Ending::kNone);
      p.PrintNumber(problem_number, Ending::kLine);
      p.PrintText("", Ending::kLine);
    }
    for (int try_number = 1; try_number <= 3; ++try_number) {
      float answer = 0;
      if (operation == kDivision) {
        if (record) record->ProblemShown({operation, problem_number, try_number, n.a, n.b, n.expected});
        answer = AskDivision(p, n);
      } else {
        ShowColumnProblem(p, operation, problem_number, n);
        if (record) record->ProblemShown({operation, problem_number, try_number, n.a, n.b, n.expected});
        answer = operation == kMultiplication ? EnterMultiplicationWorksheet(p, n.a, n.b) : EnterColumnAnswer(p);
      }
      if (record) record->TryJudged(answer, answer == n.expected);
      // Feedback goes wherever the entry left the cursor.
      if (answer == n.expected) {
        p.PrintText("You are Correct!", Ending::kLine);
        CountOutcome(p, operation, try_number);
        p.Pause(kFeedbackPause);
        break;
      }
      if (try_number == 3) {
        p.PrintText("The correct answer is ", Ending::kNone);
        p.PrintNumber(n.expected, Ending::kLine);
        CountOutcome(p, operation, kWrongAfterThirdTry);
        p.Pause(kFeedbackPause);
        break;
      }
      p.PrintText("Sorry, You are wrong! Try again!", Ending::kLine);
      p.Pause(kFeedbackPause);
    }
  }
  if (record) record->SetDone();
  return {StepId::kAskPracticeAgain};
}

Next AskPracticeAgain(Program& p) {
  // Asked where the cursor stands, below the last feedback.
  const std::string answer = p.InputText("DO YOU WANT TO PRACTICE AGAIN");
  // Case as typed, whole text: "yes" does not count. The menu comes back on
  // a cleared screen, without the EGA/VGA frame.
  if (answer == "Y" || answer == "y") return {StepId::kShowMainMenu};
  return {StepId::kShowResultsTable};
}

}  // namespace qw
