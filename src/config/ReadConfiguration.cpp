#include "config/ConfigFile.h"
#include "config/Configuration.h"
#include "platform/Numbers.h"

namespace qw {

Next ReadConfiguration(Program& p) {
  FileStep(p, Location::kReadConfigurationOpen, [&] { p.files.OpenForInput(kConfigNameForReading); });

  // No data at all: the run goes on in the display found at start-up, and the
  // file is left as it is.
  if (FileStep(p, Location::kReadConfigurationEndTest, [&] { return p.files.AtEnd(); })) {
    FileStep(p, Location::kReadConfigurationClose, [&] { p.files.Close(); });
    return {StepId::kShowTitleScreen};
  }

  // Data that ends while blanks are skipped raises input past end, which the
  // trap mends by appending a line.
  const std::string item = FileStep(p, Location::kReadConfigurationRead, [&] { return p.files.ReadItem(); });
  p.adapter_code = ToSingle(TextValue(item));
  FileStep(p, Location::kReadConfigurationClose, [&] { p.files.Close(); });

  p.adapter_code = static_cast<float>(Floor(p.adapter_code));
  if (p.adapter_code > 0 && p.adapter_code < 4) return {StepId::kSetUpDisplay};
  return {StepId::kAskForAdapter};
}

}  // namespace qw
