#include "chain/Chain.h"

#include <array>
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
  p.save_config_pending = 0;
  return {StepId::kReadConfiguration};
}

// Every step has one signature: the Program and the Next that named it.
using StepFunction = Next (*)(Program&, const Next&);

template <Next (*Screen)(Program&)>
Next Plain(Program& p, const Next&) {
  return Screen(p);
}

// The one step that takes an argument: the problem set gets its OperationCode.
Next ProblemSetOf(Program& p, const Next& next) { return RunProblemSet(p, next.operation); }

// Never run: the loop ends at this step.
Next Ended(Program&, const Next&) { return {StepId::kEndProgram}; }

struct Step {
  StepId id;
  Location location;
  StepFunction run;
};

// The chain, one row a step, in the order of StepId. A new screen is one row.
constexpr std::array kSteps = {
    Step{StepId::kRunProgram, Location::kRunProgram, Plain<StartUp>},
    Step{StepId::kReadConfiguration, Location::kReadConfiguration, Plain<ReadConfiguration>},
    Step{StepId::kAskForAdapter, Location::kAskForAdapter, Plain<AskForAdapter>},
    Step{StepId::kWaitForAdapterKey, Location::kWaitForAdapterKey, Plain<WaitForAdapterKey>},
    Step{StepId::kSetUpDisplay, Location::kSetUpDisplay, Plain<SetUpDisplay>},
    Step{StepId::kShowTitleScreen, Location::kShowTitleScreen, Plain<ShowTitleScreen>},
    Step{StepId::kShowCreditsAndInstructions, Location::kShowCreditsAndInstructions, Plain<ShowCreditsAndInstructions>},
    Step{StepId::kDrawMenuFrame, Location::kDrawMenuFrame, Plain<DrawMenuFrame>},
    Step{StepId::kShowMainMenu, Location::kShowMainMenu, Plain<ShowMainMenu>},
    Step{StepId::kRunProblemSet, Location::kRunProblemSet, ProblemSetOf},
    Step{StepId::kAskPracticeAgain, Location::kAskPracticeAgain, Plain<AskPracticeAgain>},
    Step{StepId::kShowResultsTable, Location::kShowResultsTable, Plain<ShowResultsTable>},
    Step{StepId::kShowClosingScreen, Location::kShowClosingScreen, Plain<ShowClosingScreen>},
    Step{StepId::kEndProgram, Location::kEndProgram, Ended},
};

constexpr bool InStepOrder() {
  for (std::size_t i = 0; i < kSteps.size(); ++i) {
    if (static_cast<std::size_t>(kSteps[i].id) != i) return false;
  }
  return true;
}
static_assert(InStepOrder(), "kSteps must list every step once, in the order of StepId");

const Step& StepOf(StepId id) { return kSteps[static_cast<std::size_t>(id)]; }

// One step; running out of memory is an error of that step.
Next RunGuarded(Program& p, const Step& step, const Next& next) {
  try {
    return step.run(p, next);
  } catch (const std::bad_alloc&) {
    throw ProgramError{ErrorCode::kOutOfMemory, p.location};
  }
}

}  // namespace

RunResult RunChain(Program& p, Next next) {
  // How the run ends, when the trap ends it after a report.
  RunEnding ending;
  try {
    for (;;) {
      if (next.step == StepId::kEndProgram) return EndProgram(p, ExitStatus::kOk, ending);
      try {
        const Step& step = StepOf(next.step);
        p.location = step.location;
        next = RunGuarded(p, step, next);
      } catch (const ProgramError& error) {
        // An error inside the trap is not caught again.
        try {
          next = HandleProgramError(p, error);
          if (next.step == StepId::kEndProgram) ending = {RunEnd::kErrorReport, error};
        } catch (const ProgramError& inner) {
          return ReportErrorInTrap(p, inner);
        } catch (const std::bad_alloc&) {
          return ReportErrorInTrap(p, {ErrorCode::kOutOfMemory, Location::kHandleProgramError});
        }
      }
    }
  } catch (const BreakSignal&) {
    return ReportBreak(p);
  } catch (const QuitSignal& quit) {
    RunResult result = EndProgram(p, quit.status, QuitEnding(quit.status));
    result.message = quit.message;
    return result;
  }
}

RunResult RunProgram(Program& p) { return RunChain(p, {StepId::kRunProgram}); }

}  // namespace qw
