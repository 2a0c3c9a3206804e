#include "config/Configuration.h"
#include "control/Program.h"

namespace qw {

// Placeholder until the configuration file is read: the Monochrome flavour.
Next ReadConfiguration(Program& p) {
  p.adapter_code = 1;
  return {StepId::kSetUpDisplay};
}

void WriteConfiguration(Program&) {}

}  // namespace qw
