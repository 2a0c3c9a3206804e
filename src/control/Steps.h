// The vocabulary of the screen chain: the steps, and the value every screen
// returns to say which step comes next. The chain that runs them lives above
// the screens, in src/chain/.
#pragma once

namespace qw {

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

}  // namespace qw
