/*
 * Drives a run as a loop over steps: RunStep calls the function for the current step, and the Next
 * it returns names the step for the following turn, until kEndProgram. The Program carries the
 * state that steps share, with p.location naming the place an error report prints. A ProgramError
 * goes to the trap, which picks the step to go on with, while a break or quit signal leaves the
 * loop and ends the run.
 */
#include "control/Chain.h"

#include <new>

#include "config/Configuration.h"
#include "config/DisplaySetup.h"
#include "control/EndProgram.h"
#include "control/Program.h"
#include "drills/MainMenu.h"
#include "drills/ProblemSet.h"
#include "results/ResultsTable.h"
#include "screens/ClosingScreen.h"
#include "screens/Credits.h"
#include "screens/TitleScreen.h"

namespace qw {
namespace {

// Start-up, in order: the error trap is the chain's own (installed before any
// step runs, never removed); row 25 starts blank and holds no key labels;
// then the seed and the flag.
Next StartUp(Program& p) {
  p.SeedFromClock();
  // SetUpDisplay writes the configuration file only when this is 1, so at 0 a code just read from
  // the file is not written back.
  p.save_config_pending = 0;
  return {StepId::kReadConfiguration};
}

Location LocationOf(StepId step) {
  switch (step) {
    case StepId::kRunProgram: return Location::kRunProgram;
    case StepId::kReadConfiguration: return Location::kReadConfiguration;
    case StepId::kAskForAdapter: return Location::kAskForAdapter;
    case StepId::kWaitForAdapterKey: return Location::kWaitForAdapterKey;
    case StepId::kSetUpDisplay: return Location::kSetUpDisplay;
    case StepId::kShowTitleScreen: return Location::kShowTitleScreen;
    case StepId::kShowCreditsAndInstructions: return Location::kShowCreditsAndInstructions;
    case StepId::kDrawMenuFrame: return Location::kDrawMenuFrame;
    case StepId::kShowMainMenu: return Location::kShowMainMenu;
    case StepId::kRunProblemSet: return Location::kRunProblemSet;
    case StepId::kAskPracticeAgain: return Location::kAskPracticeAgain;
    case StepId::kShowResultsTable: return Location::kShowResultsTable;
    case StepId::kShowClosingScreen: return Location::kShowClosingScreen;
    case StepId::kEndProgram: return Location::kEndProgram;
  }
  // The switch has no default, so a compiler can warn when a new StepId lacks a case; only a value
  // outside the enum gets here.
  return Location::kUnknown;
}

Next RunStep(Program& p, Next next) {
  switch (next.step) {
    case StepId::kRunProgram: return StartUp(p);
    case StepId::kReadConfiguration: return ReadConfiguration(p);
    case StepId::kAskForAdapter: return AskForAdapter(p);
    case StepId::kWaitForAdapterKey: return WaitForAdapterKey(p);
    case StepId::kSetUpDisplay: return SetUpDisplay(p);
    case StepId::kShowTitleScreen: return ShowTitleScreen(p);
    case StepId::kShowCreditsAndInstructions: return ShowCreditsAndInstructions(p);
    case StepId::kDrawMenuFrame: return DrawMenuFrame(p);
    case StepId::kShowMainMenu: return ShowMainMenu(p);
    case StepId::kRunProblemSet: return RunProblemSet(p, next.operation);
    case StepId::kAskPracticeAgain: return AskPracticeAgain(p);
    case StepId::kShowResultsTable: return ShowResultsTable(p);
    case StepId::kShowClosingScreen: return ShowClosingScreen(p);
    case StepId::kEndProgram: break;
  }
  return {StepId::kEndProgram};
}

// One step; running out of memory is an error of that step.
Next RunGuarded(Program& p, Next next) {
  try {
    return RunStep(p, next);
  } catch (const std::bad_alloc&) {
    // As a ProgramError it reaches the trap through RunChain's one handler; p.location is whatever
    // the step last set, such as 520 while SetUpDisplay switches the mode.
    throw ProgramError{static_cast<int>(ErrorCode::kOutOfMemory), p.location};
  }
}

}  // namespace

RunResult RunChain(Program& p, Next next) {
  try {
    for (;;) {
      if (next.step == StepId::kEndProgram) return EndProgram(p);
      try {
        // Set before the step runs, or an early error would carry the location left by the step
        // before.
        p.location = LocationOf(next.step);
        next = RunGuarded(p, next);
      } catch (const ProgramError& error) {
        // An error inside the trap is not caught again.
        try {
          // A break or quit signal thrown in the trap passes both inner handlers and is caught by
          // the outer ones.
          next = HandleProgramError(p, error);
        } catch (const ProgramError& inner) {
          return ReportErrorInTrap(p, inner);
        } catch (const std::bad_alloc&) {
          // The location is given outright because p.location may still name the failed step.
          return ReportErrorInTrap(p, {static_cast<int>(ErrorCode::kOutOfMemory), Location::kHandleProgramError});
        }
      }
    }
  } catch (const BreakSignal&) {
    return ReportBreak(p);
  } catch (const QuitSignal& quit) {
    RunResult result = EndProgram(p, quit.status);
    // EndProgram returns an empty message, so the quit's own is put in afterwards.
    result.message = quit.message;
    return result;
  }
}

RunResult RunProgram(Program& p) { return RunChain(p, {StepId::kRunProgram}); }

}  // namespace qw
