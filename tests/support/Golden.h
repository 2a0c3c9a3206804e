// Golden snapshots: a screen compared cell for cell (its snapshot text) and
// pixel for pixel (its picture) with files kept in tests/golden/.
// Run the tests with QWIZARD_UPDATE_GOLDEN=1 to write the files anew; look at
// them before committing (tools/compare-golden-pictures.sh compares the
// pictures' pixels with the committed ones).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/Screen.h"

namespace qw::test {

// True when the run is to write the golden files anew rather than compare
// with them (QWIZARD_UPDATE_GOLDEN=1); every test with files of its own to
// keep asks here.
bool UpdatingGoldens();

// The golden file `name` (a path under tests/golden/ without extension) with
// `extension` (".txt", ".png").
std::filesystem::path GoldenPath(const std::string& name, const char* extension);

// `name` is a path under tests/golden/ without extension, e.g. "menu/first".
// Compares NAME.txt with the snapshot text and, when `picture` is true,
// NAME.png with the picture.
::testing::AssertionResult MatchesGolden(const Screen& screen, const std::string& name, bool picture = true);

// Same, for a snapshot text alone (screens seen during a run).
::testing::AssertionResult MatchesGoldenText(const std::string& text, const std::string& name);

}  // namespace qw::test
