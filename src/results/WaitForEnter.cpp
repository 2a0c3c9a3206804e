#include "control/Program.h"
#include "platform/Keys.h"
#include "results/ResultsTable.h"

namespace qw {

// PollKey lets the presenter wait when no key is there, so this loop never
// spins; every key but Enter is simply dropped.
void WaitForEnter(Program& p) {
  while (!IsEnter(p.PollKey())) {
  }
}

}  // namespace qw
