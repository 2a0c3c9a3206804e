// Golden snapshots: a screen compared cell for cell (its snapshot text) and
// pixel for pixel (its picture) with files kept in tests/golden/.
// Run the tests with QWIZARD_UPDATE_GOLDEN=1 to write the files anew; look at
// them before committing.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/Screen.h"

namespace qw::test {

// `name` is a path under tests/golden/ without extension, e.g. "menu/first".
// Compares NAME.txt with the snapshot text and, when `picture` is true,
// NAME.png with the picture.
::testing::AssertionResult MatchesGolden(const Screen& screen, const std::string& name, bool picture = true);

// Same, for a snapshot text alone (screens seen during a run).
::testing::AssertionResult MatchesGoldenText(const std::string& text, const std::string& name);

}  // namespace qw::test
