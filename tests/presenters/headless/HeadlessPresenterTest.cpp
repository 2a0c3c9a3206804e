// The headless presenter at the end of a key script: the screen the run
// waited on is a snapshot even where the end clears it.
#include "presenters/headless/HeadlessPresenter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/Harness.h"

namespace qw {
namespace {

TEST(HeadlessPresenter, AScriptThatRunsOutAtAKeyWaitKeepsTheScreenWaitedOn) {
  const struct {
    const char* what;
    const char* keys;
    const char* waited_on;  // a line of the screen waited on
    bool end_clears;        // the end goes from the graphics page back to text
  } cases[] = {
      {"the menu on the EGA/VGA page", "3n{Enter}", "<<Pick a number from 1-5>>", true},
      {"the count of problems on the EGA/VGA page", "3n{Enter}1", "HOW MANY PROBLEMS DO YOU WANT TO DO?", true},
      {"the menu in Monochrome", "1n{Enter}", "<<Pick a number from 1-5>>", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::Harness h(c.keys);
    const RunResult result = h.Run();
    EXPECT_EQ(result.status, ExitStatus::kKeysRanOut);
    const auto shows = [&](const std::string& text) { return text.find(c.waited_on) != std::string::npos; };
    ASSERT_GE(h.seen.size(), 2u);
    const std::string& last = h.seen[h.seen.size() - 1];
    const std::string& before = h.seen[h.seen.size() - 2];
    if (c.end_clears) {
      EXPECT_TRUE(shows(before)) << before;
      EXPECT_FALSE(shows(last)) << "the end's own snapshot, of the cleared screen";
    } else {
      // The end shows the screen waited on itself: it is not written twice.
      EXPECT_TRUE(shows(last)) << last;
      EXPECT_NE(before, last);
    }
    EXPECT_EQ(std::count_if(h.seen.begin(), h.seen.end(), shows), 1);
  }
}

}  // namespace
}  // namespace qw
