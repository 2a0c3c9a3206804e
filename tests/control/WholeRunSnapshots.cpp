#include "control/WholeRunSnapshots.h"

#include "support/Files.h"
#include "support/Golden.h"

namespace qw::test {
namespace {

// Each key wait and each Pause of the run makes one snapshot, and its end one
// more. Digits are typed from the right; a name's number is the row as it
// shows them.
struct Point {
  const char* name;
  bool in_ega = true;
};

constexpr Point kPoints[] = {
    {"adapter-prompt"},
    {"title-hold-1"},
    {"title-hold-2"},
    {"credits"},
    {"instructions-question"},
    {"instructions-question-typed-y"},
    {"instructions"},
    {"instructions-after-x"},  // a key that is not Enter
    {"menu"},
    // Addition: two problems, the first right at once, the second wrong
    // three times.
    {"addition-count"},
    {"addition-count-typed-2"},
    {"addition-1"},
    {"addition-1-typed-2"},
    {"addition-1-typed-92"},
    {"addition-1-correct"},
    {"addition-2"},
    {"addition-2-wrong"},
    {"addition-2-try-2"},
    {"addition-2-wrong-again"},
    {"addition-2-try-3"},
    {"addition-2-wrong-three-times"},
    {"addition-practice-again"},
    {"addition-practice-again-typed-y"},
    {"menu-after-addition"},
    // Division: one problem, wrong, then right.
    {"division-count"},
    {"division-count-typed-1"},
    {"division-1"},
    {"division-1-typed-0"},
    {"division-1-wrong"},
    {"division-1-try-2"},
    {"division-1-try-2-typed-1"},
    {"division-1-try-2-typed-10"},
    {"division-1-correct"},
    {"division-practice-again"},
    {"division-practice-again-typed-y"},
    {"menu-after-division"},
    // Multiplication by two digits: one problem on the worksheet, right.
    {"multiplication-count"},
    {"multiplication-count-typed-1"},
    {"multiplication-1"},
    {"multiplication-1-ones-typed-0"},
    {"multiplication-1-tens"},
    {"multiplication-1-tens-typed-3"},
    {"multiplication-1-tens-typed-13"},
    {"multiplication-1-total"},  // the tens row filled by itself
    {"multiplication-1-total-typed-0"},
    {"multiplication-1-total-typed-30"},
    {"multiplication-1-total-typed-130"},
    {"multiplication-1-correct"},
    {"multiplication-practice-again"},
    {"multiplication-practice-again-typed-n"},
    // The text screens hold the table's heading before they draw the table;
    // EGA/VGA draws it whole.
    {"results-heading", false},
    {"results"},
    {"results-after-f1"},  // a key that is not Enter
    {"closing-thank-you"},
    {"closing-name"},
    {"closing-notice"},
    {"closing-end"},
};

}  // namespace

std::vector<std::string> WholeRunSnapshotNames(const std::string& flavour) {
  std::vector<std::string> names;
  for (const Point& point : kPoints) {
    if (point.in_ega || flavour != "ega") names.emplace_back(point.name);
  }
  return names;
}

std::filesystem::path WholeRunGoldenFolder(const std::string& flavour) { return GoldenPath("run/" + flavour, ""); }

std::filesystem::path WholeRunGolden(const std::string& flavour, const std::string& name, const char* extension) {
  return GoldenPath("run/" + flavour + "/" + name, extension);
}

std::string WholeRunGoldenText(const std::string& flavour, const std::string& name) {
  return ReadWholeFile(WholeRunGolden(flavour, name, ".txt"));
}

}  // namespace qw::test
