// The result of a whole run, as the chain and the end reports give it.
#pragma once

#include <string>

#include "platform/ExitStatus.h"

namespace qw {

struct RunResult {
  ExitStatus status = ExitStatus::kOk;
  std::string message;  // for stderr, when the run was cut short
};

}  // namespace qw
