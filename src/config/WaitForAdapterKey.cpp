#include "config/DisplaySetup.h"
#include "control/Program.h"
#include "platform/Numbers.h"

namespace qw {

// One key, not echoed. SetUpDisplay turns away every value but 1, 2 and 3 and
// comes back here for the next key.
Next WaitForAdapterKey(Program& p) {
  Key key;
  while (key.empty()) key = p.PollKey();
  p.adapter_code = ToSingle(TextValue(key));
  return {StepId::kSetUpDisplay};
}

}  // namespace qw
