// The snapshots of the whole run of WholeRunKeys.h, in the order the run
// makes them, each named by what it shows. The golden files of the run are
// tests/golden/run/FLAVOUR/NAME.txt and NAME.png, FLAVOUR being "mono", "cga"
// or "ega": a new snapshot point in the run is one new name in
// WholeRunSnapshots.cpp, and no other golden file is renamed. Used by the
// headless and the terminal whole-run tests.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qw::test {

// The names of the snapshots of the run in `flavour`, in order.
std::vector<std::string> WholeRunSnapshotNames(const std::string& flavour);

// The folder of the golden files of the run in `flavour`.
std::filesystem::path WholeRunGoldenFolder(const std::string& flavour);

// The golden file of the snapshot `name` of the run in `flavour`, with
// `extension` (".txt", ".png").
std::filesystem::path WholeRunGolden(const std::string& flavour, const std::string& name, const char* extension);

// The golden snapshot text `name` of the run in `flavour`.
std::string WholeRunGoldenText(const std::string& flavour, const std::string& name);

}  // namespace qw::test
