// The screen chain: every screen procedure returns the step to hand on to,
// and one loop runs the steps until the end. Nothing returns to an earlier
// screen, so the stack stays flat however long the run.
#pragma once

#include <string>

namespace qw {

class Program;

enum class StepId {
  kRunProgram,
  kReadConfiguration,
  kAskForAdapter,
  kWaitForAdapterKey,
  kSetUpDisplay,
  kShowTitleScreen,
  kShowCreditsAndInstructions,
  kDrawMenuFrame,
  kShowMainMenu,
  kRunProblemSet,
  kAskPracticeAgain,
  kShowResultsTable,
  kShowClosingScreen,
  kEndProgram,
};

struct Next {
  StepId step;
  int operation = 0;  // the OperationCode of kRunProblemSet
};

// The result of a whole run.
struct RunResult {
  int status = 0;
  std::string message;  // for stderr, when the run was cut short
};

// Runs the chain from start-up to the end.
RunResult RunProgram(Program& program);

// Runs the chain from `first` (tests start in the middle of a run).
RunResult RunChain(Program& program, Next first);

// Exit statuses.
inline constexpr int kStatusOk = 0;
inline constexpr int kStatusErrorInTrap = 1;
inline constexpr int kStatusBreak = 130;

}  // namespace qw
