// A try line made in a test, as the reader would give it: ann's first try
// at `a op b` answered `answer`, right when that is `expected`. Tests set
// the other fields (learner, time, try, ms) as they need them.
#pragma once

#include "report/RecordReader.h"

namespace qw::test {

inline RecordLine TryLine(RecordOperation op, double a, double b, double expected, double answer) {
  RecordLine line;
  line.type = RecordType::kTry;
  line.learner = "ann";
  line.run = "r";
  line.set = 1;
  line.operation = op;
  line.a = a;
  line.b = b;
  line.expected = expected;
  line.answer = answer;
  line.has_answer = true;
  line.try_number = 1;
  line.correct = answer == expected;
  return line;
}

}  // namespace qw::test
