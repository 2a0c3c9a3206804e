// The screen chain: every screen procedure returns the step to hand on to,
// and one loop runs the steps until the end. Nothing returns to an earlier
// screen, so the stack stays flat however long the run. main runs it; tests
// start it in the middle of a run.
#pragma once

#include "control/RunResult.h"
#include "control/Steps.h"

namespace qw {

class Program;

// Runs the chain from start-up to the end.
RunResult RunProgram(Program& program);

// Runs the chain from `first`.
RunResult RunChain(Program& program, Next first);

}  // namespace qw
