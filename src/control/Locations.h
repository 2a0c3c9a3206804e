// The location numbers that error reports print: one per step that can fail.
// A step of a screen that fails in one of the screen services reports the
// screen's own number.
#pragma once

namespace qw {

enum class Location : int {
  kUnknown = 0,
  kRunProgram = 100,

  kReadConfigurationOpen = 200,
  kReadConfigurationEndTest = 210,
  kReadConfigurationRead = 220,
  kReadConfigurationClose = 230,
  kReadConfiguration = 240,

  kWriteConfigurationOpen = 300,
  kWriteConfigurationWrite = 310,
  kWriteConfigurationClose = 320,

  kHandleProgramErrorCreate = 400,
  kHandleProgramErrorAppend = 410,
  kHandleProgramError = 420,

  kAskForAdapter = 500,
  kWaitForAdapterKey = 510,
  kSetUpDisplayMode = 520,
  kSetUpDisplay = 530,

  kShowTitleScreen = 600,
  kShowCreditsAndInstructions = 610,
  kShowClosingScreen = 620,

  kDrawMenuFrame = 700,
  kShowMainMenu = 710,
  kRunProblemSet = 720,
  kAskPracticeAgain = 730,

  kShowResultsTable = 800,

  kEndProgram = 900,
};

}  // namespace qw
