#include "config/ConfigFile.h"
#include "config/Configuration.h"

namespace qw {

// The old file is replaced only when the new line is complete on the disk
// (see FileServices), so a failure here leaves the last choice in place.
void WriteConfiguration(Program& p) {
  FileStep(p, Location::kWriteConfigurationOpen, [&] { p.files.OpenForOutput(kConfigNameForWriting); });
  FileStep(p, Location::kWriteConfigurationWrite, [&] { p.files.WriteNumberLine(p.adapter_code); });
  FileStep(p, Location::kWriteConfigurationClose, [&] { p.files.Close(); });
}

}  // namespace qw
