// Problem sets: the count question, the problems with their tries, feedback
// and scoring, and the practice question.
#pragma once

#include "control/Chain.h"

namespace qw {

class Program;

Next RunProblemSet(Program& p, int operation);
Next AskPracticeAgain(Program& p);

}  // namespace qw
